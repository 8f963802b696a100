// The program Lexmora: real windows on the desktop's display, error reports
// to the service, one copy per data folder, pronunciations on the desktop's
// sound server, then the application's start-up.
// Arguments: "false" after a switch of users (no automatic login).

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/LexmoraApp.h"
#include "app/ProgramActivation.h"
#include "app/ProgramRestart.h"
#include "app/ProgramSound.h"
#include "app/RegisterDlg.h"
#include "data/app/InstanceActivation.h"
#include "data/app/InstanceLock.h"
#include "data/app/PathConfig.h"
#include "data/net/ServiceErrorReporter.h"
#include "pages/LearningPages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "platform/gtk/GtkDisplay.h"
#include "platform/pulse/PulseSoundOutput.h"
#include "ui/SkinFolder.h"

namespace {

using namespace std::chrono_literals;

// A copy started by the one that is ending (a switch of users) waits for it.
constexpr auto kRestartWait = 10s;
// How long a second start waits for the copy that runs to show its window.
constexpr auto kActivationWait = 1s;

// The desktop's sound server (PULSE_SERVER, else the session's); null when
// not even the output's own loop can start, and then every sound fails.
std::shared_ptr<platform::SoundOutput> DesktopSound() {
    try {
        return app::WithNoServerNotice(std::make_shared<platform::pulse::PulseSoundOutput>());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Lexmora: no sound output: %s\n", error.what());
        return nullptr;
    }
}

}  // namespace

int main(int argc, char** argv) {
    theApp.SetCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    platform::UiLoop::Current();  // the main thread is the UI thread
    if (!platform::gtk::StartGtkDisplay()) {
        std::fprintf(stderr, "Lexmora: no display can be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n");
        return 1;
    }
    if (const std::string missing = ui::MissingSkinFile(ui::SkinFolder()); !missing.empty()) {
        std::fprintf(stderr, "Lexmora: the skin is incomplete: %s is missing\n", missing.c_str());
        platform::ShowMessageBox("找不到Quorvel的界面文件：" + missing + "\n请重新安装Quorvel。", "Quorvel",
                                 platform::MB_OK | platform::MB_ICONERROR);
        return 1;
    }
    SetErrorReportIdentity([] { return theApp.ReportIdentity(); });
    InstallServiceErrorReporter();

    InstanceLock lock;
    const std::string dataDir = CPathConfig::GetInstance().GetDataDir();
    const auto wait = theApp.IsRestartWithoutAutoLogin() ? kRestartWait : 0s;
    if (lock.Acquire(dataDir, wait) == InstanceLock::Result::HeldByOther) {
        // The copy that runs shows its window; the pupil is told only when it does not answer.
        if (AskRunningCopyToActivate(dataDir, kActivationWait)) return 0;
        platform::ShowMessageBox("Quorvel已经在运行，请使用已经打开的窗口。", "Quorvel",
                                 platform::MB_OK | platform::MB_ICONINFORMATION);
        return 0;
    }
    lock.AnswerActivation(app::ActivateProgramWindow);
    const platform::ScopedSoundOutput sound(DesktopSound());
    pages::SetMainWindowPages(pages::LearningPages(app::RunRegistrationOverPage));
    theApp.InitInstance();
    platform::UiLoop::Current().Shutdown();
    // After a switch of users the new copy starts only now, when this one has
    // closed its files, stopped answering and let go of the lock.
    lock.Release();
    app::LaunchRequestedRestart();
    return 0;
}
