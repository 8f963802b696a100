#pragma once
// The real program as a pupil meets it: Lexmora started the way scripts/run
// starts it, against a local service of the test's own (a fresh copy of the
// sample data, every endpoint the bundled service has, its request log and
// its faults), with a fresh data folder and XDG folders. The test drives it
// only from outside: clicks and keys through xdotool, windows found by
// title and size, colours read off the screen, the data folder's databases
// read with sqlite3. Screenshots go to the artifacts folder's e2e/.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Image.h"
#include "platform/gtk/DisplayProbe.h"
#include "service/AccountEndpoints.h"
#include "service/BookChoicePage.h"
#include "service/BookEndpoints.h"
#include "service/GuestIdEndpoints.h"
#include "service/LocalService.h"
#include "service/RegisterPage.h"
#include "service/ReviewEndpoints.h"
#include "service/SampleData.h"
#include "service/SiteEndpoints.h"
#include "service/WordBookEndpoints.h"
#include "tests/common/TempDir.h"
#include "tests/data/service_fixture.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/gtk/x_windows.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// ---- the screen ------------------------------------------------------------------------

// Where the windows open and what is on them, in their own coordinates.
constexpr platform::Rect kLoginFrame{0, 0, 382, 290};
constexpr platform::Point kNameField{216, 84};
constexpr platform::Point kPasswordField{216, 129};
constexpr platform::Point kLoginButton{110, 204};
constexpr platform::Point kGuestLink{147, 242};
constexpr platform::Point kRestingPlace{200, 272};  // an empty part of the login page
constexpr int kMainWidth = 802, kMainHeight = 502;
constexpr platform::Point kBooksTab{232, 42}, kTodayTab{316, 42}, kWordBookTab{400, 42}, kLogTab{485, 42};
constexpr platform::Point kChangeBook{537, 110};
constexpr platform::Point kFirstStudy{210, 331};
constexpr platform::Point kWrittenTest{427, 331}, kDictationTest{427, 365};
constexpr platform::Point kPlanLink{757, 93};
// The textbook choice over the main window: the third card's button.
constexpr platform::Point kThirdBookButton{607, 214};
// The study window (477 x 365) and the test window (477 x 313), in their own coordinates.
constexpr platform::Point kRemember{410, 333}, kForgot{296, 333}, kEndStudy{58, 333};
constexpr platform::Point kRememberFace{374, 323};  // the button's face beside its text
constexpr platform::Point kTestAnswer{239, 178}, kResultDone{422, 283};
// The list pages' first button ("学习", "学习生词"), the word book's first word.
constexpr platform::Point kListStudy{61, 442}, kFirstBookWord{39, 181};
// The plan editor (512 x 290): its end day's "next" button and its OK.
constexpr platform::Point kPlanEndNext{471, 180}, kPlanOk{444, 221};
constexpr std::uint32_t kBrand = 0xFF2F6FDE;
constexpr std::uint32_t kRememberGreen = 0xFF21804A;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline platform::Image Screen(const platform::Rect& area) {
    const std::string path =
        (fs::temp_directory_path() / ("lexmora-e2e-screen-" + std::to_string(::getpid()) + ".png")).string();
    if (!platform::gtk::SaveScreenArea(area, path)) return {};
    platform::Image image = platform::Image::LoadPng(path);
    fs::remove(path);
    return image;
}

inline Rgb ScreenColour(platform::Point at) {
    const platform::Image image = Screen({at.x, at.y, 1, 1});
    if (image.Width() < 1) return {};
    const std::uint32_t p = image.PixelAt(0, 0);
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

inline bool Near(const Rgb& c, std::uint32_t argb, int tolerance = 28) {
    return std::abs(c.r - static_cast<int>((argb >> 16) & 0xFF)) <= tolerance &&
           std::abs(c.g - static_cast<int>((argb >> 8) & 0xFF)) <= tolerance &&
           std::abs(c.b - static_cast<int>(argb & 0xFF)) <= tolerance;
}

inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return lexmora_test::WaitOnClock(done, limit);
}

