// The updater program: takes no arguments, shows the update dialog on the
// desktop's display and ends when it closes. SIGINT and SIGTERM close the
// dialog the way its close box does, so an installation under way still
// finishes first.

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "data/app/PathConfig.h"
#include "platform/StopSignals.h"
#include "platform/UiLoop.h"
#include "platform/gtk/GtkDisplay.h"
#include "updater/MainProgram.h"
#include "updater/ReadyNotice.h"
#include "updater/UpdaterDlg.h"
#include "updater/UpdaterWindow.h"

namespace {

// The main program has no handler for the update notice, and our windows
// take no messages from another process: finding it is all there is to do.
void NoteRunningMainProgram() {
    if (const auto pid = updater::FindMainProgramProcess(updater::UpdateFolders::ForThisProgram().program)) {
        std::printf("updater: %s is running (process %d)\n", updater::kMainProgramName, static_cast<int>(*pid));
        std::fflush(stdout);
    }
}

}  // namespace

int main() {
    updater::ReadyNotice ready = updater::ReadyNotice::FromEnvironment();
    platform::StopSignalPipe stopSignals;
    // The main thread is the UI thread. Starting the display installs a loop
    // of its own in place of this one, so the loop is never kept by
    // reference: the one to end is whichever runs at the end.
    platform::UiLoop::Current();
    if (!platform::gtk::StartGtkDisplay()) {
        std::fprintf(stderr, "updater: no display can be opened (is DISPLAY or WAYLAND_DISPLAY set?)\n");
        return 1;
    }

    std::error_code ignored;
    std::filesystem::create_directories(CPathConfig::GetInstance().GetAppDataDir(), ignored);
    // Downloads used to wait beside the keys; they belong to the cache folder now.
    std::filesystem::remove_all(CPathConfig::GetInstance().GetAppDataDir() + "update", ignored);

    updater::UpdaterWindow window;
    window.Create();
    updater::CUpdaterDlg dialog(window, updater::UpdaterConfig::ForThisProgram(), NoteRunningMainProgram);
    window.SetLogic(dialog.Handle());
    window.ShowWindow(true);
    window.BringToFront();
    ready.Send();

    const platform::HWND handle = dialog.Handle();
    std::thread signalWaiter([&stopSignals, handle] {
        if (stopSignals.Wait() != 0) platform::PostMessage(handle, platform::WM_CLOSE, updater::kCloseBySystem);
    });
    dialog.DoModal();
    window.DestroyWindow();
    stopSignals.Wake();
    signalWaiter.join();
    platform::UiLoop::Current().Shutdown();
    return 0;
}
