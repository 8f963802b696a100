#include "app/RegisterDlg.h"

#include <exception>

#include "data/common/ErrorReport.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

CRegisterDlg::CRegisterDlg(platform::HWND parent) : CPageFrame(parent, "注册") {}

void app::RunRegistrationOverPage(platform::HWND page, platform::HWND mainWindow) {
    CRegisterDlg registration(page);
    registration.SetNotifyWindow(mainWindow);
    registration.SetOffsetMode(1);
    registration.DoModal();
}

bool CRegisterDlg::OnInitDialog() {
    // A tool window of the window it opened over, as the other frames are.
    CPageFrame::OnInitDialog();
    // Over the main window the frame is as modal as a study window: the
    // main window neither closes nor takes commands until it is gone.
    if (m_hNotifyWnd) {
        platform::SendMessage(m_hNotifyWnd, WM_DISABLE_MAIN_CONTROLS);
        announced_ = true;
    }
    SetBkImage("register_bg.png");
    SetTitle("注册");
    DrawFrame(0, 0, kWidth, kHeight);
    CenterWindow();
    if (m_bOffsetMode == 1) {
        const platform::Rect rect = GetWindowRect();
        MoveWindow(rect.x + 100, rect.y - 30, rect.width, rect.height);
    }
    return true;
}

void CRegisterDlg::OnInitFace() {
    try {
        CPageFrame::OnInitFace();
    } catch (const std::exception& e) {
        ReportError("LRESULT CRegisterDlg::OnInitFace", e.what());
    }
}

void CRegisterDlg::CreatePage() {
    m_registerPage.SetCreated(m_registerPage.Create(Handle()));
    m_registerPage.SetFrameWindow(Handle());
}

platform::Rect CRegisterDlg::QuitPartPlace(const platform::Rect& client) {
    const platform::Rect size = QuitPart().GetWindowRect();
    return {client.width - 50, 0, size.width, size.height};
}

void CRegisterDlg::PlacePage(const platform::Rect& client) {
    if (!m_registerPage.IsPageCreated()) return;
    m_registerPage.MoveWindow(5, 28, client.width - 10, client.height - 33);
    m_registerPage.ShowWindow(true);
}

// Sent, not posted, and before the WM_SWITCHUSER that going back to the
// login posts: the main window must know the frame has gone when it hears it.
void CRegisterDlg::OnDestroy() {
    if (announced_) platform::SendMessage(m_hNotifyWnd, WM_ENABLE_MAIN_CONTROLS);
    announced_ = false;
    CCommonDlg::OnDestroy();
}

void CRegisterDlg::OnClosePage() {
    if (m_hNotifyWnd) platform::PostMessage(m_hNotifyWnd, WM_SWITCHUSER);
    EndDialog(platform::IDOK);
}

platform::LRESULT CRegisterDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    if (msg == WM_CLOSEPAGE) {
        OnClosePage();
        return 0;
    }
    return CPageFrame::OnMessage(msg, wParam, lParam);
}
