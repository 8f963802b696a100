#include "data/session/RunTokens.h"

const char* SessionEventName(SessionEvent event) {
    switch (event) {
    case SessionEvent::DownloadBook: return "downloadbook";
    case SessionEvent::DownloadUserBook: return "downloaduserbook";
    case SessionEvent::DownloadBookTerminate: return "downloadbookterminate";
    case SessionEvent::UnfamiliarWords: return "unfamiliarwords";
    case SessionEvent::DownloadFile: return "downloadfile";
    }
    return "downloadfile";
}

platform::ManualResetEvent& SessionEventOf(SessionEvent event) {
    return platform::NamedEvent(SessionEventName(event));
}

void RunTokens::CancelAll() {
    m_bCancel = 1;  // before the events: a woken worker must see it
    for (const SessionEvent event : kSessionEvents) SessionEventOf(event).Set();
}

void RunTokens::BeginRun() {
    if (m_bCancel.exchange(0)) ForEachToken([](SessionRunToken& token) { token.cancelled = true; });
}

std::shared_ptr<SessionRunToken> RunTokens::NewToken() {
    auto token = std::make_shared<SessionRunToken>();
    std::lock_guard lock(m_tokensMutex);
    std::erase_if(m_tokens, [](const std::weak_ptr<SessionRunToken>& t) { return t.expired(); });
    m_tokens.push_back(token);
    return token;
}

void RunTokens::ForEachToken(const std::function<void(SessionRunToken&)>& fn) {
    std::lock_guard lock(m_tokensMutex);
    for (const auto& weak : m_tokens) {
        if (const auto token = weak.lock()) fn(*token);
    }
}
