// The programs as an installation runs them: `cmake --install` into a
// prefix of the test's own, the prefix made read-only (for root, who writes
// through permission bits, it is also mounted read-only in a mount namespace
// of the program's own), and the installed programs started from there,
// with the current folder inside the prefix and HOME and the XDG folders
// in a temporary folder. The main program finds its skin in the prefix's
// share folder, shows the login page, makes its data folder under
// XDG_DATA_HOME and its guest id under XDG_CONFIG_HOME, and signs the
// sample pupil in there; the updater beside it asks for the list of the
// installed program's version and stages under the XDG folders. Nothing is
// ever written into the prefix. Screenshots go to the artifacts' install/.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/app/InstanceLock.h"
#include "data/app/UpdateListSignature.h"
#include "data/common/Base64.h"
#include "data/common/Ed25519.h"
#include "platform/Image.h"
#include "platform/gtk/DisplayProbe.h"
#include "service/AccountEndpoints.h"
#include "service/BookEndpoints.h"
#include "service/GuestIdEndpoints.h"
#include "service/LocalService.h"
#include "service/RegisterPage.h"
#include "service/SampleData.h"
#include "service/UpdateServer.h"
#include "service/WordBookEndpoints.h"
#include "tests/common/Files.h"
#include "tests/common/TempDir.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/gtk/x_windows.h"
#include "updater/FileDigest.h"
#include "updater/MainProgram.h"
#include "updater/UpdateList.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lexmora_test::Xdotool;

// The login frame opens at (0, 0) (no window manager); its page's places.
constexpr platform::Rect kLoginFrame{0, 0, 382, 290};
// With the frame at the screen's origin, positions on the page are also screen positions and can
// be clicked without conversion.
constexpr platform::Point kNameField{216, 84};
constexpr platform::Point kPasswordField{216, 129};
// Only sampled for its colour, to tell that the page is drawn; the sign-in itself is sent with
// Return.
constexpr platform::Point kLoginButton{110, 204};
constexpr std::uint32_t kBrand = 0xFF2F6FDE;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return lexmora_test::WaitOnClock(done, limit);
}

// Reads a single screen pixel through a temporary PNG, whose name carries the process id so that
// test processes running side by side do not share it. An area that cannot be saved counts as not
// shown, which suits polling.
bool ScreenShowsBrandAt(platform::Point at) {
    const std::string path =
        (fs::temp_directory_path() / ("lexmora-install-" + std::to_string(::getpid()) + ".png")).string();
    if (!platform::gtk::SaveScreenArea({at.x, at.y, 1, 1}, path)) return false;
    const std::uint32_t p = platform::Image::LoadPng(path).PixelAt(0, 0);
    fs::remove(path);
    // Compares only the lowest byte, so the caller shifts each channel down first. A distance of
    // 24 is allowed: for the brand's red, 0x2F or 47, values from 23 to 71 pass.
    const auto near = [](std::uint32_t a, std::uint32_t b) {
        return std::abs(static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF)) <= 24;
    };
    return near(p >> 16, kBrand >> 16) && near(p >> 8, kBrand >> 8) && near(p, kBrand);
}

// The title alone is not enough, because the message box about a missing skin carries it too; the
// size picks out the login frame and the button's colour shows that its page has been painted.
bool LoginPageShown() {
    for (const platform::Rect& rect : lexmora_test::VisibleWindowsTitled("Quorvel")) {
        if (rect.width == kLoginFrame.width && rect.height == kLoginFrame.height)
            return ScreenShowsBrandAt(kLoginButton);
    }
    return false;
}

// A failed assertion here ends only this helper, not the calling test, but it still counts as a
// fatal failure when TearDown looks.
void Shot(const std::string& name, const platform::Rect& area) {
    const fs::path folder = lexmora_test::ArtifactFolder() / "install";
    fs::create_directories(folder);
    ASSERT_TRUE(platform::gtk::SaveScreenArea(area, (folder / name).string()));
}

