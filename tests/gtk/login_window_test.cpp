// The program as a new user meets it: scripts/run opens the login frame
// with the real page on the local service; the pupil types the sample
// account's name and password and presses Enter, watches the status texts,
// and the next frame opens. A wrong password is refused with a message; with
// the service gone a saved account signs in offline. Each test leaves
// screenshots in the artifacts folder.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/sqlite/SqliteDatabase.h"
#include "platform/Image.h"
#include "platform/InputMessages.h"
#include "platform/gtk/DisplayProbe.h"
#include "service/AccountEndpoints.h"
#include "service/BookEndpoints.h"
#include "service/GuestIdEndpoints.h"
#include "service/LocalService.h"
#include "service/RegisterPage.h"
#include "service/SampleData.h"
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
using lexmora_test::Xdotool;

// Where things are on the screen: the login frame opens at (0, 0), its page
// at (6, 34) inside it.
constexpr platform::Rect kLoginFrame{0, 0, 382, 290};
constexpr platform::Point kNameField{216, 84};
constexpr platform::Point kPasswordField{216, 129};
constexpr platform::Point kLoginButton{110, 204};  // left of its text
constexpr platform::Point kAccountListToggle{337, 84};
constexpr platform::Point kRegisterLink{318, 242};
// On the registration frame's page, relative to the frame.
constexpr platform::Point kRegisterSubmit{180, 492};  // left of its text
constexpr platform::Point kRegisterBack{380, 492};
constexpr platform::Point kAccountInList{250, 124};  // the first saved account, marked as the one in the form
constexpr platform::Point kLoginClosePart{349, 8};
constexpr std::uint32_t kBrand = 0xFF2F6FDE;

struct Rgb {
    int r = 0, g = 0, b = 0;
};

Rgb ColourAt(const platform::Image& image, int x, int y) {
    const std::uint32_t p = image.PixelAt(x, y);
    return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

bool Near(const Rgb& c, std::uint32_t argb, int tolerance = 24) {
    return std::abs(c.r - static_cast<int>((argb >> 16) & 0xFF)) <= tolerance &&
           std::abs(c.g - static_cast<int>((argb >> 8) & 0xFF)) <= tolerance &&
           std::abs(c.b - static_cast<int>(argb & 0xFF)) <= tolerance;
}

Rgb ScreenColour(platform::Point at) {
    return ColourAt(lexmora_test::ScreenImage({at.x, at.y, 1, 1}), 0, 0);
}

using lexmora_test::ShowsInk;  // typed text, not a field's pale placeholder

// The two fields of the login page, inside their borders.
constexpr platform::Rect kNameText{90, 74, 230, 20};
constexpr platform::Rect kPasswordText{90, 119, 230, 20};

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return lexmora_test::WaitOnClock(done, limit);
}

// True when something accepts connections on the loopback port.
bool Answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// scripts/run in a process group of its own, so the program and the service
// it starts can be ended together.
class RunScript {
public:
    RunScript(const std::vector<std::string>& environment) {
        // The program's settings come from the test alone.
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("LEXMORA_", 0) != 0) env.push_back(*e);
        }
        env.insert(env.end(), environment.begin(), environment.end());
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string script = std::string(LEXMORA_SOURCE_DIR) + "/scripts/run";
        char* argv[] = {script.data(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // The build's progress is not the test's output.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    // Ends whatever of the group still runs (the program, its service, the
    // web engine's processes) and waits until all of it is gone.
    ~RunScript() {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGTERM);
        Ended(5s);
        if (!WaitUntil([&] { return ::kill(-pid_, 0) != 0; }, 5s)) ::kill(-pid_, SIGKILL);
        if (!ended_) ::waitpid(pid_, &status_, 0);
        WaitUntil([&] { return ::kill(-pid_, 0) != 0; }, 5s);
    }
    RunScript(const RunScript&) = delete;
    RunScript& operator=(const RunScript&) = delete;

    bool Started() const { return pid_ > 0; }
    // True once the script has ended (within the time), with its status.
    bool Ended(std::chrono::milliseconds limit) {
        if (ended_) return true;
        return WaitUntil([&] { return ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_; }, limit);
    }
    int ExitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
};

int OtherPort(int taken) {
    for (;;) {
        const int port = lexmora_test::TestService::UnusedPort();
        if (port != taken) return port;
    }
}

class ProgramOnDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitUntil([] { return VisibleWindowsTitled("Quorvel").empty(); }, 5s))
            << "a window left by another test";
    }

    // The local service of this test, on the port the program will use.
    void StartOwnService() {
        data = std::make_shared<service::SampleData>();
        service::LocalService::Options options;
        options.port = port;
        options.fileRoot = data->FilesFolder();
        ASSERT_TRUE(local.Start(options));
        service::RegisterAccountEndpoints(local, data);
        service::RegisterBookEndpoints(local, data);
        service::RegisterGuestIdEndpoints(local, std::make_shared<service::GuestIds>());
        service::RegisterRegistrationPage(local, data);
    }

    std::unique_ptr<RunScript> Run() {
        auto run = std::make_unique<RunScript>(std::vector<std::string>{
            "LEXMORA_BUILD_DIR=" + std::string(LEXMORA_BINARY_DIR),
            "LEXMORA_SERVICE_PORT=" + std::to_string(port),
            "LEXMORA_HOME=" + home.File("data"),
            "XDG_CONFIG_HOME=" + home.File("config"),
            "LEXMORA_UPDATE_URL=http://127.0.0.1:" + std::to_string(unusedPort),
        });
        return run;
    }

    // The login frame is up and its page has loaded.
    static bool LoginPageShown() {
        return VisibleWindowOfSize("Quorvel", kLoginFrame.width, kLoginFrame.height) &&
               Near(ScreenColour(kLoginButton), kBrand);
    }

    static void TypeInto(platform::Point field, const std::string& text) {
        ASSERT_TRUE(lexmora_test::ClickAt(field.x, field.y));
        ASSERT_TRUE(Xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"}));
        ASSERT_TRUE(Xdotool({"type", "--delay", "40", text}));
    }

    static void Shot(const std::string& name, const platform::Rect& area) {
        ASSERT_TRUE(platform::gtk::SaveScreenArea(area, (ArtifactFolder() / name).string()));
    }

    static std::optional<platform::Rect> MainFrame() { return VisibleWindowOfSize("Quorvel", 802, 502); }

    // The main window is on the screen before its first picture, and its
    // pages fill after it: the sample pupil's textbook page is filled once
    // the chosen unit's tab shows in the unit list, and the help panel once
    // its feedback button does.
    static bool Painted(const platform::Rect& frame) {
        return Near(ScreenColour({frame.x + 690, frame.y + 450}), kBrand, 48) &&
               Near(ScreenColour({frame.x + 40, frame.y + 170}), kBrand, 48);
    }
    // The same when the main window starts on today's page (words are due):
    // its study button shows.
    static bool TodayPainted(const platform::Rect& frame) {
        return Near(ScreenColour({frame.x + 690, frame.y + 450}), kBrand, 48) &&
               Near(ScreenColour({frame.x + 25, frame.y + 441}), kBrand, 48);
    }

    // The close part, then the review preview's OK part once it has faded
    // in (when the pupil's words are due for review on a later day; with
    // words due today there is no preview).
    static void CloseMainFrame(const platform::Rect& frame, bool preview = true) {
        // The cross of the close part, once the window has drawn its parts: a
        // press on the bare frame before that would begin to drag it.
        const platform::Point cross{frame.x + frame.width - 28, frame.y + 10};
        ASSERT_TRUE(WaitUntil([&] { return Near(ScreenColour(cross), 0xFFFFFFFF, 40); }, 10s)) << "the close part";
        ASSERT_TRUE(lexmora_test::ClickAt(cross.x, cross.y));
        if (!preview) return;
        AnswerThePreview();
    }

    // Clicks the review preview's OK part once it has faded in and shows it.
    static void AnswerThePreview() {
        std::optional<platform::Rect> preview;
        ASSERT_TRUE(WaitUntil([&] { return (preview = VisibleWindowOfSize(".*", 375, 240)).has_value(); }, 15s))
            << "the review preview";
        const platform::Point ok{preview->x + 188, preview->y + 216};
        ASSERT_TRUE(WaitUntil([&] { return Near(ScreenColour(ok), kBrand, 60); }, 10s)) << "the preview's OK part";
        ASSERT_TRUE(lexmora_test::ClickAt(ok.x, ok.y));
    }

    testsupport::TempDir home;
    int port = lexmora_test::TestService::UnusedPort();
    int unusedPort = OtherPort(port);
    std::shared_ptr<service::SampleData> data;
    service::LocalService local;
};

