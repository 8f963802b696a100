#pragma once
// The real program as a pupil meets it: Lexmora started the way scripts/run
// starts it, against a local service of the test's own (a fresh copy of the
// sample data, every endpoint the bundled service has, its request log and
// its faults), with a fresh data folder and XDG folders. The test drives it
// only from outside: clicks and keys through xdotool, windows found by
// title and size, colours read off the screen, the data folder's databases
// read with sqlite3. The machine it runs on has a sound server of the test's
// own (PulseAudio with a null sink, named by PULSE_SERVER as a desktop
// session names its own), which the test listens to. Nothing of what the
// program sets up itself (its sound output, its display, its settings, its
// skin) is set up for it. Every wait is for something the test can see (a
// window, a colour, a picture that changes or holds still, a row, a request,
// a sound, a focus), never for a fixed time. Screenshots go to the artifacts
// folder's e2e/.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
#include "tests/pulse/pulse_fixture.h"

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
constexpr platform::Point kRestingPlace{200, 272};        // an empty part of the login page
constexpr platform::Point kGuestLinkUnderline{100, 248};  // drawn while the pointer is over the link
constexpr int kFieldFocusRingX = 73;                      // left of both fields, where their focus ring shows
constexpr int kMainWidth = 802, kMainHeight = 502;
constexpr platform::Point kBooksTab{232, 42}, kTodayTab{316, 42}, kWordBookTab{400, 42}, kLogTab{485, 42};
constexpr platform::Point kChangeBook{537, 110};
constexpr platform::Point kFirstStudy{210, 331};
constexpr platform::Point kWrittenTest{427, 331}, kDictationTest{427, 365};
constexpr platform::Point kPlanLink{757, 93};
// The page column and the right panel's "常见问题", where the pages show
// their texts; the textbook page's title.
constexpr platform::Rect kPageColumn{10, 90, 575, 380};
constexpr platform::Rect kRightPanelTitle{596, 288, 190, 20};
constexpr platform::Rect kBookTitle{50, 90, 420, 40};
// The textbook choice over the main window: the third card's button.
constexpr platform::Point kThirdBookButton{607, 214};
// The study window (477 x 365) and the test window (477 x 313), in their own coordinates.
constexpr platform::Point kRemember{410, 333}, kForgot{296, 333}, kEndStudy{58, 333};
constexpr platform::Point kRememberFace{374, 323};  // the button's face beside its text
constexpr platform::Point kTestAnswer{239, 178}, kResultDone{422, 283};
constexpr platform::Point kTestAnswerRing{105, 175};  // the answer box's focus ring
// The study window's counter, word and meaning; the test window's counts
// ("第 n / m 个", "答错 n 个", not its clock), the end of its hint that
// says how many letters the word has, and its result page.
constexpr platform::Rect kStudyProgress{10, 44, 457, 256};
constexpr platform::Rect kTestCounts{225, 8, 133, 22};
constexpr platform::Rect kTestLetterCount{314, 123, 20, 28};
constexpr platform::Rect kTestResult{10, 40, 457, 220};
// The review preview (375 x 240): its OK and its tip's face.
constexpr platform::Point kPreviewOk{188, 216}, kPreviewOkFace{165, 216}, kPreviewTip{330, 110};
constexpr std::uint32_t kPreviewTipFace = 0xFF173A79;
// The textbook page's word list ("单词列表" under the first study), its
// first word's speaker and its close button.
constexpr platform::Point kFirstWordsList{210, 360};
constexpr platform::Point kFirstSpeaker{528, 211}, kCloseList{528, 166};
constexpr platform::Rect kFirstListRow{45, 195, 450, 30};
// The list pages' first button ("学习", "学习生词"), the word book's first word.
constexpr platform::Point kListStudy{61, 442}, kFirstBookWord{39, 181};
constexpr platform::Rect kFirstBookRow{20, 170, 320, 22};
// The textbook page's unit counters (words, studied, second study, mark).
constexpr platform::Rect kUnitCounters{165, 180, 415, 62};
// The plan editor (512 x 290): its end day's "next" button and its OK.
constexpr platform::Point kPlanEndNext{471, 180}, kPlanOk{444, 221};
constexpr platform::Point kPlanOkFace{413, 221};  // left of its text
constexpr platform::Rect kPlanEndDate{140, 162, 296, 28};
constexpr std::uint32_t kBrand = 0xFF2F6FDE;
constexpr std::uint32_t kBrandPressed = 0xFF2459B8;  // the chosen tab's face, a hovered link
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

