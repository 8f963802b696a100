#pragma once
// CRegister_Dlg: the service's registration page inside the registration
// frame. Only the service's own pages reach the host: window.external offers
// them returnlogin(text), which asks the frame to close (WM_CLOSEPAGE).
// UI thread only.

#include <string>

#include "platform/Window.h"
#include "ui/DHtmlDialog.h"

class CRegister_Dlg : public CDHtmlDialog {
public:
    CRegister_Dlg();

    void SetFrameWindow(platform::HWND frame) { m_hFrameWnd = frame; }
    void SetCreated(bool created) { created_ = created; }
    bool IsPageCreated() const { return created_; }

    // The service's page: its base address + "/register/".
    static std::string RegisterUrl();

    bool OnInitDialog() override;

    // window.external: the pupil wants to go back to the login; the text is not used.
    void returnlogin(const std::string& text);

private:
    platform::HWND m_hFrameWnd = 0;
    bool created_ = false;
};
