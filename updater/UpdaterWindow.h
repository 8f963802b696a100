#pragma once
// The update dialog on the display: a plain dialog with the native controls
// of the update window at their places, which shows what the dialog's logic
// (CUpdaterDlg) tells its view. A click on the update button reaches the
// logic as WM_COMMAND with the button's id; the close box and Esc as
// WM_CLOSE, so a close waits for a running installation the way the logic
// decides. A right click on the title bar opens the window menu, whose
// about entry opens the about box. Headless the window records its
// controls' state like any other. UI thread only.

#include <string>

#include "platform/PopupMenu.h"
#include "platform/Window.h"
#include "ui/AboutDlg.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"
#include "updater/UpdaterView.h"

namespace updater {

// Caption, size and controls of the update window, converted from the
// dialog units of its layout ("宋体" 9) to pixels.
DialogTemplate UpdaterDialogTemplate();

// The about entry of the window menu and its command.
inline constexpr unsigned kAboutCommand = ui::kAboutCommand;
inline constexpr const char* kAboutEntry = "关于 Updater(&A)...";

// The window menu: close, and after a separator the about entry.
platform::PopupMenu UpdaterWindowMenu();

class UpdaterWindow final : public CDialog, public UpdaterView {
public:
    UpdaterWindow();

    // The logic's window, which gets the button's clicks and the close.
    void SetLogic(platform::HWND logic) { logic_ = logic; }

    void SetControlText(int id, const std::string& text) override;
    void EnableControl(int id, bool enabled) override;
    void SetProgressRange(int low, int high) override;
    void SetProgressPos(int position) override;
    void SetTitle(const std::string& title) override;

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
    // The close box and Esc: the logic decides when the dialog ends.
    void OnCancel() override;
    // There is no OK button; Enter only presses the focused button.
    void OnOK() override {}

private:
    void OnSysCommand(unsigned command, const platform::Param& lParam);

    platform::HWND logic_ = 0;
};

}  // namespace updater
