/*
 * Frames the choice page and turns its closing into the modal result. The corner and owner must be
 * set before the dialog starts, because set-up reads both. Page and quit part alike end it through
 * WM_CLOSE.
 */
#include "pages/DownLoadBook_Dlg.h"

#include "platform/MessageBox.h"
#include "platform/UiLoop.h"

CDownLoadBook_Dlg::CDownLoadBook_Dlg(platform::HWND parent) : CPageFrame(parent) {}

CDownLoadBook_Dlg::~CDownLoadBook_Dlg() {
    // Done here, while m_page and this class's overrides still exist.
    DestroyWindow();
}

void CDownLoadBook_Dlg::SetFrameRect(int x, int y, int a, int b) {
    m_x = x;
    m_y = y;
    m_a = a;
    m_b = b;
}

bool CDownLoadBook_Dlg::OnInitDialog() {
    CPageFrame::OnInitDialog();
    SetBkImage("download_bg.png");
    // The title where every frame has it (CCommonDlg's place and size).
    SetTitle(kTitle);
    DrawFrame(m_x, m_y, kWidth, kHeight);
    SetWindowText(kWindowText);
    return true;
}

void CDownLoadBook_Dlg::CreatePage() {
    m_page.SetFrameWnd(Handle());
    m_page.Create(Handle());
    m_page.SetOwnerWnd(m_hOwnerWnd);
}

void CDownLoadBook_Dlg::PlacePage(const platform::Rect& client) {
    if (!m_page.IsCreated()) return;
    const int right = client.x + client.width;
    const int bottom = client.y + client.height;
    // A client area of 802 x 502 at 0, 0 gives a page of 785 x 457 at 7, 30.
    m_page.MoveWindow(client.x + 7, 30, right - 10 - (client.x + 7), bottom - 15 - 30);
    m_page.ShowWindow(true);
}

void CDownLoadBook_Dlg::OnQuitPart() {
    if (m_page.CancelDownloads()) platform::SendMessage(Handle(), platform::WM_CLOSE, 0);
}

platform::LRESULT CDownLoadBook_Dlg::OnMessage(unsigned msg, const platform::Param& wParam,
                                               const platform::Param& lParam) {
    if (msg == platform::WM_CLOSE) {
        // SelectBook sends 1 after a download and 0 for a textbook already present; the quit part
        // also sends 0.
        EndDialog(wParam.Int() == 1 ? platform::IDOK : platform::IDCANCEL);
        return 0;
    }
    return CPageFrame::OnMessage(msg, wParam, lParam);
}