TEST_F(ProgramOnDisplay, ANewUserSignsInOnTheBundledServiceAndTheNextFrameOpens) {
    ASSERT_FALSE(Answers(port));
    auto run = Run();
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the login frame with its page";
    EXPECT_TRUE(Answers(port)) << "the bundled service was started";
    Shot("login-empty.png", kLoginFrame);

    TypeInto(kNameField, "pupil");
    TypeInto(kPasswordField, "lexmora");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    std::optional<platform::Rect> found;
    ASSERT_TRUE(WaitUntil([&] { return (found = MainFrame()).has_value(); }, 30s))
        << "signed in, the next frame opened";
    EXPECT_FALSE(VisibleWindowOfSize("Quorvel", kLoginFrame.width, kLoginFrame.height)) << "the login frame closed";
    const platform::Rect main = *found;
    // The bundled service's sample is dated from the day it starts: words are due today.
    const bool painted = WaitUntil([&] { return TodayPainted(main); }, 10s);
    Shot("main-after-login.png", main);
    ASSERT_TRUE(painted) << "the main window on today's page, drawn";
    EXPECT_TRUE(fs::exists(home.File("data") + "/User/pupil/userbook.db"));

    CloseMainFrame(main, false);
    ASSERT_TRUE(run->Ended(15s)) << "closing the frame ends the program";
    EXPECT_EQ(run->ExitStatus(), 0);
    EXPECT_FALSE(Answers(port)) << "the bundled service stops with the program";
}

// A window manager gives a new window the focus; the pupil then only
// types. The pointer stays off the frame, so the keys reach it because it
// has the focus, not because the pointer is over it.
TEST_F(ProgramOnDisplay, OnceTheFrameHasTheFocusTypingAloneSignsIn) {
    StartOwnService();
    auto run = Run();
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s));
    ASSERT_TRUE(Xdotool({"mousemove", "1200", "1000"}));
    ASSERT_TRUE(Xdotool({"search", "--onlyvisible", "--name", "^Quorvel$", "windowfocus", "--sync", "%1"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "40", "pupil"}));
    ASSERT_TRUE(Xdotool({"key", "Tab"}));
    ASSERT_TRUE(Xdotool({"type", "--delay", "40", "lexmora"}));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    std::optional<platform::Rect> found;
    ASSERT_TRUE(WaitUntil([&] { return (found = MainFrame()).has_value(); }, 30s))
        << "signed in from the keyboard alone";
    EXPECT_EQ(local.RequestsTo(service::kLoginPath).size(), 1u);
    ASSERT_TRUE(WaitUntil([&] { return Painted(*found); }, 10s)) << "the main window and its pages drawn";
    Shot("main-after-keyboard-login.png", *found);
}

// A box ticked with the mouse keeps the focus; Enter still signs in, and
// the account is saved with what the box says.
struct TickedBox {
    const char* name;
    platform::Point at;
    const char* column;  // of the saved account's row
};
void PrintTo(const TickedBox& box, std::ostream* out) {
    *out << box.name;
}

class AfterTickingABox : public ProgramOnDisplay, public ::testing::WithParamInterface<TickedBox> {};

TEST_P(AfterTickingABox, EnterSignsIn) {
    StartOwnService();
    auto run = Run();
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s));
    TypeInto(kNameField, "pupil");
    TypeInto(kPasswordField, "lexmora");
    ASSERT_TRUE(lexmora_test::ClickAt(GetParam().at.x, GetParam().at.y));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(WaitUntil([] { return MainFrame().has_value(); }, 30s)) << "Enter signed in";
    SqliteDatabase accounts;
    accounts.Open(home.File("data") + "/db/AccountInfo.db");
    SqliteQuery row = accounts.Query(std::string("SELECT ") + GetParam().column +
                                     " FROM AccountInfo WHERE USER = 'pupil'");
    ASSERT_FALSE(row.Eof());
    EXPECT_EQ(row.GetIntField(0), 1) << "the box was ticked";
}

INSTANTIATE_TEST_SUITE_P(Boxes, AfterTickingABox,
                         ::testing::Values(TickedBox{"Remember", {84, 167}, "RemeberPWD"},
                                           TickedBox{"AutoLogin", {167, 167}, "AutoLogin"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ProgramOnDisplay, TheStatusTextsShowWhileTheLoginWorkRuns) {
    StartOwnService();
    // Slow textbooks, so the pupil has time to read what happens.
    local.SetFault(service::kGetBookPath, service::Fault::Delay(1500ms));
    auto run = Run();
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s));
    TypeInto(kNameField, "pupil");
    TypeInto(kPasswordField, "lexmora");
    // The pointer rests on an empty part of the page: without a window
    // manager the keys go to the window under it.
    ASSERT_TRUE(Xdotool({"mousemove", "200", "272"}));
    ASSERT_TRUE(WaitUntil([] { return ShowsInk(kNameText) && ShowsInk(kPasswordText); }, 10s)) << "the typed fields";
    Shot("login-filled.png", kLoginFrame);
    EXPECT_TRUE(Near(ScreenColour(kLoginButton), kBrand));

    ASSERT_TRUE(Xdotool({"key", "Return"}));
    // The overlay covers the form: the button turns pale behind it.
    ASSERT_TRUE(WaitUntil([] { return ScreenColour(kLoginButton).r > 200; }, 10s)) << "the loading overlay";
    ASSERT_TRUE(WaitUntil([] { return ShowsInk({60, 120, 260, 60}); }, 10s)) << "the overlay's status text";
    Shot("login-loading.png", kLoginFrame);
    EXPECT_EQ(local.RequestsTo(service::kLoginPath).size(), 1u);

    ASSERT_TRUE(WaitUntil([] { return MainFrame().has_value(); }, 30s));
    EXPECT_GE(local.RequestsTo(service::kGetBookPath).size(), 1u) << "the login work fetched the textbooks";
}