// Every entry below the folder with its kind, size, time and permissions:
// a write of any kind changes one of the lines.
std::vector<std::string> Snapshot(const fs::path& folder) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // lstat describes a symbolic link itself and not its target, so replacing a link shows up
        // as well.
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        std::ostringstream line;
        // The mode is printed in octal and holds both kind and permissions, such as 100555 for a
        // read-only executable. The nanoseconds of the modification time reveal a rewrite that
        // leaves the size unchanged.
        line << fs::relative(entry.path(), folder).string() << ' ' << std::oct << info.st_mode << std::dec << ' '
             << info.st_size << ' ' << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
        lines.push_back(line.str());
    }
    // Directory iteration has no fixed order; sorting lets two snapshots of an unchanged tree
    // compare equal.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Changes the write bits for owner, group and others together, so it does not restore the earlier
// modes: 755 becomes 555 when switched off and 777 when switched on again.
void SetWriteBits(const fs::path& folder, bool on) {
    const auto change = [on](const fs::path& path) {
        fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        on ? fs::perm_options::add : fs::perm_options::remove);
    };
    change(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // fs::permissions follows symbolic links, so changing a link would alter its target,
        // possibly outside the folder.
        if (!entry.is_symlink()) change(entry.path());
    }
}

// Runs a command found through PATH, waits for it without a time limit and returns its exit code.
// The result is -1 if it could not be started or was ended by a signal.
int RunQuietly(const std::vector<std::string>& args) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // This starting value does not read as a normal exit, so a failed spawn falls through to -1
    // below.
    int status = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Root writes through permission bits: the command runs in a mount
// namespace of its own in which the prefix is a read-only mount.
std::vector<std::string> ReadOnlyRunner(const fs::path& prefix) {
    // For an ordinary user the cleared write bits are enough, and the empty prefix leaves the
    // command to run directly.
    if (::geteuid() != 0) return {};
    // The words after the script become its $0 and $1, so $1 is the prefix. Binding the folder
    // onto itself makes it a mount, which the second mount can turn read-only; private propagation
    // keeps this out of the outer namespace. The shift drops the prefix, and exec replaces the
    // shell with the command the caller appends, so process id and exit code are the program's
    // own.
    return {"unshare",
            "--mount",
            "--propagation",
            "private",
            "sh",
            "-c",
            "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && shift && exec \"$@\"",
            "sh",
            prefix.string()};
}