inline bool NearAt(platform::Point at, std::uint32_t argb, int tolerance = 28) {
    return Near(ScreenColour(at), argb, tolerance);
}
inline bool WaitForColour(platform::Point at, std::uint32_t argb, std::chrono::milliseconds limit = 15s,
                          int tolerance = 28) {
    return WaitUntil([&] { return NearAt(at, argb, tolerance); }, limit);
}

// The part of a window, in screen coordinates.
inline platform::Rect PartOf(const platform::Rect& window, const platform::Rect& part) {
    return {window.x + part.x, window.y + part.y, part.width, part.height};
}
inline platform::Point PointOf(const platform::Rect& window, platform::Point at) {
    return {window.x + at.x, window.y + at.y};
}

// How many pixels of the image pass the test of their red, green and blue.
inline int PixelsWhere(const platform::Image& image, const std::function<bool(int, int, int)>& test) {
    int count = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const std::uint32_t p = image.PixelAt(x, y);
            count += test(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                          static_cast<int>(p & 0xFF));
        }
    }
    return count;
}
inline int DarkPixels(const platform::Image& image) {
    return PixelsWhere(image, [](int r, int g, int b) { return std::max({r, g, b}) < 170; });
}
inline int LightPixels(const platform::Image& image) {
    return PixelsWhere(image, [](int r, int g, int b) { return std::min({r, g, b}) > 200; });
}
// The area shows text (or lines) on a light face: a window or page not yet
// drawn is one colour, and an unpainted window is black.
inline bool ShowsText(const platform::Rect& area) {
    const platform::Image image = Screen(area);
    return DarkPixels(image) >= 12 && LightPixels(image) * 2 > image.Width() * image.Height();
}

// Waits until the area shows something other than `before` (its picture
// taken before the click or key that changes it).
inline bool WaitForChange(const platform::Rect& area, const platform::Image& before,
                          std::chrono::milliseconds limit = 15s) {
    return WaitUntil(
        [&] {
            const platform::Image now = Screen(area);
            return !now.IsEmpty() && !(now == before);
        },
        limit);
}
// Waits until nothing is drawn in the area any more: two pictures of it in
// a row are the same.
inline bool WaitUntilStill(const platform::Rect& area, std::chrono::milliseconds limit = 10s) {
    platform::Image last = Screen(area);
    return WaitUntil(
        [&] {
            platform::Image now = Screen(area);
            const bool still = !now.IsEmpty() && now == last;
            last = std::move(now);
            return still;
        },
        limit);
}

inline std::optional<platform::Rect> Window(const std::string& title, int width, int height) {
    return lexmora_test::VisibleWindowOfSize(title, width, height);
}
inline std::optional<platform::Rect> MainFrame() {
    return Window("Quorvel", kMainWidth, kMainHeight);
}
inline bool LoginPageShown() {
    return Window("Quorvel", kLoginFrame.width, kLoginFrame.height) && Near(ScreenColour(kLoginButton), kBrand);
}
// The login page's field shows its focus ring: it has the keyboard.
inline bool FieldFocused(platform::Point field) {
    return NearAt({kFieldFocusRingX, field.y}, kBrand, 24);
}
inline std::optional<platform::Rect> StudyWindow() {
    return Window("StudyDlg", 477, 365);
}
inline std::optional<platform::Rect> TestWindow() {
    return Window("TestDlg", 477, 313);
}

