// An update as a pupil meets it, with the real programs of an installation
// of their own: Lexmora starts, its update check finds a newer version on
// the local update server (a list signed with sign-update-list and a test
// key given in LEXMORA_UPDATE_PUBLIC_KEY) and asks; the pupil agrees, the
// program ends and the updater shows its dialog while the new Lexmora
// downloads, installs it with its run bit, and the new Lexmora starts and
// shows the login frame again. Screenshots of the question, the download
// and the restarted program go to the artifacts folder.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/app/Version.h"
#include "platform/Image.h"
#include "platform/gtk/DisplayProbe.h"
#include "service/AccountEndpoints.h"
#include "service/GuestIdEndpoints.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "service/UpdateServer.h"
#include "tests/common/Files.h"
#include "tests/common/TempDir.h"
#include "tests/data/service_fixture.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/gtk/x_windows.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lexmora_test::ArtifactFolder;
using lexmora_test::VisibleWindowOfSize;
using lexmora_test::VisibleWindowsTitled;
using lexmora_test::WaitOnClock;

constexpr const char* kUpdaterTitle = "Quorvel自动更新";
constexpr const char* kQuestionCaption = "自动升级";
constexpr platform::Rect kLoginFrame{0, 0, 382, 290};
// The update window's client area, the size of its layout; its progress bar inside it.
constexpr int kClientWidth = 399;
constexpr int kClientHeight = 216;
constexpr platform::Rect kBar{41, 51, 309, 23};

const std::string kBuild = LEXMORA_BINARY_DIR;

// The program's bytes with its version marker's last digit moved on: the
// same program, a newer version. Empty when the marker is not found.
std::string NewerVersionOf(const std::string& program, std::string& newVersion) {
    const std::string prefix = "LEXMORA_VERSION=";
    const std::size_t at = program.find(prefix);
    if (at == std::string::npos) return {};
    const std::size_t start = at + prefix.size();
    const std::size_t end = program.find('\0', start);
    if (end == std::string::npos || end == start || !std::isdigit(static_cast<unsigned char>(program[end - 1]))) {
        return {};
    }
    std::string bytes = program;
    char& digit = bytes[end - 1];
    digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
    newVersion = NormaliseVersion(bytes.substr(start, end - start));
    return bytes;
}

unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Runs a program with its standard input and output on files; its exit status.
int RunWithFiles(const std::vector<std::string>& args, const fs::path& in, const fs::path& out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The programs of the test in one process group. The test process takes in
// what the ending programs leave (the updater, the restarted Lexmora), so it
// can end and reap them all.
class ProgramGroup {
public:
    ProgramGroup() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~ProgramGroup() {
        if (pid_ > 0) {
            ::kill(-pid_, SIGTERM);
            if (!WaitOnClock([&] { return Reap() && ::kill(-pid_, 0) != 0; }, 5s)) ::kill(-pid_, SIGKILL);
            WaitOnClock([&] { return Reap() && ::kill(-pid_, 0) != 0; }, 5s);
        }
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        Reap();
    }
    ProgramGroup(const ProgramGroup&) = delete;
    ProgramGroup& operator=(const ProgramGroup&) = delete;

    bool Start(const std::string& program, const std::vector<std::string>& environment) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("LEXMORA_", 0) != 0) env.push_back(*e);
        }
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string path = program;
        char* argv[] = {path.data(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        const bool started = posix_spawn(&pid_, argv[0], nullptr, &attributes, argv, envp.data()) == 0;
        posix_spawnattr_destroy(&attributes);
        if (!started) pid_ = -1;
        return started;
    }

    // Reaps whatever of ours has ended; always true, for use in a wait.
    bool Reap() {
        int status = 0;
        pid_t pid = 0;
        while ((pid = ::waitpid(-1, &status, WNOHANG)) > 0) {
            if (WIFSIGNALED(status)) {
                badEnds_ += "process " + std::to_string(pid) + " ended by signal " + std::to_string(WTERMSIG(status)) +
                            "; ";
            } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
                badEnds_ += "process " + std::to_string(pid) + " ended with " + std::to_string(WEXITSTATUS(status)) +
                            "; ";
            }
        }
        return true;
    }

    // Sends a signal to the program the group was started with.
    void Signal(int signal) const {
        if (pid_ > 0) ::kill(pid_, signal);
    }

    // The programs that ended so far other than in order (a crash, a
    // sanitizer's report), as text; empty when none did.
    std::string BadEnds() {
        Reap();
        return badEnds_;
    }

    // True while a process of the group still runs.
    bool AnyRunning() {
        Reap();
        return pid_ > 0 && ::kill(-pid_, 0) == 0;
    }