// An installed program in a process group of its own, so that it and the
// web engine's processes end together.
class InstalledRun {
public:
    InstalledRun(std::vector<std::string> command, const std::vector<std::string>& settings, const fs::path& folder) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // The caller's own settings and folders must not leak into the program; what it needs
            // of these comes in through settings.
            if (entry.starts_with("LEXMORA_") || entry.starts_with("XDG_") || entry.starts_with("HOME=")) continue;
            env.push_back(entry);
        }
        env.insert(env.end(), settings.begin(), settings.end());
        std::vector<char*> envp;
        // The pointers refer into the strings of env, so they are taken only after the last
        // insertion; growing the vector could move the strings.
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (std::string& arg : command) argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Group 0 makes the child the leader of a new group whose id is its own process id, which
        // lets Stop address it and its children as -pid_.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Changes the folder in the child only; the test process keeps its own.
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // Also ends the program when a failed assertion leaves the test early.
    ~InstalledRun() { Stop(); }
    InstalledRun(const InstalledRun&) = delete;
    InstalledRun& operator=(const InstalledRun&) = delete;

    bool Started() const { return pid_ > 0; }
    // The exit code once the program has ended by itself, else nullopt.
    std::optional<int> ExitCode() {
        // Running comes first because it collects the exit status that the other checks read. A
        // program ended by a signal gives nullopt, and so does one after Stop, which resets pid_;
        // read the code before stopping.
        if (Running() || !Started() || !WIFEXITED(status_)) return std::nullopt;
        return WEXITSTATUS(status_);
    }
    // waitpid returns 0 while the program runs and its id once it has ended, filling status_. A
    // child can be collected only once, so ended_ remembers that and prevents a second call.
    bool Running() { return Started() && !ended_ && !(ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_); }

    // SIGTERM, as a session's end sends it; whatever is left after a while
    // is killed. Waits until the whole group is gone.
    void Stop() {
        // Negating an id of 0 or -1 would send the signal to processes other than the program's
        // group.
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        // The whole group gets SIGTERM, but this wait of up to 10 seconds follows only the program
        // itself.
        if (!WaitUntil([&] { return !Running(); }, 10s)) ::kill(-pid_, SIGKILL);
        if (!ended_) ::waitpid(pid_, &status_, 0);
        ended_ = true;
        // Signal 0 delivers nothing and only asks whether the group still has members, since child
        // processes can outlive the program. They get 5 seconds, then SIGKILL and up to 5 more.
        if (!WaitUntil([&] { return ::kill(-pid_, 0) != 0; }, 5s)) ::kill(-pid_, SIGKILL);
        WaitUntil([&] { return ::kill(-pid_, 0) != 0; }, 5s);
        // Makes a later Stop, including the destructor's, do nothing.
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

// Installs once for the whole suite and shares that prefix, while each test gets its own home
// folder and its own snapshot. SetUp records the prefix and TearDown compares it, so every test
// that gets through also proves that nothing in the prefix changed.
class InstalledProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        installation_ = std::make_unique<testsupport::TempDir>("lexmora-installed");
        prefix_ = installation_->Path() / "prefix";
        installed_ = RunQuietly(
                         {LEXMORA_CMAKE_COMMAND, "--install", LEXMORA_BINARY_DIR, "--prefix", prefix_.string()}) == 0;
        if (!installed_) return;
        SetWriteBits(prefix_, false);
        // The namespace's mount must take, and hold against root.
        if (::geteuid() == 0) {
            std::vector<std::string> probe = ReadOnlyRunner(prefix_);
            // The prefix arrives as $0 of the inner shell, and the negation makes the command
            // succeed only when touch fails. If the namespace or the mount is refused, the runner
            // itself exits with an error, so readOnlyForUs_ stays false and the tests skip.
            probe.insert(probe.end(), {"sh", "-c", "! touch \"$0/probe\"", prefix_.string()});
            readOnlyForUs_ = RunQuietly(probe) == 0;
        } else {
            readOnlyForUs_ = ::access(prefix_.c_str(), W_OK) != 0;
        }
    }

    static void TearDownTestSuite() {
        // Entries cannot be deleted from folders without write permission, so the bits return
        // before the temporary folder is released.
        if (installed_) SetWriteBits(prefix_, true);
        installation_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(installed_) << "cmake --install into " << prefix_;
        if (!readOnlyForUs_) {
            GTEST_SKIP() << "the prefix cannot be made read-only for this user here";
        }
        // Windows are found by title only, so one left open would be mistaken for the program
        // started next.
        ASSERT_TRUE(WaitUntil([] { return lexmora_test::VisibleWindowsTitled("Quorvel").empty(); }, 5s))
            << "a window left by another test";
        before_ = Snapshot(prefix_);
    }

    void TearDown() override {
        // After a skip or a fatal failure before_ may never have been filled, and comparing it
        // would only add a misleading second failure.
        if (!HasFatalFailure() && !IsSkipped()) {
            EXPECT_EQ(Snapshot(prefix_), before_) << "written into the prefix";
        }
    }

    fs::path DataFolder() const { return home_.Path() / "data" / "Lexmora"; }
    fs::path AppDataFolder() const { return home_.Path() / "config" / "Kestrana"; }

    // An installed program, started as a desktop starts it, with these settings.
    std::unique_ptr<InstalledRun> Start(const std::string& program, std::vector<std::string> settings) {
        // Points HOME and the XDG folders into this test's home_; DataFolder and AppDataFolder
        // must agree with the names used here.
        settings.insert(settings.end(),
                        {"HOME=" + home_.File("home"), "XDG_DATA_HOME=" + home_.File("data"),
                         "XDG_CONFIG_HOME=" + home_.File("config"), "XDG_CACHE_HOME=" + home_.File("cache")});
        // Only HOME is made in advance; the data, config and cache folders are left for the
        // program to create.
        fs::create_directories(home_.Path() / "home");
        std::vector<std::string> command = ReadOnlyRunner(prefix_);
        command.push_back((prefix_ / "bin" / program).string());
        // The prefix is also the current folder, so a file written to a relative path would be
        // aimed at it.
        return std::make_unique<InstalledRun>(command, settings, prefix_);
    }

    static inline std::unique_ptr<testsupport::TempDir> installation_;
    static inline fs::path prefix_;
    static inline bool installed_ = false;
    static inline bool readOnlyForUs_ = false;
    testsupport::TempDir home_{"lexmora-installed-home"};
    std::vector<std::string> before_;
};