TEST_F(ProgramOnDisplay, AWrongPasswordIsRefusedAndTheFormStays) {
    StartOwnService();
    auto run = Run();
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s));
    TypeInto(kNameField, "pupil");
    TypeInto(kPasswordField, "wrong");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(WaitUntil([] { return !VisibleWindowsTitled("登录").empty(); }, 15s)) << "the message box";
    const platform::Rect box = VisibleWindowsTitled("登录").front();
    ASSERT_TRUE(WaitUntil([&] { return ShowsInk(box); }, 10s)) << "the message box drawn";
    Shot("login-refused.png", {0, 0, std::max(kLoginFrame.width, box.x + box.width + 10),
                               std::max(kLoginFrame.height, box.y + box.height + 10)});
    // The pupil reads it and presses Enter; the form is there for another try.
    ASSERT_TRUE(WaitUntil(
        [] {
            Xdotool({"search", "--onlyvisible", "--name", "^登录$", "windowfocus", "%1", "key", "--clearmodifiers",
                     "Return"});
            return VisibleWindowsTitled("登录").empty();
        },
        10s));
    EXPECT_TRUE(WaitUntil(LoginPageShown, 5s));
    EXPECT_FALSE(MainFrame());
    EXPECT_FALSE(fs::exists(home.File("data") + "/User/pupil/userbook.db"));

    ASSERT_TRUE(lexmora_test::ClickAt(kLoginClosePart.x, kLoginClosePart.y));
    EXPECT_TRUE(run->Ended(15s)) << "the close part ends the program";
}

TEST_F(ProgramOnDisplay, WithTheServiceStoppedTheSavedAccountSignsInOffline) {
    StartOwnService();
    {
        auto first = Run();
        ASSERT_TRUE(WaitUntil(LoginPageShown, 60s));
        TypeInto(kNameField, "pupil");
        TypeInto(kPasswordField, "lexmora");
        ASSERT_TRUE(Xdotool({"key", "Return"}));
        std::optional<platform::Rect> main;
        ASSERT_TRUE(WaitUntil([&] { return (main = MainFrame()).has_value(); }, 30s));
        CloseMainFrame(*main);
        ASSERT_TRUE(first->Ended(15s));
    }
    local.Stop();
    ASSERT_FALSE(Answers(port));

    // Nothing answers, so scripts/run would start the bundled service: this
    // test wants none and names the service's address itself, as a user
    // with a service of their own does.
    const std::string dead = "http://127.0.0.1:" + std::to_string(port);
    RunScript second({"LEXMORA_BUILD_DIR=" + std::string(LEXMORA_BINARY_DIR), "LEXMORA_HOME=" + home.File("data"),
                      "XDG_CONFIG_HOME=" + home.File("config"), "LEXMORA_SERVICE_URL=" + dead,
                      "LEXMORA_FILE_URL=" + dead + "/files",
                      "LEXMORA_UPDATE_URL=http://127.0.0.1:" + std::to_string(unusedPort)});
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s));
    // The saved account is in the list under the name field.
    ASSERT_TRUE(lexmora_test::ClickAt(kAccountListToggle.x, kAccountListToggle.y));
    ASSERT_TRUE(WaitUntil([] { return Near(ScreenColour(kAccountInList), 0xFFEEF3FC, 12); }, 5s)) << "the list opened";
    Shot("login-accounts.png", kLoginFrame);
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    TypeInto(kPasswordField, "lexmora");  // the name is filled from the saved account
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    std::optional<platform::Rect> main;
    ASSERT_TRUE(WaitUntil([&] { return (main = MainFrame()).has_value(); }, 30s)) << "signed in offline";
    ASSERT_TRUE(WaitUntil([&] { return Painted(*main); }, 10s)) << "the main window and its pages drawn";
    Shot("offline-signed-in.png", *main);
    EXPECT_FALSE(Answers(port)) << "no service was started for an address of the user's own";
}

