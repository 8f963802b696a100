#pragma once
// CDownLoadBook_Dlg: the skinned frame of the textbook choice, drawn from
// "download_bg.png" exactly over the main window (802 x 502) with the
// title "下载教材", a quit part and the choice page inside. It runs
// modally; it ends with IDOK after a downloaded textbook was selected and
// with IDCANCEL after one already on the computer was, or when the quit
// part closed it (which first asks to stop running downloads). No taskbar
// button. UI thread only.

#include "pages/BookSelectDlg.h"
#include "ui/PageFrame.h"

class CDownLoadBook_Dlg : public CPageFrame {
public:
    static constexpr int kWidth = 802;
    static constexpr int kHeight = 502;
    static constexpr const char* kTitle = "下载教材";
    static constexpr const char* kWindowText = "DownloagDlg";

    explicit CDownLoadBook_Dlg(platform::HWND parent = 0);
    ~CDownLoadBook_Dlg() override;

    // The main window's rectangle (left, top, right, bottom); the frame covers it.
    void SetFrameRect(int x, int y, int a, int b);
    // Told of the selected textbook.
    void SetOwnerWnd(platform::HWND owner) { m_hOwnerWnd = owner; }

    CBookSelectDlg& Page() { return m_page; }

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

private:
    void CreatePage() override;
    void PlacePage(const platform::Rect& client) override;
    // Asks first to stop running downloads.
    void OnQuitPart() override;

    int m_x = 0;
    int m_y = 0;
    int m_a = 0;
    int m_b = 0;
    platform::HWND m_hOwnerWnd = 0;
    CBookSelectDlg m_page;
};