inline void Pause(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

inline std::optional<platform::Rect> Window(const std::string& title, int width, int height) {
    return lexmora_test::VisibleWindowOfSize(title, width, height);
}
inline std::optional<platform::Rect> MainFrame() { return Window("Quorvel", kMainWidth, kMainHeight); }
inline bool LoginPageShown() {
    return Window("Quorvel", kLoginFrame.width, kLoginFrame.height) && Near(ScreenColour(kLoginButton), kBrand);
}
inline std::optional<platform::Rect> StudyWindow() { return Window("StudyDlg", 477, 365); }
inline std::optional<platform::Rect> TestWindow() { return Window("TestDlg", 477, 313); }

inline bool ClickIn(const platform::Rect& window, platform::Point at) {
    return lexmora_test::ClickAt(window.x + at.x, window.y + at.y);
}
inline bool Key(const std::string& key) { return lexmora_test::Xdotool({"key", "--clearmodifiers", key}); }
inline bool Type(const std::string& text) { return lexmora_test::Xdotool({"type", "--delay", "50", text}); }

// A message box of the program (a native dialog at the screen's corner,
// "确定" at the right of its button row), answered with its OK.
inline std::optional<platform::Rect> MessageBox() {
    for (const char* title : {"提示信息", "Lexmora", "登录", "Quorvel"}) {
        for (const platform::Rect& box : lexmora_test::VisibleWindowsTitled(title)) {
            if (box.height < 200 && box.width < 500 && box.width > 100) return box;
        }
    }
    return std::nullopt;
}
inline bool AnswerMessageBox(std::chrono::milliseconds limit = 10s) {
    std::optional<platform::Rect> box;
    if (!WaitUntil([&] { return (box = MessageBox()).has_value(); }, limit)) return false;
    Pause(300ms);
    lexmora_test::ClickAt(box->x + box->width * 3 / 4, box->y + box->height - 18);
    return WaitUntil([] { return !MessageBox().has_value(); }, 5s);
}

inline fs::path ShotFolder() {
    const fs::path folder = lexmora_test::ArtifactFolder() / "e2e";
    fs::create_directories(folder);
    return folder;
}
// The screen's part that shows the windows (the main window and what opens
// over it), saved once it has settled.
inline void Shot(const std::string& name, platform::Rect area = {0, 0, 860, 560}) {
    Pause(600ms);
    EXPECT_TRUE(platform::gtk::SaveScreenArea(area, (ShotFolder() / name).string())) << name;
}

// What a query on one of the data folder's databases prints, rows by line,
// columns by "|"; empty when it failed.
inline std::string Sql(const fs::path& db, const std::string& query) {
    return lexmora_test::ProgramOutput({"sqlite3", "-readonly", db.string(), query});
}

inline std::string Today(int plusDays = 0) {
    std::time_t now = std::time(nullptr) + plusDays * 86400;
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// ---- the service ------------------------------------------------------------------------

// The bundled service's endpoints over a fresh copy of the sample data, in
// this process, so the test reads its request log and sets its faults.
class PupilService {
public:
    // edit: changes the copy's accounts file before the service reads it.
    explicit PupilService(const fs::path& folder, const std::function<void(std::string&)>& edit = {}) {
        fs::copy(service::SampleData::BuiltInFolder(), folder, fs::copy_options::recursive);
        if (edit) {
            std::string accounts;
            {
                std::ifstream in(folder / "accounts.xml", std::ios::binary);
                accounts.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
            edit(accounts);
            std::ofstream(folder / "accounts.xml", std::ios::binary | std::ios::trunc) << accounts;
        }
        data_ = std::make_shared<service::SampleData>(folder);
        service::RegisterAccountEndpoints(local_, data_);
        service::RegisterBookEndpoints(local_, data_);
        service::RegisterBookChoicePage(local_, data_);
        service::RegisterWordBookEndpoints(local_);
        service::RegisterGuestIdEndpoints(local_, std::make_shared<service::GuestIds>());
        service::RegisterRegistrationPage(local_, data_);
        service::RegisterSiteEndpoints(local_);
        service::RegisterReviewEndpoints(local_, data_);
    }
    bool Start(int port) {
        service::LocalService::Options options;
        options.port = port;
        options.fileRoot = data_->FilesFolder();
        return local_.Start(options);
    }
    void Stop() { local_.Stop(); }
    service::LocalService* operator->() { return &local_; }

    int Posts(const std::string& path) const {
        int n = 0;
        for (const auto& request : local_.RequestsTo(path)) n += request.method == "POST" ? 1 : 0;
        return n;
    }
    int GuestReports(const std::string& type) const {
        int n = 0;
        for (const auto& request : local_.RequestsTo(service::kGuestEnterPath)) n += request.Param("type") == type;
        return n;
    }

private:
    std::shared_ptr<service::SampleData> data_;
    service::LocalService local_;
};

// ---- the program ------------------------------------------------------------------------

// scripts/run (or the program given, started directly) in a process group
// of its own, so the program, the web engine's processes and the script end
// together.
class Program {
public:
    explicit Program(const std::vector<std::string>& environment, std::string program = {}) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("LEXMORA_", 0) != 0) env.push_back(*e);
        }
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string script = program.empty() ? std::string(LEXMORA_SOURCE_DIR) + "/scripts/run" : program;
        char* argv[] = {script.data(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    ~Program() {
        if (pid_ <= 0) return;
        if (!Ended(0ms)) ::kill(-pid_, SIGTERM);
        Ended(5s);
        if (!WaitUntil([&] { return ::kill(-pid_, 0) != 0; }, 5s)) ::kill(-pid_, SIGKILL);
        if (!ended_) ::waitpid(pid_, &status_, 0);
        WaitUntil([&] { return ::kill(-pid_, 0) != 0; }, 5s);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return pid_ > 0; }
    bool Ended(std::chrono::milliseconds limit) {
        if (ended_) return true;
        return WaitUntil([&] { return ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_; }, limit);
    }
    int ExitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    // SIGKILL to all of it at once, as a power cut or the task manager would.
    void Kill() {
        ::kill(-pid_, SIGKILL);
        Ended(5s);
        WaitUntil([&] { return ::kill(-pid_, 0) != 0; }, 5s);
    }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

inline int OtherPort(int taken) {
    for (;;) {
        const int port = lexmora_test::TestService::UnusedPort();
        if (port != taken) return port;
    }
}

// A pupil's machine: the data and XDG folders, the service's port, and the
// program started on it online or (the service's address dead) offline.
class PupilsDay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitUntil([] { return lexmora_test::VisibleWindowsTitled("Quorvel").empty(); }, 5s))
            << "a window left by another test";
    }

    std::unique_ptr<Program> Start(bool online = true) {
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        std::vector<std::string> env = {
            "LEXMORA_BUILD_DIR=" + std::string(LEXMORA_BINARY_DIR),
            "LEXMORA_HOME=" + DataFolder().string(),
            "XDG_CONFIG_HOME=" + home.File("config"),
            "XDG_DATA_HOME=" + home.File("share"),
            "LEXMORA_UPDATE_URL=http://127.0.0.1:" + std::to_string(unusedPort),
            "LEXMORA_MEDIA_URL=" + base + "/files/media",
        };
        if (online) {
            env.push_back("LEXMORA_SERVICE_PORT=" + std::to_string(port));
        } else {
            // An address of the user's own: scripts/run starts no service for it.
            env.push_back("LEXMORA_SERVICE_URL=" + base);
            env.push_back("LEXMORA_FILE_URL=" + base + "/files");
            env.push_back("LEXMORA_MAKER_URL=" + base);
            env.push_back("LEXMORA_PRODUCT_URL=" + base);
        }
        auto program = std::make_unique<Program>(env);
        EXPECT_TRUE(program->Started());
        return program;
    }

    fs::path DataFolder() const { return fs::path(home.File("data")); }
    fs::path UserFolder(const std::string& user = "pupil") const { return DataFolder() / "User" / user; }

    static void TypeInto(platform::Point field, const std::string& text) {
        ASSERT_TRUE(lexmora_test::ClickAt(field.x, field.y));
        ASSERT_TRUE(lexmora_test::Xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"}));
        ASSERT_TRUE(Type(text));
    }

    // The login page, the sample account typed (the name only when the
    // field is empty), Enter; the main window once its parts are drawn.
    platform::Rect SignIn(bool typeName = true) {
        EXPECT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the login page";
        if (typeName) TypeInto(kNameField, "pupil");
        TypeInto(kPasswordField, "lexmora");
        lexmora_test::Xdotool({"mousemove", std::to_string(kRestingPlace.x), std::to_string(kRestingPlace.y)});
        Key("Return");
        return MainWindowDrawn();
    }

    platform::Rect EnterAsGuest() {
        EXPECT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the login page";
        lexmora_test::PointerAt(kGuestLink.x, kGuestLink.y);
        Pause(200ms);
        lexmora_test::Xdotool({"click", "1"});
        return MainWindowDrawn();
    }

    static platform::Rect MainWindowDrawn() {
        std::optional<platform::Rect> main;
        EXPECT_TRUE(WaitUntil([&] { return (main = MainFrame()).has_value(); }, 60s)) << "the main window";
        if (!main) return {};
        const platform::Point cross{main->x + main->width - 28, main->y + 10};
        EXPECT_TRUE(WaitUntil([&] { return Near(ScreenColour(cross), 0xFFFFFFFF, 40); }, 15s)) << "its parts";
        Pause(1500ms);  // the pages load
        return *main;
    }

    // The close part; the review preview's OK part when the preview shows.
    static void Close(const platform::Rect& main, const std::string& previewShot = "review_preview.png") {
        ASSERT_TRUE(ClickIn(main, {main.width - 28, 10}));
        std::optional<platform::Rect> preview;
        if (WaitUntil([&] { return (preview = Window(".*", 375, 240)).has_value(); }, 8s)) {
            Pause(1500ms);
            Shot(previewShot, *preview);
            ClickIn(*preview, {188, 216});
        }
    }

    // The study window as the pupil goes through it: "记住了" or "没记住"
    // per word (the last choice for every further word), answering the
    // boxes that come at its end. False when no study window opened.
    static bool Study(const std::vector<bool>& remembered, const std::string& shot = {}) {
        std::optional<platform::Rect> study;
        if (!WaitUntil([&] { return (study = StudyWindow()).has_value(); }, 15s)) return false;
        const platform::Point remember{study->x + kRememberFace.x, study->y + kRememberFace.y};
        if (!WaitUntil([&] { return Near(ScreenColour(remember), kRememberGreen, 40); }, 10s)) return false;
        if (!shot.empty()) Shot(shot);
        for (std::size_t i = 0; i < 30 && StudyWindow(); ++i) {
            if (MessageBox()) {
                Shot(shot.empty() ? "study_box.png" : shot.substr(0, shot.size() - 4) + "_box.png");
                AnswerMessageBox();
                Pause(1200ms);
                if (StudyWindow()) {
                    study = StudyWindow();
                    // A further study run in the same place (the second study).
                    if (!WaitUntil([&] { return Near(ScreenColour(remember), kRememberGreen, 40); }, 10s)) break;
                }
                continue;
            }
            const bool yes = remembered.empty() ? true : remembered[std::min(i, remembered.size() - 1)];
            ClickIn(*study, yes ? kRemember : kForgot);
            Pause(1300ms);
        }
        return WaitUntil([] { return !StudyWindow().has_value(); }, 10s);
    }

    // A test of the words in order: each typed answer and Enter; a wrong one
    // needs a second Enter to go on. Leaves the result page up.
    static bool RunTest(const std::vector<std::string>& answers, const std::vector<bool>& right) {
        std::optional<platform::Rect> test;
        if (!WaitUntil([&] { return (test = TestWindow()).has_value(); }, 15s)) return false;
        Pause(1500ms);
        ClickIn(*test, kTestAnswer);
        Pause(300ms);
        for (std::size_t i = 0; i < answers.size(); ++i) {
            Type(answers[i]);
            Key("Return");
            Pause(1200ms);
            if (!right[i]) {
                Key("Return");
                Pause(1200ms);
            }
        }
        return true;
    }

    testsupport::TempDir home;
    int port = lexmora_test::TestService::UnusedPort();
    int unusedPort = OtherPort(port);
};

}  // namespace e2e
