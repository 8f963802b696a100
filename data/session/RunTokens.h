#pragma once
// The runs of background work going on (login runs, downloads), the cancel
// they share and the five named events that order their helpers.
//
// Who may cancel, and how. CancelAll (LoginCancel, on any thread) cancels
// every run going on: the shared flag says so, then the five events are set
// so that waiters wake, and each run ends at its next checkpoint keeping
// nothing new. A new run clears the shared flag (BeginRun), and a cancel it
// still held goes to the tokens of the runs going on, so a later run never
// clears the cancel of an earlier one. A download's token also carries a
// stop (StopDownload): its content and per-user rows are dropped.
//
// Which events order the helpers. The helpers of a run run one after another
// on the run's own thread, and each still sets its named event when it ends:
// "unfamiliarwords" after the account's words, "downloaduserbook" after a
// textbook state, "downloadbook" after the content, "downloadbookterminate"
// after each textbook; "downloadfile" is set by a cancel only.
//
// Any thread; the token list's lock is a leaf lock.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Event.h"

// The five process-wide manual-reset events that order the session's workers.
enum class SessionEvent {
    DownloadBook,           // "downloadbook": the content worker has ended
    DownloadUserBook,       // "downloaduserbook": the textbook-state reader has ended
    DownloadBookTerminate,  // "downloadbookterminate": one textbook of a download or the login is done
    UnfamiliarWords,        // "unfamiliarwords": the account's unfamiliar words are stored
    DownloadFile,           // "downloadfile": set by a cancel only
};
inline constexpr SessionEvent kSessionEvents[] = {
    SessionEvent::DownloadBook,    SessionEvent::DownloadUserBook, SessionEvent::DownloadBookTerminate,
    SessionEvent::UnfamiliarWords, SessionEvent::DownloadFile,
};

// What a run of background work (a login, a download) can be told. Each run
// has its own, so a later run never clears the cancel of an earlier one.
struct SessionRunToken {
    std::atomic<bool> cancelled{false};  // a cancel: end at the next checkpoint, keep nothing new
    std::atomic<bool> stopped{false};    // a stopped download: drop its content and per-user rows
};

// The name of the event, as the process knows it ("downloadbook", ...).
const char* SessionEventName(SessionEvent event);
// The process-wide event of that name; events outlive every session.
platform::ManualResetEvent& SessionEventOf(SessionEvent event);

class RunTokens {
public:
    RunTokens() = default;
    RunTokens(const RunTokens&) = delete;  // the runs going on hold on to it
    RunTokens& operator=(const RunTokens&) = delete;

    // Sets the shared cancel flag, then the five events in their order, so
    // that a waiting worker wakes and sees the flag at its next checkpoint.
    void CancelAll();
    bool IsCancelled() const { return m_bCancel != 0; }
    // Whether the run of that token is to end: its own cancel or the shared one.
    bool IsCancelled(const SessionRunToken& token) const { return token.cancelled || m_bCancel; }

    // Clears the shared cancel flag for a new run; a cancel it still held
    // goes to the runs that are going on.
    void BeginRun();
    // The token of a new run, listed until the run lets it go.
    std::shared_ptr<SessionRunToken> NewToken();
    // fn(token) for every run going on.
    void ForEachToken(const std::function<void(SessionRunToken&)>& fn);

private:
    std::atomic<int> m_bCancel{0};
    std::mutex m_tokensMutex;  // guards m_tokens
    std::vector<std::weak_ptr<SessionRunToken>> m_tokens;
};
