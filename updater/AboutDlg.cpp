#include "updater/AboutDlg.h"

namespace updater {

DialogTemplate AboutDialogTemplate() {
    return shell::AboutBoxTemplate(kAboutCaption, {kAboutVersionText, kAboutSecondLine});
}

CAboutDlg::CAboutDlg(platform::HWND parent) : CAboutBox(parent, AboutDialogTemplate()) {}

}  // namespace updater