private:
    pid_t pid_ = -1;
    std::string badEnds_;
};

bool IsBrand(std::uint32_t pixel) {
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return b > 180 && r < 110 && g < 150;
}

class UpdateRoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitOnClock([] { return VisibleWindowsTitled("Quorvel").empty(); }, 5s))
            << "a window left by another test";
        MakeInstallation();
        PublishNewVersion();
        StartServices();
    }

    // The programs as an installation has them: Lexmora and updater side by
    // side with the skin, in a folder that is the program folder.
    void MakeInstallation() {
        fs::create_directories(program_ / "skin");
        fs::copy_file(kBuild + "/Lexmora", program_ / "Lexmora");
        fs::copy_file(kBuild + "/updater", program_ / "updater");
        fs::create_directory_symlink(fs::canonical(kBuild + "/skin/default"), program_ / "skin" / "default");
        fs::permissions(program_ / "Lexmora", static_cast<fs::perms>(0755));
        fs::permissions(program_ / "updater", static_cast<fs::perms>(0755));
    }

    // The newer Lexmora and the signed list of the files that make it.
    void PublishNewVersion() {
        const fs::path files = serverFolder_ / "kestrana";
        fs::create_directories(files);
        newProgram_ = NewerVersionOf(testsupport::ReadFile(program_ / "Lexmora"), newVersion_);
        ASSERT_FALSE(newProgram_.empty()) << "no version marker in Lexmora";
        ASSERT_NE(newVersion_, GetAppVersion());
        testsupport::WriteFile(files / "Lexmora", newProgram_);
        // A new updater too, which waits staged for the main program to put it in place.
        newUpdater_ = testsupport::ReadFile(program_ / "updater") + "new updater";
        testsupport::WriteFile(files / "updater", newUpdater_);

        const fs::path key = temp_.Path() / "release-key.pem";
        const fs::path publicKey = temp_.Path() / "release-key.pub";
        const fs::path none = temp_.Path() / "empty";
        testsupport::WriteFile(none, "");
        ASSERT_EQ(RunWithFiles({kBuild + "/sign-update-list", "--new-key", key.string()}, none, publicKey), 0);
        publicKey_ = testsupport::ReadFile(publicKey);
        publicKey_.erase(publicKey_.find_last_not_of("\r\n") + 1);
        const fs::path paths = temp_.Path() / "paths";
        testsupport::WriteFile(paths, "Lexmora\nupdater\n");
        ASSERT_EQ(RunWithFiles({kBuild + "/sign-update-list", key.string(), files.string(), newVersion_}, paths,
                               serverFolder_ / "update.txt"),
                  0);
    }

    void StartServices() {
        data_ = std::make_shared<service::SampleData>();
        service::LocalService::Options options;
        options.port = lexmora_test::TestService::UnusedPort();
        options.fileRoot = data_->FilesFolder();
        ASSERT_TRUE(service_.Start(options));
        service::RegisterAccountEndpoints(service_, data_);
        service::RegisterGuestIdEndpoints(service_, std::make_shared<service::GuestIds>());
        ASSERT_TRUE(updates_.Start({0, serverFolder_}));
    }

    std::vector<std::string> Environment() const {
        const std::string service = "http://127.0.0.1:" + std::to_string(service_.Port());
        return {"LEXMORA_HOME=" + home_.string(),
                "XDG_CONFIG_HOME=" + (temp_.Path() / "config").string(),
                "LEXMORA_SERVICE_URL=" + service,
                "LEXMORA_FILE_URL=" + service + "/files",
                "LEXMORA_MAKER_URL=" + service,
                "LEXMORA_PRODUCT_URL=" + service,
                "LEXMORA_UPDATE_URL=" + updates_.BaseUrl(),
                "LEXMORA_UPDATE_PUBLIC_KEY=" + publicKey_};
    }

    std::vector<std::string> ListVersionsAsked() const {
        std::vector<std::string> versions;
        for (const auto& request : updates_.RequestsTo(service::kUpdateListPath))
            versions.push_back(request.Param("ver"));
        return versions;
    }

    static void Shot(const std::string& name, const platform::Rect& area) {
        ASSERT_TRUE(platform::gtk::SaveScreenArea(area, (ArtifactFolder() / name).string()));
    }

    // How many pixels across the middle of the update window's progress bar
    // are filled, from a screenshot saved under the name; -1 without one.
    static int FilledPartOfBar(const std::string& name) {
        const std::vector<platform::Rect> windows = VisibleWindowsTitled(kUpdaterTitle);
        if (windows.empty()) return -1;
        const platform::Rect window = windows.front();
        if (window.width < kClientWidth || window.height < kClientHeight) return -1;
        const std::string path = (ArtifactFolder() / name).string();
        if (!platform::gtk::SaveScreenArea(window, path)) return -1;
        const platform::Image shot = platform::Image::LoadPng(path);
        if (shot.IsEmpty()) return -1;
        // The client area is the window's bottom part, below the title bar.
        const int clientX = (window.width - kClientWidth) / 2;
        const int clientY = window.height - kClientHeight - (window.width - kClientWidth) / 2;
        const int barY = clientY + kBar.y + kBar.height / 2;
        int filled = 0;
        for (int x = clientX + kBar.x; x < clientX + kBar.x + kBar.width; ++x) {
            filled += IsBrand(shot.PixelAt(x, barY)) ? 1 : 0;
        }
        return filled;
    }

    // Presses Enter in the message box of this caption, the way the pupil
    // answers it with the keyboard.
    static bool AnswerWithEnter(const std::string& caption) {
        return WaitOnClock(
            [&] {
                lexmora_test::Xdotool({"search", "--onlyvisible", "--name", "^" + caption + "$", "windowfocus", "%1",
                                       "key", "--clearmodifiers", "Return"});
                return VisibleWindowsTitled(caption).empty();
            },
            10s);
    }

    testsupport::TempDir temp_{"lexmora-update-road"};
    fs::path program_ = temp_.Path() / "program";
    fs::path home_ = temp_.Path() / "data";
    fs::path serverFolder_ = temp_.Path() / "server";
    std::string newProgram_;
    std::string newVersion_;
    std::string newUpdater_;
    std::string publicKey_;
    std::shared_ptr<service::SampleData> data_;
    service::LocalService service_;
    service::UpdateServer updates_;
};

