// CBookSelectDlg: set-up, messages and the stop question.

#include "pages/BookSelectDlg.h"

#include <cstdio>

#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "data/session/User.h"
#include "pages/BookChoiceRequests.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "ui/CommonDlg.h"
#include "ui/FrameMessages.h"

// Runs the textbook choice page and passes download messages on to the progress window, which
// StudyBook keeps in m_pProgress while it is modal. m_pending lists the unfinished downloads and
// decides whether CancelDownloads has to ask. While its question is up, m_bSuspend makes the
// message handlers park their news in m_held; afterwards it is replayed or dropped, depending on
// the answer.
CBookSelectDlg::CBookSelectDlg() {
    AddExternalMethod("studybook", &CBookSelectDlg::studybook);
    SetErrorPage(kErrorPage);
}

CBookSelectDlg::~CBookSelectDlg() {
    DestroyWindow();
}

bool CBookSelectDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    CUser& session = *CUser::GetInstance();
    Navigate(pages::BookChoicePageUrl(session.Info().id));
    // Download progress comes to this page, which hands it to its progress window.
    session.SetProgressWnd(Handle(), kDownloadMessages);
    return true;
}

platform::LRESULT CBookSelectDlg::OnMessage(unsigned msg, const platform::Param& wParam,
                                            const platform::Param& lParam) {
    switch (msg) {
    case WM_BOOK_DOWNLOAD_PROGRESS: OnDownloadProgress(wParam, lParam); return 0;
    case WM_BOOK_DOWNLOAD_FAILED: OnDownloadFailed(); return 0;
    default: return CDHtmlDialog::OnMessage(msg, wParam, lParam);
    }
}

// The service's list has no Esc of its own. Posted: the close may ask the
// stop question, which is no business of the key's handling.
bool CBookSelectDlg::PreTranslateMessage(unsigned msg, unsigned key) {
    if (msg != platform::WM_KEYDOWN || key != platform::VK_ESCAPE) return false;
    if (m_hFrameWnd != 0) platform::PostMessage(m_hFrameWnd, WM_PNGBTN_DOWN, CCommonDlg::kClosePart);
    return true;
}

void CBookSelectDlg::studybook(std::string code) {
    StudyBook(code);
}

std::string CBookSelectDlg::StopQuestion(std::size_t pending) {
    char text[128];
    std::snprintf(text, sizeof text, "有%zu个教材正在下载，是否终止下载？", pending);
    return text;
}

// OK stops every download this page started: their state goes, the
// service is told, and the running progress window ends. Cancel lets them
// go on as if nothing was asked: what arrived meanwhile is handed on then.
bool CBookSelectDlg::CancelDownloads() {
    if (m_pending.empty()) return true;
    m_bSuspend = true;
    const int answer = platform::ShowMessageBox(StopQuestion(m_pending.size()), platform::kDefaultCaption,
                                                platform::MB_OKCANCEL | platform::MB_ICONQUESTION);
    bool mayClose = false;
    if (answer == platform::IDOK) {
        CUser& session = *CUser::GetInstance();
        session.StopDownload();
        for (const std::string& code : m_pending) {
            Guarded("BOOL CBookSelectDlg::CancelDownloads", "删除未下载完的教材出错",
                    [&] { session.UserBook().DeleteBook(code); });
        }
        PostInBackground(pages::kDeleteBooksPath, pages::DeleteBooksBody(session.Info().id, m_pending));
        m_bClosing = true;
        m_held.reset();
        if (m_pProgress) m_pProgress->EndDialog(platform::IDCANCEL);
        mayClose = true;
    }
    m_bSuspend = false;
    if (!mayClose && m_held) {
        const HeldMessage held = std::move(*m_held);
        m_held.reset();
        OnMessage(held.msg, held.wParam, held.lParam);
    }
    return mayClose;
}

void CBookSelectDlg::Hold(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) {
    // One slot is enough because a newer percent replaces an older one, but the first end stays.
    // After 40, 60, 101 and another 60, the slot still holds 101. A failure is recognised by its
    // message, as its lParam is just 0.
    const bool heldEnd = m_held && (m_held->msg == WM_BOOK_DOWNLOAD_FAILED || m_held->lParam.Int() == kDownloadDone);
    if (heldEnd) return;
    m_held = HeldMessage{msg, wParam, lParam};
}

void CBookSelectDlg::OnDownloadProgress(const platform::Param& wParam, const platform::Param& lParam) {
    if (m_bSuspend) {
        Hold(WM_BOOK_DOWNLOAD_PROGRESS, wParam, lParam);
        return;
    }
    if (m_pProgress) platform::SendMessage(m_pProgress->Handle(), WM_BOOK_DOWNLOAD_PROGRESS, wParam, lParam);
    // Percents below the end leave the list alone, so closing still asks during the download.
    if (lParam.Int() == kDownloadDone) m_pending.clear();
}

void CBookSelectDlg::OnDownloadFailed() {
    if (m_bSuspend) {
        Hold(WM_BOOK_DOWNLOAD_FAILED, 0, 0);
        return;
    }
    if (!m_pProgress) return;
    // Set before the window hears of the failure, because StudyBook checks the flag as soon as the
    // modal run is over and shows the failure message from it.
    m_bFailed = true;
    platform::SendMessage(m_pProgress->Handle(), WM_BOOK_DOWNLOAD_FAILED);
}

void CBookSelectDlg::PostInBackground(const std::string& path, const std::string& body) {
    const std::string url = Settings::ServiceUrl() + path;
    Guarded("void CBookSelectDlg::PostInBackground", path.c_str(), [&] {
        CUser::GetInstance()->StartWorker("post " + path, [url, body] {
            CHttpRequest http;
            std::string reply;
            // Sent once in the background: nobody waits for its answer.
            (void)http.Post(url, body, reply);
        });
    });
}
