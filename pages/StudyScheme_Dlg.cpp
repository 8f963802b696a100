#include "pages/StudyScheme_Dlg.h"

#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "ui/FrameMessages.h"

CStudyScheme_Dlg::CStudyScheme_Dlg(platform::HWND parent) : CCommonDlg(parent) {}

CStudyScheme_Dlg::~CStudyScheme_Dlg() {
    DestroyWindow();
}

void CStudyScheme_Dlg::SetPlanRect(int a, int b, int c, int d) {
    m_x = a + 50;
    m_y = b + 130;
    m_c = c;
    m_d = d;
}

bool CStudyScheme_Dlg::OnInitDialog() {
    CCommonDlg::OnInitDialog();
    SetShowInTaskbar(false);
    m_strImageDir = GetImageFolder();
    // The title where every frame has it (CCommonDlg's place and size).
    SetTitle(m_strTitle);
    SetBkImage(kBackground);
    DrawFrame(m_x + 25, m_y, kWidth, kHeight);
    platform::PostMessage(Handle(), WM_INITFACE);
    return true;
}

void CStudyScheme_Dlg::OnInitFace() {
    m_page.SetFrameWnd(Handle());
    m_page.Create(Handle());
    m_btnQuit.SetImageSet(m_strImageDir + "quit");
    m_btnQuit.SetIndex(kClosePart);
    m_btnQuit.Create(Handle());
    Layout();
}

void CStudyScheme_Dlg::Layout() {
    const platform::Rect client = GetClientRect();
    const int right = client.x + client.width;
    const int bottom = client.y + client.height;
    if (m_btnQuit.IsCreated()) {
        m_btnQuit.MoveWindow(right - 50, 0, 44, 19);
        m_btnQuit.ShowWindow(true);
    }
    if (m_page.IsCreated()) {
        m_page.MoveWindow(client.x + 7, 30, client.width - 14, bottom - 7 - 30);
        m_page.ShowWindow(true);
    }
}

platform::LRESULT CStudyScheme_Dlg::OnMessage(unsigned msg, const platform::Param& wParam,
                                              const platform::Param& lParam) {
    switch (msg) {
    case WM_INITFACE:
        OnInitFace();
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
