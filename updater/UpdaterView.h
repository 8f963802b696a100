#pragma once
// What the update dialog's logic (CUpdaterDlg) asks of its window: texts,
// enabled state and the progress bar of the dialog's controls, by control
// id, and the title. The window tells the logic of a click on the update
// button with WM_COMMAND (wParam = the button's id) or a call of
// CUpdaterDlg::OnButtonUpdate, and of its close box with WM_CLOSE.
// Every call comes on the UI thread.

#include <string>

namespace updater {

// Controls of the update dialog.
inline constexpr int kIdUpdateButton = 1001;
inline constexpr int kIdProgressBar = 1002;
inline constexpr int kIdStatus = 1004;
inline constexpr int kIdPercent = 1005;
inline constexpr int kIdFile = 1006;
inline constexpr int kIdTime = 1007;
inline constexpr int kIdSize = 1008;
inline constexpr int kIdReceived = 1009;
inline constexpr int kIdSpeed = 1010;

inline constexpr const char* kDialogTitle = "Quorvel自动更新";

class UpdaterView {
public:
    virtual ~UpdaterView() = default;
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual void EnableControl(int id, bool enabled) = 0;
    virtual void SetProgressRange(int low, int high) = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void SetTitle(const std::string& title) = 0;
};

}  // namespace updater
