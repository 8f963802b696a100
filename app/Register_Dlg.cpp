#include "app/Register_Dlg.h"

#include "data/common/Settings.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

CRegister_Dlg::CRegister_Dlg() : CDHtmlDialog(0, "") {
    // A page of the service, never of the skin folder, may call the host.
    SetPageAccess({"", platform::OriginOf(Settings::ServiceUrl() + "/")});
    AddExternalMethod("returnlogin", &CRegister_Dlg::returnlogin);
    AddClickHandler("ButtonOK", [this] { EndDialog(platform::IDOK); });
    AddClickHandler("ButtonCancel", [this] { EndDialog(platform::IDCANCEL); });
}

std::string CRegister_Dlg::RegisterUrl() {
    return Settings::ServiceUrl() + "/register/";
}

bool CRegister_Dlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    Navigate(RegisterUrl());
    return true;
}

void CRegister_Dlg::returnlogin(const std::string&) {
    if (m_hFrameWnd) platform::PostMessage(m_hFrameWnd, WM_CLOSEPAGE);
}
