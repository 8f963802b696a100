// A program that signs in and runs the login work until it is told it is
// done, for the test that kills a process in the middle of the login work.
// Arguments: data folder, service base address, file-server address, user,
// password. Exit 0 once the login work has ended, 1 when it failed.

#include <cstdlib>
#include <string>

#include "data/common/Settings.h"
#include "data/session/User.h"
#include "platform/UiLoop.h"
#include "platform/Window.h"

namespace {

// The ids the helper's window hears the login by; only the end matters to it.
constexpr unsigned kLoginDone = platform::WM_USER + 0x704;
constexpr LoginMessages kMessages{platform::WM_USER + 0x701, platform::WM_USER + 0x702, platform::WM_USER + 0x703,
                                  kLoginDone};

class DoneWindow : public platform::MessageWindow {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        if (msg == kLoginDone) done = true;
        return 0;
    }
    bool done = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) return 2;
    ::setenv("LEXMORA_HOME", argv[1], 1);
    Settings::Override(Setting::ServiceUrl, argv[2]);
    Settings::Override(Setting::FileServerUrl, argv[3]);
    platform::ScopedUiLoop loop;
    DoneWindow window;
    CUser* session = CUser::GetInstance();
    session->SetNotifyWindow(window.Handle(), kMessages);
    if (session->Login(argv[4], argv[5]).user.empty()) return 1;
    loop->RunUntil([&] { return window.done; });
    CUser::DestroyInstance();
    return 0;
}
