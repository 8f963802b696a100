// CLogin_Dlg: set-up, parts and page, and ending.

#include "app/Login_Dlg.h"

#include <exception>

#include "data/common/ErrorReport.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "ui/FrameMessages.h"

CLogin_Dlg::CLogin_Dlg() : CCommonDlg(0, "Quorvel") {}

CLogin_Dlg::~CLogin_Dlg() {
    stopWork_ = true;
    updateWorker_.Join();
    guestIdWorker_.Join();
}

// Nothing here waits on the network: the check and the guest id are asked
// on workers, and the page is built as soon as the loop runs.
bool CLogin_Dlg::OnInitDialog() {
    CCommonDlg::OnInitDialog();
    ownDepth_ = platform::UiLoop::Current().Depth();
    Guarded("BOOL CLogin_Dlg::OnInitDialog()", "OnInitDialog()", [&] {
        SetWindowText("Quorvel");
        // The registry's compatibility value has no counterpart here.
        StartUpdateCheck();
        if (ending_) return;  // the updater finishes a cut-off installation
        SetBkImage("bg2.png");
        DrawFrame(0, 0, kWidth, kHeight);
        platform::PostMessage(Handle(), WM_INITFACE);
    });
    if (!ending_) StartGuestId();
    return true;
}

void CLogin_Dlg::OnInitFace() {
    Guarded("LRESULT CLogin_Dlg::OnInitFace", "OnInitFace", [&] {
        loginPage_.SetPageName(pageName_);
        loginPage_.SetFrameWindow(Handle());
        loginPage_.SetCreated(loginPage_.Create(Handle()));
        const std::string img = GetImageFolder();
        minimizePart_.SetImageSet(img + "login_min");
        minimizePart_.SetIndex(kMinimizePart);
        closePart_.SetImageSet(img + "login_quit");
        closePart_.SetIndex(kClosePart);
        minimizePart_.Create(Handle());
        closePart_.Create(Handle());
        LayoutParts();
    });
}

// Parts and page sit inside the frame, so they move with it by themselves;
// they are placed once, in the frame's own coordinates.
void CLogin_Dlg::LayoutParts() {
    const int w = GetClientRect().width;
    // A part takes the size of its image; the page that of its rectangle.
    auto place = [](CDialog& window, int x, int y, int width, int height) {
        if (!window.IsCreated()) return;
        window.MoveWindow(x, y, width, height);
        window.ShowWindow(true);
    };
    const platform::Rect minimize = minimizePart_.GetWindowRect();
    const platform::Rect close = closePart_.GetWindowRect();
    place(minimizePart_, w - 75, 0, minimize.width, minimize.height);
    place(closePart_, w - 50, 0, close.width, close.height);
    place(loginPage_, kPageRect.x, kPageRect.y, kPageRect.width, kPageRect.height);
}

void CLogin_Dlg::OnButtonDown(int index) {
    minimizePart_.Reset();
    closePart_.Reset();
    if (index == kMinimizePart) {
        minimizedByPart_ = true;
        MinimizeWindow();
    } else if (index == kClosePart) {
        platform::SendMessage(Handle(), platform::WM_CLOSE);
    }
}

void CLogin_Dlg::OnCancel() {
    if (ending_) return;
    StopStartUpWork();
    // The user's data must be back in its folder before the program ends.
    loginPage_.CancelLoginAndWait();
    EndDialog(platform::IDCANCEL);
}

void CLogin_Dlg::EndFrame(std::int64_t result) {
    StopStartUpWork();
    EndDialog(result);
}

void CLogin_Dlg::OnDestroy() {
    StopStartUpWork();
    CCommonDlg::OnDestroy();
}

platform::LRESULT CLogin_Dlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case WM_INITFACE: OnInitFace(); return 0;
    case WM_PNGBTN_DOWN: OnButtonDown(static_cast<int>(wParam.Int())); return 0;
    case WM_CLOSELOGIN: EndFrame(platform::IDOK); return 0;
    case kUpdateCheckedMessage: OnUpdateChecked(static_cast<UpdateList>(wParam.Int())); return 0;
    case kGuestIdMessage: OnGuestId(wParam.Text()); return 0;
    case platform::WM_TIMER:
        if (wParam.Int() != kAutoLoginWaitTimer && wParam.Int() != kOfferRetryTimer) break;
        OnTimer(static_cast<unsigned>(wParam.Int()));
        return 0;
    case platform::WM_SIZE:
        if (wParam.Int() == platform::SIZE_MINIMIZED) minimizedByPart_ = true;
        return 0;
    case platform::WM_ACTIVATEAPP:
        if (wParam.Int() != 0) ComeBackOnActivation(minimizedByPart_);
        return 0;
    default: break;
    }
    return CCommonDlg::OnMessage(msg, wParam, lParam);
}
