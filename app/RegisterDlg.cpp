#include "app/RegisterDlg.h"

#include <exception>

#include "data/common/ErrorReport.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "ui/FrameMessages.h"

CRegisterDlg::CRegisterDlg(platform::HWND parent) : CCommonDlg(parent, "注册") {}

void shell::RunRegistrationOverPage(platform::HWND page, platform::HWND mainWindow) {
    CRegisterDlg registration(page);
    registration.SetNotifyWindow(mainWindow);
    registration.SetOffsetMode(1);
    registration.DoModal();
}

bool CRegisterDlg::OnInitDialog() {
    CCommonDlg::OnInitDialog();
    // A tool window of the window it opened over, as the other frames are.
    SetShowInTaskbar(false);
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
    platform::PostMessage(Handle(), WM_INITFACE);
    if (m_bOffsetMode == 1) {
        const platform::Rect rect = GetWindowRect();
        MoveWindow(rect.x + 100, rect.y - 30, rect.width, rect.height);
    }
    return true;
}

void CRegisterDlg::OnInitFace() {
    try {
        m_registerPage.SetCreated(m_registerPage.Create(Handle()));
        m_registerPage.SetFrameWindow(Handle());
        const std::string img = GetImageFolder();
        m_btnQuit.SetImageSet(img + "quit");
        m_btnQuit.SetIndex(kClosePart);
        m_btnQuit.Create(Handle());
        LayoutParts();
    } catch (const std::exception& e) {
        ReportError("LRESULT CRegisterDlg::OnInitFace", e.what());
    }
}

void CRegisterDlg::LayoutParts() {
    const platform::Rect client = GetClientRect();
    if (m_btnQuit.IsCreated()) {
        // A part takes the size of its image.
        const platform::Rect size = m_btnQuit.GetWindowRect();
        m_btnQuit.MoveWindow(client.width - 50, 0, size.width, size.height);
        m_btnQuit.ShowWindow(true);
    }
    if (m_registerPage.IsPageCreated()) {
        m_registerPage.MoveWindow(5, 28, client.width - 10, client.height - 33);
        m_registerPage.ShowWindow(true);
    }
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
    switch (msg) {
    case WM_INITFACE:
        OnInitFace();
        return 0;
    case WM_CLOSEPAGE:
        OnClosePage();
        return 0;
    case WM_PNGBTN_DOWN:
        m_btnQuit.Reset();
        if (wParam.Int() == kMinimizePart) {
            MinimizeWindow();
        } else if (wParam.Int() == kClosePart) {
            platform::SendMessage(Handle(), platform::WM_CLOSE);
        }
        return 0;
    default:
        return CCommonDlg::OnMessage(msg, wParam, lParam);
    }
}
