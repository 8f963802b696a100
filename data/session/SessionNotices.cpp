/*
 * Turns each event of the background work into one window message, sent where the caller waits
 * until the window has handled it and posted where the caller goes on at once.
 */
#include "data/session/SessionNotices.h"

#include "platform/UiLoop.h"

// The ids first: a worker that sees the new window sends with them.
void SessionNotices::SetLoginPage(platform::HWND window, const LoginMessages& messages) {
    m_loginStartsMsg = messages.starts;
    m_statusMsg = messages.status;
    m_noUserMsg = messages.noUser;
    m_loginDoneMsg = messages.done;
    m_hNotifyWnd = window;
}

void SessionNotices::SetProgressWnd(platform::HWND window, const DownloadMessages& messages) {
    m_progressMsg = messages.progress;
    m_downloadFailedMsg = messages.failed;
    // Stored last with the default sequentially consistent order, so a thread that loads this
    // handle also sees both ids above.
    m_hProgressWnd = window;
}

void SessionNotices::SendLoginStarts(platform::HWND window) const {
    platform::SendMessage(window, m_loginStartsMsg);
}

void SessionNotices::SendNoUser(platform::HWND window) const {
    platform::SendMessage(window, m_noUserMsg);
}

void SessionNotices::SendStatus(platform::HWND window, const std::string& text) const {
    if (window) platform::SendMessage(window, m_statusMsg, platform::Param(text));
}

void SessionNotices::PostLoginDone(platform::HWND window) const {
    platform::PostMessage(window, m_loginDoneMsg);
}

void SessionNotices::PostProgress(const std::string& text, std::int64_t percent) const {
    // The handle is loaded once, so the test and the post use the same window even when
    // SetProgressWnd replaces it in between.
    if (const platform::HWND window = m_hProgressWnd) {
        platform::PostMessage(window, m_progressMsg, platform::Param(text), platform::Param(percent));
    }
}

void SessionNotices::PostDownloadFailed() const {
    platform::PostMessage(m_hProgressWnd, m_downloadFailedMsg);
}
