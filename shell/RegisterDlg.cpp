/*
 * Builds the registration frame in two steps: OnInitDialog draws and places the window, then a
 * posted WM_INITFACE creates the page and the close part inside it. After that the frame only
 * reacts to messages, from the page when it is done and from the part when it is clicked.
 */
#include "shell/RegisterDlg.h"

#include <exception>

#include "data/common/ErrorReport.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "shell/WindowMessages.h"

CRegisterDlg::CRegisterDlg(platform::HWND parent) : CCommonDlg(parent, "注册") {}

bool CRegisterDlg::OnInitDialog() {
    CCommonDlg::OnInitDialog();
    SetBkImage("register_bg.png");
    SetTitle("注册");
    DrawFrame(0, 0, kWidth, kHeight);
    CenterWindow();
    // Posted, so the child windows are created only after this function has returned to the
    // message loop.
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
        // The page posts WM_CLOSEPAGE to this handle; without it, going back to the login would do
        // nothing.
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
        // Leaves a border of 5 at the sides and bottom and 28 for the title: a 667 x 581 client
        // area gives a page of 657 x 548.
        m_registerPage.MoveWindow(5, 28, client.width - 10, client.height - 33);
        m_registerPage.ShowWindow(true);
    }
}

void CRegisterDlg::OnClosePage() {
    // Without a window to notify, the frame just closes.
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
        // A clicked part ignores hover and leave until it is reset, so this comes before the click
        // is acted on.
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
