#pragma once
// The frame that opens after the login until the main window is built: it
// greets the signed-in user, says that the main window is still to come, and
// closes with its close part (or the window manager's close), which ends the
// program. Titled "Quorvel", as the main window will be. UI thread only.

#include <string>

#include "data/common/PrivateInfo.h"
#include "shell/CommonDlg.h"
#include "shell/PngBtn.h"

class CMainWindowPlaceholder : public CCommonDlg {
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 300;

    CMainWindowPlaceholder();

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

    // The greeting line for the signed-in user.
    static std::string Greeting(const PrivateInfo& info);

private:
    void Draw();
    void OnInitFace();

    CPngBtn closePart_;
};