TEST_F(ProgramOnDisplay, TheRegistrationLinkOpensTheServicesPageInItsFrame) {
    StartOwnService();
    auto run = Run();
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s));
    ASSERT_TRUE(lexmora_test::ClickAt(kRegisterLink.x, kRegisterLink.y));
    ASSERT_TRUE(WaitUntil([] { return VisibleWindowOfSize("注册", 667, 581).has_value(); }, 15s))
        << "the registration frame";
    const platform::Rect frame = *VisibleWindowOfSize("注册", 667, 581);
    // The service's page has loaded: its register button shows in the brand colour.
    const platform::Point submit{frame.x + kRegisterSubmit.x, frame.y + kRegisterSubmit.y};
    const bool pageShown = WaitUntil([&] { return Near(ScreenColour(submit), kBrand); }, 15s);
    Shot("register.png", frame);
    ASSERT_TRUE(pageShown) << "the service's page";
    EXPECT_EQ(local.RequestsTo(service::kRegisterPath).size(), 1u);

    // Back to the login: the frame closes, the login frame is there again.
    const platform::Point back{frame.x + kRegisterBack.x, frame.y + kRegisterBack.y};
    ASSERT_TRUE(lexmora_test::ClickAt(back.x, back.y));
    EXPECT_TRUE(WaitUntil([] { return !VisibleWindowOfSize("注册", 667, 581).has_value(); }, 10s));
    EXPECT_TRUE(LoginPageShown());
}

}  // namespace

namespace {

// The main window's menu, "切换用户": the program closes and starts again
// with the login page, which does not sign the saved account in by itself
// although "自动登录" was ticked.
TEST_F(ProgramOnDisplay, TheMenusSwitchOfUsersComesBackToTheLoginPage) {
    constexpr platform::Point kAutoLogin{167, 167};
    StartOwnService();
    auto run = Run();
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s));
    TypeInto(kNameField, "pupil");
    TypeInto(kPasswordField, "lexmora");
    ASSERT_TRUE(lexmora_test::ClickAt(kAutoLogin.x, kAutoLogin.y));
    ASSERT_TRUE(lexmora_test::ClickAt(kLoginButton.x + 60, kLoginButton.y));
    std::optional<platform::Rect> found;
    ASSERT_TRUE(WaitUntil([&] { return (found = MainFrame()).has_value(); }, 30s));
    const platform::Rect main = *found;
    const platform::Point cross{main.x + main.width - 28, main.y + 10};
    ASSERT_TRUE(WaitUntil([&] { return Near(ScreenColour(cross), 0xFFFFFFFF, 40); }, 10s)) << "the parts";
    const std::size_t logins = local.RequestsTo(service::kLoginPath).size();

    // The menu part, then its fourth entry past the separator.
    ASSERT_TRUE(lexmora_test::ClickAt(main.x + main.width - 88, main.y + 10));
    const platform::Point inMenu{main.x + main.width - 100, main.y + 34};  // white where the menu opens
    ASSERT_TRUE(WaitUntil([&] { return Near(ScreenColour(inMenu), 0xFFFFFFFF, 16); }, 10s)) << "the menu";
    ASSERT_TRUE(Xdotool({"key", "--delay", "80", "Down", "Down", "Down", "Return"}));
    AnswerThePreview();

    ASSERT_TRUE(run->Ended(20s)) << "the first copy ended";
    EXPECT_EQ(local.RequestsTo(service::kLogoutPath).size(), 1u);
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the new copy shows the login page";
    // The page is filled with the saved account, and an automatic login
    // would follow in the same step: the filled form without the overlay
    // shows there was none.
    ASSERT_TRUE(WaitUntil([] { return ShowsInk(kNameText) && ShowsInk(kPasswordText); }, 10s)) << "the filled form";
    Shot("switch-user-login.png", kLoginFrame);
    EXPECT_TRUE(Near(ScreenColour(kLoginButton), kBrand)) << "no loading overlay";
    EXPECT_FALSE(MainFrame()) << "no automatic login after a switch of users";
    EXPECT_EQ(local.RequestsTo(service::kLoginPath).size(), logins);
    ASSERT_TRUE(lexmora_test::ClickAt(kLoginClosePart.x, kLoginClosePart.y));
    EXPECT_TRUE(WaitUntil([] { return VisibleWindowsTitled("Quorvel").empty(); }, 15s)) << "the new copy ends";
}

}  // namespace
