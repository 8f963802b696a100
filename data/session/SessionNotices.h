#pragma once
// The windows that hear the session's background work and the message ids
// they hear it by (SessionMessages.h): the login page hears the login's
// progress, the textbook choice a download's. Each window comes with its
// ids; the ids are taken first, so a worker that sees the new window sends
// with them.
//
// Any thread: workers read the windows and ids while the window thread may
// hand them in again, so each is an atomic of its own.

#include <atomic>
#include <cstdint>
#include <string>

#include "data/session/SessionMessages.h"
#include "platform/Window.h"

class SessionNotices {
public:
    SessionNotices() = default;
    SessionNotices(const SessionNotices&) = delete;  // the session's parts hold on to it
    SessionNotices& operator=(const SessionNotices&) = delete;

    // ---- The login page ----

    void SetLoginPage(platform::HWND window, const LoginMessages& messages);
    platform::HWND LoginPage() const { return m_hNotifyWnd; }
    // The login starts (sent).
    void SendLoginStarts(platform::HWND window) const;
    // The service named no user (sent).
    void SendNoUser(platform::HWND window) const;
    // A status text of the background work; returns once the window has
    // handled it. No window, no text.
    void SendStatus(platform::HWND window, const std::string& text) const;
    // The login work has ended (posted).
    void PostLoginDone(platform::HWND window) const;

    // ---- The textbook choice ----

    void SetProgressWnd(platform::HWND window, const DownloadMessages& messages);
    platform::HWND ProgressWnd() const { return m_hProgressWnd; }
    // A download's progress, to the textbook choice if there is one.
    void PostProgress(const std::string& text, std::int64_t percent) const;
    // No textbook came, or the service does not know the guest.
    void PostDownloadFailed() const;

private:
    std::atomic<platform::HWND> m_hNotifyWnd{0};
    std::atomic<platform::HWND> m_hProgressWnd{0};
    std::atomic<unsigned> m_loginStartsMsg{0};
    std::atomic<unsigned> m_statusMsg{0};
    std::atomic<unsigned> m_noUserMsg{0};
    std::atomic<unsigned> m_loginDoneMsg{0};
    std::atomic<unsigned> m_progressMsg{0};
    std::atomic<unsigned> m_downloadFailedMsg{0};
};