// The X window of a visible toplevel of that title and size, for xdotool.
inline std::optional<std::string> WindowId(const std::string& title, int width, int height) {
    std::istringstream ids(
        lexmora_test::ProgramOutputOf({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, true));
    const std::string size = "WIDTH=" + std::to_string(width) + "\nHEIGHT=" + std::to_string(height) + "\n";
    for (std::string id; ids >> id;) {
        if (lexmora_test::ProgramOutputOf({"xdotool", "getwindowgeometry", "--shell", id}, true).find(size) !=
            std::string::npos) {
            return id;
        }
    }
    return std::nullopt;
}
// Gives the window the input focus as a window manager does, once the
// display has it.
inline bool FocusWindow(const std::string& id) {
    return lexmora_test::Xdotool({"windowfocus", "--sync", id});
}

inline bool ClickIn(const platform::Rect& window, platform::Point at) {
    return lexmora_test::ClickAt(window.x + at.x, window.y + at.y);
}
inline bool Key(const std::string& key) {
    return lexmora_test::Xdotool({"key", "--clearmodifiers", key});
}
inline bool Type(const std::string& text) {
    return lexmora_test::Xdotool({"type", "--delay", "50", text});
}

// A message box of the program (a native dialog at the screen's corner,
// "确定" at the right of its button row).
inline std::optional<platform::Rect> MessageBox() {
    for (const char* title : {"提示信息", "Lexmora", "登录", "Quorvel"}) {
        for (const platform::Rect& box : lexmora_test::VisibleWindowsTitled(title)) {
            if (box.height < 200 && box.width < 500 && box.width > 100) return box;
        }
    }
    return std::nullopt;
}
// The box is drawn: its text on its light face.
inline bool BoxDrawn(const platform::Rect& box) {
    return ShowsText(box);
}
// Clicks the box's button at that share of its width once the box is drawn;
// true when the box went.
inline bool ClickMessageBox(const platform::Rect& box, int quarters) {
    if (!WaitUntil([&] { return BoxDrawn(box); }, 10s)) return false;
    lexmora_test::ClickAt(box.x + box.width * quarters / 4, box.y + box.height - 18);
    return WaitUntil([] { return !MessageBox().has_value(); }, 10s);
}
// The box that comes, answered with its OK.
inline bool AnswerMessageBox(std::chrono::milliseconds limit = 10s) {
    std::optional<platform::Rect> box;
    if (!WaitUntil([&] { return (box = MessageBox()).has_value(); }, limit)) return false;
    return ClickMessageBox(*box, 3);
}

inline fs::path ShotFolder() {
    const fs::path folder = lexmora_test::ArtifactFolder() / "e2e";
    fs::create_directories(folder);
    return folder;
}
// The screen's part that shows the windows (the main window and what opens
// over it), saved as it is now; Shot saves it once nothing is drawn there
// any more (or, after the limit, as it is then).
inline void ShotNow(const std::string& name, platform::Rect area = {0, 0, 860, 560}) {
    EXPECT_TRUE(platform::gtk::SaveScreenArea(area, (ShotFolder() / name).string())) << name;
}
inline void Shot(const std::string& name, platform::Rect area = {0, 0, 860, 560}) {
    WaitUntilStill(area);
    ShotNow(name, area);
}

// Waits until the sink has played sound, not silence, since the recorder began.
inline bool HearsSound(const testsupport::SinkRecorder& recorder, std::chrono::milliseconds limit = 15s) {
    return WaitUntil([&] { return testsupport::SoundWindows(recorder.Recorded()) >= 3; }, limit);
}

// What a query on one of the data folder's databases prints, rows by line,
// columns by "|"; empty when it failed.
inline std::string Sql(const fs::path& db, const std::string& query) {
    return lexmora_test::ProgramOutput({"sqlite3", "-readonly", db.string(), query});
}
// What the query prints once it prints `expected`, or at the end of the
// limit what it prints then: for rows the program writes as a window ends.
inline std::string SqlOnceIs(const fs::path& db, const std::string& query, const std::string& expected,
                             std::chrono::milliseconds limit = 10s) {
    std::string now;
    WaitUntil([&] { return (now = Sql(db, query)) == expected; }, limit);
    return now;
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
// together. Its environment is the
// test's, without settings of the program's own (LEXMORA_*) and with the
// given entries in place of the test's.
class Program {
public:
    explicit Program(const std::vector<std::string>& environment, std::string program = {}) {
        const auto given = [&](const std::string& entry) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            return std::any_of(environment.begin(), environment.end(),
                               [&](const std::string& e) { return e.rfind(name, 0) == 0; });
        };
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("LEXMORA_", 0) != 0 && !given(*e)) env.push_back(*e);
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

// A pupil's machine: the data and XDG folders, its sound server, the
// service's port, and the program started on it online or (the service's
// address dead) offline.
class PupilsDay : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WaitUntil([] { return lexmora_test::VisibleWindowsTitled("Quorvel").empty(); }, 5s))
            << "a window left by another test";
    }

    // The machine's sound server: the test's own, or after NoSoundServer()
    // an address where none answers, as on a desktop whose server is gone.
    std::string SoundServerAddress() const {
        return soundServer ? soundServer->Address() : "unix:" + home.File("no-sound-server");
    }
    void NoSoundServer() { soundServer.reset(); }
    // Listens to what the machine's speakers play from now on.
    std::unique_ptr<testsupport::SinkRecorder> Listen() const {
        return std::make_unique<testsupport::SinkRecorder>(soundServer->Address());
    }

    std::unique_ptr<Program> Start(bool online = true) {
        const std::string base = "http://127.0.0.1:" + std::to_string(port);
        std::vector<std::string> env = {
            "LEXMORA_BUILD_DIR=" + std::string(LEXMORA_BINARY_DIR),
            "LEXMORA_HOME=" + DataFolder().string(),
            "XDG_CONFIG_HOME=" + home.File("config"),
            "XDG_DATA_HOME=" + home.File("share"),
            "PULSE_SERVER=" + SoundServerAddress(),
            // This machine has no update server.
            "LEXMORA_UPDATE_URL=http://127.0.0.1:" + std::to_string(unusedPort),
        };
        if (online) {
            // scripts/run points the program at the service on this port.
            env.push_back("LEXMORA_SERVICE_PORT=" + std::to_string(port));
        } else {
            // The addresses of a service of the user's own: scripts/run
            // starts no service for them.
            env.push_back("LEXMORA_SERVICE_URL=" + base);
            env.push_back("LEXMORA_FILE_URL=" + base + "/files");
            env.push_back("LEXMORA_MAKER_URL=" + base);
            env.push_back("LEXMORA_PRODUCT_URL=" + base);
            env.push_back("LEXMORA_MEDIA_URL=" + base + "/files/media");
        }
        auto program = std::make_unique<Program>(env);
        EXPECT_TRUE(program->Started());
        return program;
    }

    fs::path DataFolder() const { return fs::path(home.File("data")); }
    fs::path UserFolder(const std::string& user = "pupil") const { return DataFolder() / "User" / user; }

    // A click into the login page's field, its text replaced by the typed one.
    static void TypeInto(platform::Point field, const std::string& text) {
        ASSERT_TRUE(lexmora_test::ClickAt(field.x, field.y));
        ASSERT_TRUE(WaitUntil([&] { return FieldFocused(field); }, 10s)) << "the field has the keyboard";
        ASSERT_TRUE(lexmora_test::Xdotool({"key", "--clearmodifiers", "ctrl+a", "BackSpace"}));
        ASSERT_TRUE(Type(text));
    }

    // The login page through clicks into its fields: the sample account
    // typed (the name only when the field is empty), Enter; the main window
    // once it is drawn.
    platform::Rect SignIn(bool typeName = true) {
        EXPECT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the login page";
        if (typeName) TypeInto(kNameField, "pupil");
        TypeInto(kPasswordField, "lexmora");
        lexmora_test::Xdotool({"mousemove", std::to_string(kRestingPlace.x), std::to_string(kRestingPlace.y)});
        Key("Return");
        return MainWindowDrawn();
    }

    // The login page from the keyboard alone, once its frame has the input
    // focus as a window manager gives it: the name, Tab, the password,
    // Enter. With a saved account the page waits in the password field and
    // only the password is typed.
    platform::Rect SignInFromKeyboard(bool typeName = true) {
        EXPECT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the login page";
        const std::optional<std::string> frame = WindowId("Quorvel", kLoginFrame.width, kLoginFrame.height);
        EXPECT_TRUE(frame && FocusWindow(*frame)) << "the login frame takes the input focus";
        const platform::Point first = typeName ? kNameField : kPasswordField;
        EXPECT_TRUE(WaitUntil([&] { return FieldFocused(first); }, 10s))
            << (typeName ? "the name field" : "the password field") << " has the keyboard";
        if (typeName) {
            Type("pupil");
            Key("Tab");
        }
        Type("lexmora");
        Key("Return");
        return MainWindowDrawn();
    }

    platform::Rect EnterAsGuest() {
        EXPECT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the login page";
        lexmora_test::PointerAt(kGuestLink.x, kGuestLink.y);
        EXPECT_TRUE(WaitForColour(kGuestLinkUnderline, kBrandPressed, 10s, 24)) << "the link under the pointer";
        lexmora_test::Xdotool({"click", "1"});
        return MainWindowDrawn();
    }

    // The main window once its parts are drawn and its pages (the page
    // column, the right panel) show their texts.
    static platform::Rect MainWindowDrawn() {
        std::optional<platform::Rect> main;
        EXPECT_TRUE(WaitUntil([&] { return (main = MainFrame()).has_value(); }, 60s)) << "the main window";
        if (!main) return {};
        const platform::Point cross{main->x + main->width - 28, main->y + 10};
        EXPECT_TRUE(WaitUntil([&] { return Near(ScreenColour(cross), 0xFFFFFFFF, 40); }, 15s)) << "its parts";
        EXPECT_TRUE(WaitUntil(
            [&] { return ShowsText(PartOf(*main, kPageColumn)) && ShowsText(PartOf(*main, kRightPanelTitle)); }, 30s))
            << "its pages";
        return *main;
    }

    // A tab of the main window, once its face shows it chosen and its page
    // shows its texts.
    static bool ChooseTab(const platform::Rect& main, platform::Point tab) {
        return ClickIn(main, tab) && WaitForColour(PointOf(main, {tab.x - 24, 30}), kBrandPressed, 10s, 12) &&
               WaitUntil([&] { return ShowsText(PartOf(main, kPageColumn)); }, 15s);
    }

    // The close part; then the review preview, shot once it is drawn and
    // closed with its OK.
    static void Close(const platform::Rect& main, const std::string& previewShot = "review_preview.png") {
        ASSERT_TRUE(ClickIn(main, {main.width - 28, 10}));
        std::optional<platform::Rect> preview;
        ASSERT_TRUE(WaitUntil([&] { return (preview = Window(".*", 375, 240)).has_value(); }, 30s))
            << "the review preview";
        EXPECT_TRUE(WaitForColour(PointOf(*preview, kPreviewOkFace), kBrand) &&
                    WaitForColour(PointOf(*preview, kPreviewTip), kPreviewTipFace))
            << "the preview drawn";
        Shot(previewShot, *preview);
        ClickIn(*preview, kPreviewOk);
    }

    // The study window once it shows its first word.
    static std::optional<platform::Rect> StudyShown() {
        std::optional<platform::Rect> study;
        if (!WaitUntil([&] { return (study = StudyWindow()).has_value(); }, 15s)) return std::nullopt;
        if (!WaitForColour(PointOf(*study, kRememberFace), kRememberGreen, 10s, 40) ||
            !WaitUntil([&] { return ShowsText(PartOf(*study, kStudyProgress)); }, 10s)) {
            return std::nullopt;
        }
        return study;
    }

    // Waits until the study window has gone on from `before` (its word and
    // counter then): the next word, the first of a further study run in the
    // same place, a box, or the window's end.
    static bool StudyGoesOn(const platform::Rect& study, const platform::Image& before) {
        const platform::Rect progress = PartOf(study, kStudyProgress);
        if (!WaitUntil([&] { return MessageBox() || !StudyWindow() || !(Screen(progress) == before); }, 15s)) {
            return false;
        }
        WaitUntilStill(progress);
        return true;
    }

    // One answer in the study window: "记住了" or "没记住", and what comes of it.
    static bool AnswerWord(const platform::Rect& study, bool remembered) {
        const platform::Image before = Screen(PartOf(study, kStudyProgress));
        return ClickIn(study, remembered ? kRemember : kForgot) && StudyGoesOn(study, before);
    }

    // The study window as the pupil goes through it: "记住了" or "没记住"
    // per word (the last choice for every further word), answering the
    // boxes that come at its end with OK. False when no study window
    // opened or it stopped going on.
    static bool Study(const std::vector<bool>& remembered, const std::string& shot = {}) {
        const std::optional<platform::Rect> study = StudyShown();
        if (!study) return false;
        if (!shot.empty()) Shot(shot);
        for (std::size_t i = 0; i < 30 && StudyWindow();) {
            if (MessageBox()) {
                Shot(shot.empty() ? "study_box.png" : shot.substr(0, shot.size() - 4) + "_box.png");
                const platform::Image before = Screen(PartOf(*study, kStudyProgress));
                if (!AnswerMessageBox() || !StudyGoesOn(*study, before)) return false;
                continue;
            }
            if (!AnswerWord(*study, remembered.empty() || remembered[std::min(i, remembered.size() - 1)])) return false;
            ++i;
        }
        return WaitUntil([] { return !StudyWindow().has_value(); }, 10s);
    }

    // A test of the words in order, once the first word is up: each typed
    // answer and Enter, which moves the counts on (a wrong one first counts
    // the mistake and needs a second Enter to go on). True once the result
    // page is drawn; it stays up.
    static bool RunTest(const std::vector<std::string>& answers, const std::vector<bool>& right,
                        const std::string& wordShot = {}) {
        std::optional<platform::Rect> test;
        if (!WaitUntil([&] { return (test = TestWindow()).has_value(); }, 15s)) return Stuck("the test window");
        const platform::Rect counts = PartOf(*test, kTestCounts);
        if (!WaitUntil([&] { return ShowsText(PartOf(*test, kTestLetterCount)); }, 15s)) {
            return Stuck("the test's first word");
        }
        if (!wordShot.empty()) Shot(wordShot);
        ClickIn(*test, kTestAnswer);
        if (!WaitForColour(PointOf(*test, kTestAnswerRing), kBrand, 10s, 40)) return Stuck("the answer box's focus");
        const auto enter = [&] {
            WaitUntilStill(counts);
            const platform::Image before = Screen(counts);
            return Key("Return") && WaitForChange(counts, before);
        };
        for (std::size_t i = 0; i < answers.size(); ++i) {
            Type(answers[i]);
            if (!enter()) return Stuck("the answer " + answers[i]);
            if (!right[i] && !enter()) return Stuck("going on after " + answers[i]);
        }
        if (!WaitForColour(PointOf(*test, kResultDone), kBrand)) return Stuck("the result page");
        WaitUntilStill(PartOf(*test, kTestResult));
        return true;
    }

    // A step that did not come: said, and the screen kept as it is.
    static bool Stuck(const std::string& what) {
        ADD_FAILURE() << "waited in vain for " << what;
        ShotNow("stuck.png", {0, 0, 1280, 1024});
        return false;
    }

    std::unique_ptr<testsupport::PulseServer> soundServer = std::make_unique<testsupport::PulseServer>();
    testsupport::TempDir home;
    int port = lexmora_test::TestService::UnusedPort();
    int unusedPort = OtherPort(port);
};

}  // namespace e2e
