#include "updater/AboutDlg.h"

namespace updater {

DialogTemplate AboutDialogTemplate() {
    return ui::AboutBoxTemplate(kAboutCaption, {kAboutVersionText, kAboutSecondLine});
}

CAboutDlg::CAboutDlg(platform::HWND parent) : AboutBox(parent, AboutDialogTemplate()) {}

}  // namespace updater
