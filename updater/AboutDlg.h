#pragma once
// The updater's about box: its icon, name and version and an OK button,
// opened modally from the update window's window menu. UI thread only.

#include "platform/Window.h"
#include "ui/AboutDlg.h"
#include "ui/DialogTemplate.h"

namespace updater {

inline constexpr const char* kAboutCaption = "关于 Updater";
inline constexpr const char* kAboutVersionText = "Updater 1.0 版";
inline constexpr const char* kAboutSecondLine = "Quorvel 的自动更新程序";

DialogTemplate AboutDialogTemplate();

class CAboutDlg final : public AboutBox {
public:
    explicit CAboutDlg(platform::HWND parent);
};

}  // namespace updater