TEST_F(UpdateRoad, TheOfferedUpdateDownloadsInstallsAndTheNewProgramStarts) {
    const std::string oldUpdater = testsupport::ReadFile(program_ / "updater");
    // The new Lexmora stops half-way, so the pupil sees the download going on.
    const std::string filePath = std::string(service::kUpdateFilePrefix) + "Lexmora";
    updates_.HoldAfter(filePath, newProgram_.size() / 2);

    ProgramGroup programs;
    ASSERT_TRUE(programs.Start((program_ / "Lexmora").string(), Environment()));

    // The update check asks over the login frame once the list has come.
    ASSERT_TRUE(WaitOnClock([] { return !VisibleWindowsTitled(kQuestionCaption).empty(); }, 30s))
        << "the question whether to update";
    const platform::Rect box = VisibleWindowsTitled(kQuestionCaption).front();
    ASSERT_TRUE(WaitOnClock([&] { return lexmora_test::ShowsInk(box); }, 10s)) << "the question drawn";
    Shot("update-question.png", {box.x - 10, box.y - 10, box.width + 20, box.height + 20});
    EXPECT_EQ(ListVersionsAsked(), std::vector<std::string>{GetAppVersion()}) << "the program's own version";
    ASSERT_TRUE(AnswerWithEnter(kQuestionCaption));

    // The main program makes way for the updater, whose dialog shows the download.
    ASSERT_TRUE(WaitOnClock([] { return !VisibleWindowsTitled(kUpdaterTitle).empty(); }, 20s)) << "the updater";
    ASSERT_TRUE(WaitOnClock([&] { return !updates_.RequestsTo(filePath).empty(); }, 20s))
        << "the new program asked for";
    // The next start of the program finds nothing newer.
    testsupport::WriteFile(serverFolder_ / "update.txt", "");
    EXPECT_FALSE(VisibleWindowOfSize("Quorvel", kLoginFrame.width, kLoginFrame.height)) << "the main program ended";
    // The progress display comes every half second: the bar stands at about
    // half the file once the first half has reached it.
    int filled = 0;
    const bool halfShown = WaitOnClock(
        [&] {
            filled = FilledPartOfBar("updater-downloading.png");
            return filled > kBar.width * 30 / 100;
        },
        30s);
    EXPECT_TRUE(halfShown) << "the bar shows about half the file: " << filled << " of " << kBar.width;
    EXPECT_LT(filled, kBar.width * 70 / 100) << "the bar shows about half the file";

    updates_.Release(filePath);
    // Installed: the updater closes, and the new Lexmora asks for its own
    // version's list (after the program's and the updater's for the old one).
    if (!WaitOnClock([] { return VisibleWindowsTitled(kUpdaterTitle).empty(); }, 30s)) {
        const platform::Rect stuck = VisibleWindowsTitled(kUpdaterTitle).front();
        Shot("updater-not-closed.png", stuck);
        FAIL() << "the updater did not close; its window is in updater-not-closed.png; processes: "
               << lexmora_test::ProgramOutput({"ps", "-eo", "pid,pgid,stat,args"});
    }
    ASSERT_TRUE(WaitOnClock([&] { return ListVersionsAsked().size() >= 3; }, 30s)) << "the program started again";
    EXPECT_EQ(ListVersionsAsked(), (std::vector<std::string>{GetAppVersion(), GetAppVersion(), newVersion_}))
        << "the new program runs";
    ASSERT_TRUE(WaitOnClock(
        [] { return VisibleWindowOfSize("Quorvel", kLoginFrame.width, kLoginFrame.height).has_value(); }, 30s))
        << "its login frame";
    ASSERT_TRUE(WaitOnClock(
        [] {
            return IsBrand(lexmora_test::ScreenImage({110, 204, 1, 1}).PixelAt(0, 0));
        },
        20s))
        << "its page, with the login button";
    Shot("update-restarted.png", kLoginFrame);

    EXPECT_EQ(testsupport::ReadFile(program_ / "Lexmora"), newProgram_);
    EXPECT_EQ(ModeOf(program_ / "Lexmora"), 0755u) << "the replaced program keeps its run bit";
    // The new updater waits staged; the running one was never written into.
    EXPECT_EQ(testsupport::ReadFile(program_ / "updater"), oldUpdater);
    EXPECT_EQ(testsupport::ReadFile(home_ / "update" / "updater"), newUpdater_);
    EXPECT_EQ(updates_.RequestsTo(std::string(service::kUpdateFilePrefix) + "updater").size(), 1u);
    EXPECT_TRUE(programs.AnyRunning());
    EXPECT_EQ(programs.BadEnds(), "") << "the old program and the updater end in order";
}

}  // namespace

