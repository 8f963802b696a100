/*
 * Builds the About box in code: a template with two text lines and an OK button, which the
 * constructor hands to the dialog base.
 */
#include "updater/AboutDlg.h"

#include "platform/Control.h"
#include "platform/MessageBox.h"

namespace updater {

DialogTemplate AboutDialogTemplate() {
    using platform::ControlKind;
    using platform::DialogUnitsToPixels;
    // The template holds pixels. At 6 x 12 pixels per character the button's 50 x 16 units become
    // 75 x 24.
    DialogTemplate t;
    t.caption = kAboutCaption;
    const platform::Rect size = DialogUnitsToPixels({0, 0, 235, 55});
    t.width = size.width;
    t.height = size.height;
    t.controls = {
        {IDC_STATIC, ControlKind::Label, kAboutVersionText, DialogUnitsToPixels({11, 10, 150, 8})},
        {IDC_STATIC, ControlKind::Label, kAboutSecondLine, DialogUnitsToPixels({11, 25, 150, 8})},
        {static_cast<int>(platform::IDOK), ControlKind::Button, "确定", DialogUnitsToPixels({178, 7, 50, 16})},
    };
    return t;
}

CAboutDlg::CAboutDlg(platform::HWND parent) : CDialog(parent, kAboutCaption) {
    SetTemplate(AboutDialogTemplate());
}

}  // namespace updater
