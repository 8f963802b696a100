#pragma once
// About boxes and the window menu that opens them. An about box is a plain
// dialog: the program's icon, its name and version and any further lines,
// and "确定"; it runs modally over the window whose menu opened it and takes
// the keyboard when it shows, so Enter (on "确定") or Esc ends it. The
// window menu of our toplevels holds "关闭(&C)" and, after a separator, the
// about entry, whose command is kAboutCommand. UI thread only.

#include <string>
#include <vector>

#include "platform/PopupMenu.h"
#include "platform/Window.h"
#include "ui/Dialog.h"
#include "ui/DialogTemplate.h"

namespace ui {

// The about entry's command in a window menu (WM_SYSCOMMAND's wParam).
inline constexpr unsigned kAboutCommand = 0x10;
// The about box's picture of the program's icon.
inline constexpr int kAboutIconId = 128;

// Close, a separator, the about entry.
platform::PopupMenu WindowMenu(const std::string& aboutEntry);

// The icon at the left, the lines beside it, one under the other, and "确定"
// at the right (IDOK); a box of the same size whatever the lines.
DialogTemplate AboutBoxTemplate(const std::string& caption, const std::vector<std::string>& lines);

}  // namespace ui

class AboutBox : public CDialog {
public:
    AboutBox(platform::HWND parent, DialogTemplate dialogTemplate);

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;
};

// The main program's about box, opened from the frames' window menus.
class CAboutDlg final : public AboutBox {
public:
    static constexpr const char* kCaption = "关于 Lexmora";
    static constexpr const char* kMenuEntry = "关于 Lexmora(&A)...";

    explicit CAboutDlg(platform::HWND parent);

    // "Lexmora " and the program's version, then " 版".
    static std::string VersionLine();
};