namespace {

// Agreeing to an update when the updater cannot come up: the pupil is told
// and gets the login, instead of a program that just ends.
TEST_F(UpdateRoad, AnUpdaterThatDoesNotComeUpIsSaidAndTheLoginFollows) {
    testsupport::WriteFile(program_ / "updater", "#!/bin/sh\nexit 1\n");
    ProgramGroup programs;
    ASSERT_TRUE(programs.Start((program_ / "Lexmora").string(), Environment()));
    ASSERT_TRUE(WaitOnClock([] { return !VisibleWindowsTitled(kQuestionCaption).empty(); }, 30s));
    const platform::Rect question = VisibleWindowsTitled(kQuestionCaption).front();
    // The second box of the same caption: the word that the updater did not
    // start. Enter goes to the question for as long as it stands (a key that
    // came before the box took the focus is lost on a busy display).
    std::optional<platform::Rect> told;
    ASSERT_TRUE(WaitOnClock(
        [&] {
            bool asking = false;
            for (const platform::Rect& box : VisibleWindowsTitled(kQuestionCaption)) {
                const bool isQuestion = box.width == question.width && box.height == question.height;
                if (!isQuestion) told = box;
                asking = asking || isQuestion;
            }
            if (told) return true;
            if (asking) {
                lexmora_test::Xdotool({"search", "--onlyvisible", "--name", std::string("^") + kQuestionCaption + "$",
                                       "windowfocus", "%1", "key", "--clearmodifiers", "Return"});
            }
            return false;
        },
        20s))
        << "a message box says the updater did not start";
    ASSERT_TRUE(WaitOnClock([&] { return lexmora_test::ShowsInk(*told); }, 10s)) << "the message drawn";
    Shot("update-updater-not-started.png", {told->x - 10, told->y - 10, told->width + 20, told->height + 20});
    ASSERT_TRUE(AnswerWithEnter(kQuestionCaption));
    ASSERT_TRUE(WaitOnClock(
        [] { return VisibleWindowOfSize("Quorvel", kLoginFrame.width, kLoginFrame.height).has_value(); }, 30s))
        << "the login goes on";
    ASSERT_TRUE(WaitOnClock(
        [] {
            return IsBrand(lexmora_test::ScreenImage({110, 204, 1, 1}).PixelAt(0, 0));
        },
        20s))
        << "its page, with the login button";
    Shot("update-login-after-failed-updater.png", kLoginFrame);
    EXPECT_TRUE(programs.AnyRunning());
    EXPECT_EQ(programs.BadEnds(), "");
}

// What a kill -9 in the middle of an installation leaves: the journal and
// the staged files, the new Lexmora not yet in place. The next start of
// Lexmora has the updater finish it, without a question and without a newer
// list on the server, and the new Lexmora starts.
TEST_F(UpdateRoad, AnInstallationCutOffByAKillIsFinishedAtTheNextStart) {
    const std::string list = testsupport::ReadFile(serverFolder_ / "update.txt");
    testsupport::WriteFile(home_ / "update" / "update.txt", list);
    testsupport::WriteFile(home_ / "update" / "installing.txt", list);
    testsupport::WriteFile(home_ / "update" / "Lexmora", newProgram_);
    testsupport::WriteFile(home_ / "update" / "updater", newUpdater_);
    testsupport::WriteFile(serverFolder_ / "update.txt", "");  // nothing newer on the server

    ProgramGroup programs;
    ASSERT_TRUE(programs.Start((program_ / "Lexmora").string(), Environment()));
    ASSERT_TRUE(WaitOnClock([&] { return ListVersionsAsked().size() >= 1; }, 60s))
        << "the new program asks for its list";
    ASSERT_TRUE(WaitOnClock(
        [] { return VisibleWindowOfSize("Quorvel", kLoginFrame.width, kLoginFrame.height).has_value(); }, 30s))
        << "its login frame";
    EXPECT_EQ(ListVersionsAsked(), std::vector<std::string>{newVersion_}) << "no check before the finish";
    EXPECT_TRUE(VisibleWindowsTitled(kQuestionCaption).empty()) << "no question";
    EXPECT_EQ(testsupport::ReadFile(program_ / "Lexmora"), newProgram_);
    EXPECT_EQ(ModeOf(program_ / "Lexmora"), 0755u);
    EXPECT_EQ(testsupport::ReadFile(program_ / "updater"), newUpdater_) << "the staged updater went in place first";
    EXPECT_FALSE(fs::exists(home_ / "update" / "installing.txt"));
    EXPECT_EQ(testsupport::ReadFile(home_ / "update" / "update.txt"), "") << "the new program's own, empty list";
    ASSERT_TRUE(WaitOnClock(
        [] {
            return IsBrand(lexmora_test::ScreenImage({110, 204, 1, 1}).PixelAt(0, 0));
        },
        20s))
        << "its page, with the login button";
    Shot("update-finished-after-kill.png", kLoginFrame);
    EXPECT_EQ(programs.BadEnds(), "");
}

// The system's stop signal closes the updater the way its close box does,
// ending in order, and starts nothing.
TEST_F(UpdateRoad, AStopSignalClosesTheUpdaterInOrder) {
    ProgramGroup programs;
    ASSERT_TRUE(programs.Start((program_ / "updater").string(), Environment()));
    ASSERT_TRUE(WaitOnClock([] { return !VisibleWindowsTitled(kUpdaterTitle).empty(); }, 30s)) << "the updater";
    ASSERT_TRUE(WaitOnClock([&] { return !ListVersionsAsked().empty(); }, 30s));
    programs.Signal(SIGTERM);
    ASSERT_TRUE(WaitOnClock([&] { return !programs.AnyRunning(); }, 30s)) << "it ends";
    EXPECT_EQ(programs.BadEnds(), "") << "in order, not killed by the signal";
    EXPECT_EQ(ListVersionsAsked().size(), 1u) << "no main program started";
}

}  // namespace
