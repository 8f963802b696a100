#include "ui/PageFrame.h"

#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "ui/FrameMessages.h"

CPageFrame::CPageFrame(platform::HWND parent, std::string title) : CCommonDlg(parent, std::move(title)) {}

bool CPageFrame::OnInitDialog() {
    CCommonDlg::OnInitDialog();
    SetShowInTaskbar(false);
    platform::PostMessage(Handle(), WM_INITFACE);
    return true;
}

void CPageFrame::OnInitFace() {
    CreatePage();
    m_btnQuit.SetImageSet(GetImageFolder() + "quit");
    m_btnQuit.SetIndex(kClosePart);
    m_btnQuit.Create(Handle());
    Layout();
}

platform::Rect CPageFrame::QuitPartPlace(const platform::Rect& client) {
    return {client.x + client.width - 50, 0, 44, 19};
}

void CPageFrame::Layout() {
    const platform::Rect client = GetClientRect();
    if (m_btnQuit.IsCreated()) {
        const platform::Rect place = QuitPartPlace(client);
        m_btnQuit.MoveWindow(place.x, place.y, place.width, place.height);
        m_btnQuit.ShowWindow(true);
    }
    PlacePage(client);
}

void CPageFrame::OnQuitPart() {
    platform::SendMessage(Handle(), platform::WM_CLOSE);
}

platform::LRESULT CPageFrame::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case WM_INITFACE: OnInitFace(); return 0;
    case WM_PNGBTN_DOWN:
        m_btnQuit.Reset();
        if (wParam.Int() == kMinimizePart) {
            MinimizeWindow();
        } else if (wParam.Int() == kClosePart) {
            OnQuitPart();
        }
        return 0;
    default: return CCommonDlg::OnMessage(msg, wParam, lParam);
    }
}
