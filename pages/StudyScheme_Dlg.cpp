/*
 * Frames the plan editor: it draws the background and border, then creates the page as a child and
 * fits it inside.
 */
#include "pages/StudyScheme_Dlg.h"

#include "platform/MessageBox.h"

CStudyScheme_Dlg::CStudyScheme_Dlg(platform::HWND parent) : CPageFrame(parent) {}

CStudyScheme_Dlg::~CStudyScheme_Dlg() {
    DestroyWindow();
}

void CStudyScheme_Dlg::SetPlanRect(int a, int b, int c, int d) {
    // SetPlanRect must come before OnInitDialog, which draws from these values: a = 100 gives 150,
    // and the frame starts at 175.
    m_x = a + 50;
    m_y = b + 130;
    m_c = c;
    m_d = d;
}

bool CStudyScheme_Dlg::OnInitDialog() {
    CPageFrame::OnInitDialog();
    // The title where every frame has it (CCommonDlg's place and size).
    SetTitle(m_strTitle);
    SetBkImage(kBackground);
    DrawFrame(m_x + 25, m_y, kWidth, kHeight);
    return true;
}

void CStudyScheme_Dlg::CreatePage() {
    m_page.SetFrameWnd(Handle());
    m_page.Create(Handle());
}

void CStudyScheme_Dlg::PlacePage(const platform::Rect& client) {
    if (!m_page.IsCreated()) return;
    m_page.MoveWindow(client.x + 7, 30, client.width - 14, client.y + client.height - 7 - 30);
    m_page.ShowWindow(true);
}
