// The program started a second time while it runs, as a pupil does who
// cannot find the window they minimised: the second start shows the first
// copy's window again and ends by itself, without a message.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/common/TempDir.h"
#include "tests/common/UnusedPort.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/gtk/x_windows.h"
#include "ui/CommonDlg.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using lexmora_test::VisibleWindowOfSize;
using lexmora_test::VisibleWindowsTitled;

constexpr platform::Rect kLoginFrame{0, 0, 382, 290};
constexpr platform::Point kMinimizePart{324, 8};
constexpr platform::Point kClosePart{349, 8};
constexpr platform::Point kLoginButton{110, 204};
constexpr std::uint32_t kBrand = 0xFF2F6FDE;

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    return lexmora_test::WaitOnClock(done, limit);
}

// The program as it ships, in a process group of its own, with the data
// and settings folders of the test; every address points at a port where
// nothing answers.
class ProgramCopy {
public:
    ProgramCopy(const testsupport::TempDir& home, int deadPort) {
        const std::string dead = "http://127.0.0.1:" + std::to_string(deadPort);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("LEXMORA_", 0) != 0) env.push_back(*e);
        }
        for (const char* name :
             {"LEXMORA_SERVICE_URL", "LEXMORA_MAKER_URL", "LEXMORA_PRODUCT_URL", "LEXMORA_UPDATE_URL"}) {
            env.push_back(std::string(name) + "=" + dead);
        }
        env.push_back("LEXMORA_FILE_URL=" + dead + "/files");
        env.push_back("LEXMORA_HOME=" + home.File("data"));
        env.push_back("XDG_CONFIG_HOME=" + home.File("config"));
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = std::string(LEXMORA_BINARY_DIR) + "/Lexmora";
        char* argv[] = {program.data(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        if (posix_spawn(&pid_, argv[0], nullptr, &attributes, argv, envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attributes);
    }
    // Ends what still runs of the copy (the web engine's processes too).
    ~ProgramCopy() {
        if (pid_ <= 0) return;
        if (!ended_) {
            ::kill(-pid_, SIGTERM);
            if (!Ended(5s)) ::kill(-pid_, SIGKILL);
            if (!ended_) ::waitpid(pid_, &status_, 0);
        }
        WaitUntil([&] { return ::kill(-pid_, 0) != 0; }, 5s);
    }
    ProgramCopy(const ProgramCopy&) = delete;
    ProgramCopy& operator=(const ProgramCopy&) = delete;

    bool Started() const { return pid_ > 0; }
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

std::optional<platform::Rect> LoginFrame() {
    return VisibleWindowOfSize("Quorvel", kLoginFrame.width, kLoginFrame.height);
}

// The login frame shows its page: the login button is drawn in the brand colour.
bool LoginPageShown() {
    if (!LoginFrame()) return false;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("lexmora-second-start-" + std::to_string(::getpid()) + ".png"))
                                 .string();
    if (!platform::gtk::SaveScreenArea({kLoginButton.x, kLoginButton.y, 1, 1}, path)) return false;
    const std::uint32_t pixel = platform::Image::LoadPng(path).PixelAt(0, 0);
    std::filesystem::remove(path);
    auto near = [](std::uint32_t a, std::uint32_t b) { return std::abs(int(a & 0xFF) - int(b & 0xFF)) <= 24; };
    return near(pixel, kBrand) && near(pixel >> 8, kBrand >> 8) && near(pixel >> 16, kBrand >> 16);
}

TEST(SecondStart, ShowsTheMinimisedLoginFrameOfTheCopyThatRunsAndEnds) {
    testsupport::TempDir home("lexmora-second-start");
    const int deadPort = lexmora_test::UnusedLoopbackPort();
    ASSERT_TRUE(VisibleWindowsTitled("Quorvel").empty()) << "a window left by another test";
    ProgramCopy first(home, deadPort);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the login frame with its page";

    // The pupil minimises it with its part; the window manager (there is
    // none on this display) would take it off the screen, as the test does.
    ASSERT_TRUE(lexmora_test::ClickAt(kMinimizePart.x, kMinimizePart.y));
    ASSERT_TRUE(lexmora_test::Xdotool({"search", "--onlyvisible", "--name", "^Quorvel$", "windowunmap", "%@"}));
    ASSERT_TRUE(WaitUntil([] { return !LoginFrame().has_value(); }, 5s)) << "minimised";

    ProgramCopy second(home, deadPort);
    ASSERT_TRUE(second.Started());
    ASSERT_TRUE(second.Ended(20s)) << "the second start ended by itself";
    EXPECT_EQ(second.ExitStatus(), 0);
    ASSERT_TRUE(WaitUntil(LoginPageShown, 10s)) << "the first copy's frame is back with its page";
    EXPECT_EQ(VisibleWindowsTitled("Quorvel").size(), 1u) << "no message box beside it";
    ASSERT_TRUE(
        platform::gtk::SaveScreenArea(kLoginFrame, (lexmora_test::ArtifactFolder() / "second-start.png").string()));

    ASSERT_TRUE(lexmora_test::ClickAt(kClosePart.x, kClosePart.y));
    EXPECT_TRUE(first.Ended(15s)) << "the first copy goes on as before and closes";
}

// What a window manager's minimise looks like to a frame: the display takes
// it off the screen, the frame records it and hears WM_SIZE, and a restore
// puts it back.
class MinimisedFrame : public CCommonDlg {
public:
    MinimisedFrame() : CCommonDlg(0, "MinimisedFrame") {}
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("bg2.png");
        DrawFrame(200, 200, 382, 290);
        return true;
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == platform::WM_SIZE) sizes.push_back(w.Int());
        return CCommonDlg::OnMessage(msg, w, l);
    }
    std::vector<std::int64_t> sizes;
};

TEST(SecondStart, AFrameMinimisedByTheDesktopKnowsItAndComesBack) {
    MinimisedFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.ShowWindow(true);
    ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
    const std::string id = std::to_string(platform::gtk::XWindowOf(frame));
    ASSERT_TRUE(lexmora_test::Xdotool({"windowunmap", id}));
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return frame.IsIconic(); })) << "recorded as minimised";
    EXPECT_TRUE(VisibleWindowsTitled("MinimisedFrame").empty());
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return !frame.sizes.empty(); }));
    EXPECT_EQ(frame.sizes, std::vector<std::int64_t>{platform::SIZE_MINIMIZED});

    platform::PostMessage(frame.Handle(), platform::WM_SYSCOMMAND, static_cast<std::int64_t>(platform::SC_RESTORE));
    EXPECT_TRUE(lexmora_test::WaitFor([&] { return !VisibleWindowsTitled("MinimisedFrame").empty(); }))
        << "on the screen again";
    EXPECT_FALSE(frame.IsIconic());
}

}  // namespace
