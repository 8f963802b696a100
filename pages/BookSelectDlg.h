#pragma once
// CBookSelectDlg: the page of the textbook choice: the service's textbook
// list ("/rebook/?id=<user id>"), which calls window.external.studybook
// with the chosen textbook's code. A textbook already on the computer is
// selected at once; any other is downloaded by the session while a
// progress window runs modally over the page, then registered with the
// service as the user's current textbook and selected. Selecting tells the
// owner (the main window) with WM_BOOKDOWNLOADED and closes the frame.
// While downloads it started are not finished, closing asks whether to
// stop them; Esc on the page closes it the same way. A list that does not
// load is replaced, once, by the local "DownloadBookError.htm". UI thread only.

#include <optional>
#include <string>
#include <vector>

#include "pages/ProgressDlg.h"
#include "platform/Param.h"
#include "platform/Window.h"
#include "ui/DHtmlDialog.h"

class CBookSelectDlg : public CDHtmlDialog {
public:
    static constexpr const char* kErrorPage = "DownloadBookError.htm";
    static constexpr const char* kBadCode = "这本教材的编码无法识别，请换一本教材试试。";
    static constexpr const char* kDownloadFailed = "教材没有下载成功，请稍后再试一次。";

    CBookSelectDlg();
    ~CBookSelectDlg() override;

    void SetFrameWnd(platform::HWND frame) { m_hFrameWnd = frame; }
    void SetOwnerWnd(platform::HWND owner) { m_hOwnerWnd = owner; }
    platform::HWND GetOwnerWnd() const { return m_hOwnerWnd; }

    // Asked before every selection and by the frame's quit part: true when
    // the frame may close (nothing downloads, or the pupil chose to stop).
    bool CancelDownloads();
    // The question asked then.
    static std::string StopQuestion(std::size_t pending);

    // ---- What it holds ----
    const std::vector<std::string>& PendingBooks() const { return m_pending; }
    bool IsClosing() const { return m_bClosing; }
    CProgressDlg* ProgressWindow() const { return m_pProgress; }

    bool OnInitDialog() override;
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override;

    // window.external.studybook(code).
    void studybook(std::string code);

protected:
    // Esc closes the choice as the frame's quit part does.
    bool PreTranslateMessage(unsigned msg, unsigned key) override;

private:
    struct HeldMessage {
        unsigned msg = 0;
        platform::Param wParam;
        platform::Param lParam;
    };

    // The choice and its download (BookSelectDlg_Download.cpp).
    void StudyBook(const std::string& code);
    bool IsOnComputer(const std::string& code);
    void SelectBook(const std::string& code, int closeValue);
    void PostUserBook(const std::string& code);
    void OnDownloadProgress(const platform::Param& wParam, const platform::Param& lParam);
    void OnDownloadFailed();
    void Hold(unsigned msg, const platform::Param& wParam, const platform::Param& lParam);
    // The service is told on a worker of the session: its reply changes nothing here.
    static void PostInBackground(const std::string& path, const std::string& body);

    std::vector<std::string> m_pending;  // codes whose download this page started and that did not finish
    platform::HWND m_hFrameWnd = 0;
    platform::HWND m_hOwnerWnd = 0;
    CProgressDlg* m_pProgress = nullptr;  // the running download's window, while it runs
    bool m_bClosing = false;              // the pupil chose to stop the downloads
    bool m_bSuspend = false;              // the stop question is on the screen
    bool m_bFailed = false;               // the running download said it brought no textbook
    // What came while the question was up, for when the downloads go on:
    // the end of a download (101 or a failure) before any percent.
    std::optional<HeldMessage> m_held;
};
