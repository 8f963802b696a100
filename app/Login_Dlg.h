#pragma once
// CLogin_Dlg: the program's first window, a skinned frame of 382 x 290 drawn
// from "bg2.png" with a minimise and a close part, hosting the login page
// (CLoginDlg). Before the page shows it checks the update server (and, when
// the user agrees, starts the updater and ends the program) and makes sure
// that this installation has a guest id. It ends with IDOK when the page has
// signed someone in (WM_CLOSELOGIN), else with IDCANCEL. A second start of
// the program restores it when it was minimised and brings it to the front.
//
// Closing it while the login work runs cancels that work and waits, the UI
// loop running, until the work has moved the user's data back; only then
// does it end. UI thread only.

#include <string>

#include "app/LoginDlg.h"
#include "ui/CommonDlg.h"
#include "ui/PngBtn.h"

class CLogin_Dlg : public CCommonDlg {
public:
    static constexpr int kWidth = 382;
    static constexpr int kHeight = 290;
    static constexpr platform::Rect kPageRect{6, 34, 370, 250};

    CLogin_Dlg();

    void SetPageName(std::string name) { pageName_ = std::move(name); }
    CLoginDlg& LoginPage() { return loginPage_; }
    CPngBtn& MinimizePart() { return minimizePart_; }
    CPngBtn& ClosePart() { return closePart_; }
    bool IsMinimizedByPart() const { return minimizedByPart_; }

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
    // The close part, the window manager's close: ends the frame once no login work runs.
    void OnCancel() override;

    // The update check: true when the user chose to update, the updater was
    // started and the frame is ending.
    bool CheckUpdate();
    // The guest id, into theApp.
    void InitGuestId();

private:
    void OnInitFace();
    void OnButtonDown(int index);
    void LayoutParts();

    std::string pageName_;
    CLoginDlg loginPage_;
    CPngBtn minimizePart_;
    CPngBtn closePart_;
    bool minimizedByPart_ = false;
    bool ending_ = false;
};