TEST_F(InstalledProgramTest, TheMainProgramFindsItsSkinAndKeepsItsDataUnderTheXdgFolders) {
    auto data = std::make_shared<service::SampleData>();
    service::LocalService local;
    service::LocalService::Options options;
    // Port 0 lets the system pick a free port, which is read back for the URL once the service has
    // started.
    options.port = 0;
    options.fileRoot = data->FilesFolder();
    ASSERT_TRUE(local.Start(options));
    service::RegisterAccountEndpoints(local, data);
    service::RegisterBookEndpoints(local, data);
    service::RegisterWordBookEndpoints(local);
    service::RegisterGuestIdEndpoints(local, std::make_shared<service::GuestIds>());
    service::RegisterRegistrationPage(local, data);
    const std::string url = "http://127.0.0.1:" + std::to_string(local.Port());
    service::UpdateServer updates;  // an empty list: nothing to update
    ASSERT_TRUE(updates.Start({}));

    auto run = Start("Lexmora", {"LEXMORA_SERVICE_URL=" + url, "LEXMORA_FILE_URL=" + url + "/files",
                                 "LEXMORA_UPDATE_URL=" + updates.BaseUrl()});
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the login frame with the installed skin's page";
    Shot("installed-login.png", kLoginFrame);
    EXPECT_TRUE(fs::is_regular_file(DataFolder() / InstanceLock::kFileName)) << "the data folder under XDG_DATA_HOME";
    EXPECT_TRUE(WaitUntil([&] { return fs::is_regular_file(AppDataFolder() / "userid.ini"); }, 10s))
        << "the guest id under XDG_CONFIG_HOME";
    EXPECT_EQ(updates.RequestsTo(service::kUpdateListPath).size(), 1u) << "the update check asked";

    for (const auto& [field, text] : {std::pair{kNameField, "pupil"}, std::pair{kPasswordField, "lexmora"}}) {
        ASSERT_TRUE(lexmora_test::ClickAt(field.x, field.y));
        // Clears whatever the field already holds, so the typed text does not get appended to it.
        ASSERT_TRUE(Xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"}));
        ASSERT_TRUE(Xdotool({"type", "--delay", "40", text}));
    }
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(WaitUntil([&] { return fs::is_regular_file(DataFolder() / "User/pupil/userbook.db"); }, 30s))
        << "the pupil's databases in the data folder";
    std::optional<platform::Rect> next;
    WaitUntil(
        [&] {
            for (const platform::Rect& rect : lexmora_test::VisibleWindowsTitled("Quorvel")) {
                // The next frame carries the same title, so any size other than 382 by 290 marks
                // it as the one after the login.
                if (rect.width != kLoginFrame.width || rect.height != kLoginFrame.height) next = rect;
            }
            return next.has_value();
        },
        30s);
    ASSERT_TRUE(next) << "the frame after the sign-in";
    std::this_thread::sleep_for(500ms);
    Shot("installed-signed-in.png", *next);
    run->Stop();
    EXPECT_TRUE(fs::is_directory(DataFolder() / "db")) << "the shared databases beside the users";
}

TEST_F(InstalledProgramTest, TheUpdaterBesideItUpdatesTheInstalledVersionAndLeavesTheReadOnlyFolderAlone) {
    testsupport::TempDir served{"lexmora-installed-updates"};
    testsupport::WriteFile(served.Path() / "kestrana" / "extra.txt", "a file the update brings");
    const auto key = Ed25519PrivateKey::Generate();
    // One line of the list: the file's name, a bar and the check computed from the very file being
    // served, so the download matches it.
    const std::string body = "extra.txt|" +
                             updater::FormatFileCheck(
                                 *updater::DigestOfFile(served.Path() / "kestrana" / "extra.txt")) +
                             "\n";
    // The list is signed with a key made for this run; its public half reaches the updater through
    // LEXMORA_UPDATE_PUBLIC_KEY below.
    testsupport::WriteFile(served.Path() / "update.txt", SignUpdateList(body, "65535.0.0.0", key));
    service::UpdateServer updates;
    ASSERT_TRUE(updates.Start({0, served.Path()}));

    auto run = Start("updater", {"LEXMORA_UPDATE_URL=" + updates.BaseUrl(),
                                 "LEXMORA_UPDATE_PUBLIC_KEY=" + EncodeBase64(key.PublicKey())});
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(WaitUntil([&] { return !updates.RequestsTo(service::kUpdateListPath).empty(); }, 30s));
    const std::string version = updater::GetMainProgramVersion(prefix_ / "bin");
    ASSERT_FALSE(version.empty());
    // The version is read from the installed program itself, so the test needs no change when that
    // version moves on.
    EXPECT_EQ(updates.RequestsTo(service::kUpdateListPath).front().Param("ver"), version)
        << "the list for the program installed beside it";
    ASSERT_TRUE(WaitUntil([&] { return fs::is_regular_file(DataFolder() / "update/extra.txt"); }, 30s))
        << "the file checked and staged in the data folder under XDG_DATA_HOME";
    EXPECT_TRUE(fs::is_directory(home_.Path() / "cache" / "Kestrana" / "update")) << "downloaded under XDG_CACHE_HOME";
    EXPECT_FALSE(fs::exists(AppDataFolder() / "update")) << "not beside the guest id and the keys";
    // The installation follows the last file at once; a stop waits for it to end.
    std::this_thread::sleep_for(1s);
    // Stopped before the last checks, so the updater can no longer change what they look at.
    run->Stop();
    EXPECT_FALSE(fs::exists(prefix_ / "bin/extra.txt"));
    EXPECT_TRUE(fs::is_regular_file(DataFolder() / "update/update.txt")) << "the list stays, for another try";
}

// The program copied without the skin it was installed with: it says so and
// ends, instead of opening empty windows.
TEST_F(InstalledProgramTest, AProgramWithoutItsSkinSaysSoAndEnds) {
    testsupport::TempDir bare{"lexmora-no-skin"};
    fs::create_directories(bare.Path() / "bin");
    fs::copy_file(prefix_ / "bin" / "Lexmora", bare.Path() / "bin" / "Lexmora");
    // The copy takes over the installed file's cleared write bits; adding the owner's turns 555
    // into 755.
    fs::permissions(bare.Path() / "bin" / "Lexmora", fs::perms::owner_all, fs::perm_options::add);
    fs::create_directories(home_.Path() / "home");
    // Built directly and not through Start, which would run the copy inside the prefix; this is
    // also why the home folder is made by hand above.
    InstalledRun run({(bare.Path() / "bin" / "Lexmora").string()},
                     {"HOME=" + home_.File("home"), "XDG_DATA_HOME=" + home_.File("data"),
                      "XDG_CONFIG_HOME=" + home_.File("config"), "LEXMORA_SERVICE_URL=http://127.0.0.1:9"},
                     bare.Path());
    ASSERT_TRUE(run.Started());
    std::optional<platform::Rect> box;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto windows = lexmora_test::VisibleWindowsTitled("Quorvel");
            if (!windows.empty()) box = windows.front();
            return box.has_value();
        },
        30s))
        << "the message that the skin is missing";
    std::this_thread::sleep_for(300ms);
    Shot("no-skin.png", {box->x - 10, box->y - 10, box->width + 20, box->height + 20});
    EXPECT_LT(box->width, 600) << "a message box, not a frame";
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Repeated until the program ends, because a key sent before the box is ready can be
            // lost. The anchored title matches only windows named exactly so, and %1 takes the
            // first of them.
            Xdotool({"search", "--onlyvisible", "--name", "^Quorvel$", "windowfocus", "%1", "key", "--clearmodifiers",
                     "Return"});
            return !run.Running();
        },
        10s));
    // Available because the polling above collected the status and Stop has not run yet.
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_FALSE(fs::exists(home_.Path() / "data" / "Lexmora" / InstanceLock::kFileName)) << "nothing started";
}

}  // namespace
