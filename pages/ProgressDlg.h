#pragma once
// CProgressDlg: the small window that shows how far a textbook download has
// come, run modally while it lasts: a bar, the percent as text and a
// "取消" button. It ends with IDOK when the download says it is finished
// (WM_BOOK_DOWNLOAD_PROGRESS with 101) and with IDCANCEL on the button or
// when the download failed (WM_BOOK_DOWNLOAD_FAILED). The textbook-choice
// page forwards both messages to it. UI thread only.

#include <cstdint>

#include "ui/Dialog.h"

class CProgressDlg : public CDialog {
public:
    static constexpr int IDC_PROGRESS = 1013;
    static constexpr int IDC_PERCENT = 1014;
    static constexpr int IDC_STOP = 1010;
    static constexpr const char* kCaption = "正在下载教材...";

    explicit CProgressDlg(platform::HWND parent = 0);

    // The plain dialog: 243 x 73 dialog units.
    static DialogTemplate Template();

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

private:
    void ShowPercent(std::int64_t percent);
};
