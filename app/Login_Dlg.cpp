// CLogin_Dlg: set-up, parts and page, and ending.

#include "app/Login_Dlg.h"

#include <exception>

#include "data/common/ErrorReport.h"
#include "pages/WindowMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "ui/FrameMessages.h"

CLogin_Dlg::CLogin_Dlg() : CCommonDlg(0, "Quorvel") {}

bool CLogin_Dlg::OnInitDialog() {
    CCommonDlg::OnInitDialog();
    RunReported("BOOL CLogin_Dlg::OnInitDialog()", "OnInitDialog()", [&] {
        SetWindowText("Quorvel");
        // The registry's compatibility value has no counterpart here.
        CheckUpdate();
        SetBkImage("bg2.png");
        DrawFrame(0, 0, kWidth, kHeight);
        platform::PostMessage(Handle(), WM_INITFACE);
    });
    InitGuestId();
    return true;
}

void CLogin_Dlg::OnInitFace() {
    RunReported("LRESULT CLogin_Dlg::OnInitFace", "OnInitFace", [&] {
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
    ending_ = true;
    // The user's data must be back in its folder before the program ends.
    loginPage_.CancelLoginAndWait();
    EndDialog(platform::IDCANCEL);
}

platform::LRESULT CLogin_Dlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case WM_INITFACE:
        OnInitFace();
        return 0;
    case WM_PNGBTN_DOWN:
        OnButtonDown(static_cast<int>(wParam.Int()));
        return 0;
    case WM_CLOSELOGIN:
        EndDialog(platform::IDOK);
        return 0;
    case platform::WM_SIZE:
        if (wParam.Int() == platform::SIZE_MINIMIZED) minimizedByPart_ = true;
        return 0;
    case platform::WM_ACTIVATEAPP:
        if (wParam.Int() != 0) ComeBackOnActivation(minimizedByPart_);
        return 0;
    default:
        return CCommonDlg::OnMessage(msg, wParam, lParam);
    }
}
