#pragma once
// CRegisterDlg: the registration frame, 667 x 581, drawn from
// "register_bg.png" with the title "注册" and a close part, hosting the
// service's registration page (CRegister_Dlg). When the page goes back to
// the login the frame closes, and when a window asked for it (the main
// window), that window is told to switch users. That window is told as well
// when the frame opens and when it goes (WM_DISABLE_ / WM_ENABLE_MAIN_CONTROLS),
// so that it stays open under the frame. No taskbar button; it stays above
// the window it belongs to. UI thread only.

#include "app/Register_Dlg.h"
#include "ui/PageFrame.h"

class CRegisterDlg : public CPageFrame {
public:
    static constexpr int kWidth = 667;
    static constexpr int kHeight = 581;

    explicit CRegisterDlg(platform::HWND parent = 0);
    // Here, not in the base: the window it was opened over hears that it went.
    ~CRegisterDlg() override { DestroyWindow(); }

    // 1: placed 100 pixels right of and 30 above the centred place.
    void SetOffsetMode(int mode) { m_bOffsetMode = mode; }
    // Told with WM_SWITCHUSER when the page goes back to the login, and
    // while the frame is open that its controls are to be inactive.
    void SetNotifyWindow(platform::HWND window) { m_hNotifyWnd = window; }

    CRegister_Dlg& Page() { return m_registerPage; }

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

protected:
    void OnDestroy() override;

private:
    // A failure is reported and leaves the frame as far as it got.
    void OnInitFace() override;
    void CreatePage() override;
    void PlacePage(const platform::Rect& client) override;
    // The quit part takes the size of its image.
    platform::Rect QuitPartPlace(const platform::Rect& client) override;
    void OnClosePage();

    int m_bOffsetMode = 0;
    platform::HWND m_hNotifyWnd = 0;
    bool announced_ = false;  // WM_DISABLE_MAIN_CONTROLS went out
    CRegister_Dlg m_registerPage;
};

namespace app {

// The registration as the textbook page opens it: over the page, so that it
// belongs to the main window the page sits in, offset (mode 1) and told of
// the main window; returns when it closes. The learning pages get it from
// the program, which they cannot include.
void RunRegistrationOverPage(platform::HWND page, platform::HWND mainWindow);

}  // namespace app
