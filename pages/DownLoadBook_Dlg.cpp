#include "pages/DownLoadBook_Dlg.h"

#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "ui/FrameMessages.h"

CDownLoadBook_Dlg::CDownLoadBook_Dlg(platform::HWND parent) : CCommonDlg(parent) {}

CDownLoadBook_Dlg::~CDownLoadBook_Dlg() {
    DestroyWindow();
}

void CDownLoadBook_Dlg::SetFrameRect(int x, int y, int a, int b) {
    m_x = x;
    m_y = y;
    m_a = a;
    m_b = b;
}

bool CDownLoadBook_Dlg::OnInitDialog() {
    CCommonDlg::OnInitDialog();
    SetShowInTaskbar(false);
    SetBkImage("download_bg.png");
    // The title where every frame has it (CCommonDlg's place and size).
    SetTitle(kTitle);
    DrawFrame(m_x, m_y, kWidth, kHeight);
    m_strImageDir = GetImageFolder();
    platform::PostMessage(Handle(), WM_INITFACE);
    SetWindowText(kWindowText);
    return true;
}

void CDownLoadBook_Dlg::OnInitFace() {
    m_page.SetFrameWnd(Handle());
    m_page.Create(Handle());
    m_page.SetOwnerWnd(m_hOwnerWnd);
    m_btnQuit.SetImageSet(m_strImageDir + "quit");
    m_btnQuit.SetIndex(kClosePart);
    m_btnQuit.Create(Handle());
    Layout();
}

void CDownLoadBook_Dlg::Layout() {
    const platform::Rect client = GetClientRect();
    const int right = client.x + client.width;
    const int bottom = client.y + client.height;
    if (m_btnQuit.IsCreated()) {
        m_btnQuit.MoveWindow(right - 50, 0, 44, 19);
        m_btnQuit.ShowWindow(true);
    }
    if (m_page.IsCreated()) {
        m_page.MoveWindow(client.x + 7, 30, right - 10 - (client.x + 7), bottom - 15 - 30);
        m_page.ShowWindow(true);
    }
}

platform::LRESULT CDownLoadBook_Dlg::OnMessage(unsigned msg, const platform::Param& wParam,
                                               const platform::Param& lParam) {
    switch (msg) {
    case WM_INITFACE:
        OnInitFace();
        return 0;
    case WM_PNGBTN_DOWN:
        m_btnQuit.Reset();
        if (wParam.Int() == kMinimizePart) {
            MinimizeWindow();
        } else if (wParam.Int() == kClosePart && m_page.CancelDownloads()) {
            platform::SendMessage(Handle(), platform::WM_CLOSE, 0);
        }
        return 0;
    case platform::WM_CLOSE:
        EndDialog(wParam.Int() == 1 ? platform::IDOK : platform::IDCANCEL);
        return 0;
    default:
        return CCommonDlg::OnMessage(msg, wParam, lParam);
    }
}
