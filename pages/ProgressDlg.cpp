#include "pages/ProgressDlg.h"

#include <string>

#include "data/session/User.h"
#include "pages/WindowMessages.h"
#include "platform/Control.h"
#include "platform/MessageBox.h"

CProgressDlg::CProgressDlg(platform::HWND parent) : CDialog(parent) {
    SetTemplate(Template());
}

DialogTemplate CProgressDlg::Template() {
    using platform::ControlKind;
    using platform::DialogUnitsToPixels;
    DialogTemplate t;
    t.caption = kCaption;
    const platform::Rect size = DialogUnitsToPixels({0, 0, 243, 73});
    t.width = size.width;
    t.height = size.height;
    t.controls = {
        {IDC_STATIC, ControlKind::Label, "下载进度:", DialogUnitsToPixels({14, 12, 60, 10})},
        {IDC_PERCENT, ControlKind::Label, "0%", DialogUnitsToPixels({189, 12, 40, 10}), platform::TextAlign::Right},
        {IDC_PROGRESS, ControlKind::ProgressBar, "", DialogUnitsToPixels({14, 25, 215, 12})},
        {IDC_STOP, ControlKind::Button, "取消", DialogUnitsToPixels({96, 48, 50, 16})},
    };
    return t;
}

bool CProgressDlg::OnInitDialog() {
    if (platform::ControlWindow* bar = GetDlgItem(IDC_PROGRESS)) {
        bar->SetRange(0, 100);
        bar->SetPos(0);
    }
    SetDlgItemText(IDC_PERCENT, "0%");
    return true;
}

void CProgressDlg::ShowPercent(std::int64_t percent) {
    if (platform::ControlWindow* bar = GetDlgItem(IDC_PROGRESS)) bar->SetPos(static_cast<int>(percent));
    SetDlgItemText(IDC_PERCENT, std::to_string(percent) + "%");
}

platform::LRESULT CProgressDlg::OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    switch (msg) {
    case WM_BOOK_DOWNLOAD_PROGRESS:
        if (lParam.Int() == kDownloadDone) {
            EndDialog(platform::IDOK);
        } else {
            ShowPercent(lParam.Int());
        }
        return 0;
    case WM_BOOK_DOWNLOAD_FAILED: EndDialog(platform::IDCANCEL); return 0;
    case platform::WM_COMMAND:
        if ((wParam.Int() & 0xFFFF) == IDC_STOP) {
            EndDialog(platform::IDCANCEL);
            return 0;
        }
        break;
    default: break;
    }
    return CDialog::OnMessage(msg, wParam, lParam);
}
