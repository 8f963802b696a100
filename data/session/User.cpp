// CUser: the session's lifetime, its named events and cancel, the saved
// accounts of the offline login, and the session's workers.

#include "data/session/Session.h"

#include <algorithm>
#include <exception>

#include "data/app/PathConfig.h"
#include "data/common/ErrorReport.h"

namespace {

std::mutex g_instanceMutex;
std::unique_ptr<CUser> g_instance;

// Compares every byte whatever the first difference, so the time taken says
// nothing about how much of a password was right.
bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

bool ClearPasswordMatches(const tagAccountInfo& account, const std::string& typed) {
    return SameSecret(account.PWD, typed);
}

}  // namespace

// ---- Lifetime ----

CUser* CUser::GetInstance() {
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance) g_instance = std::make_unique<CUser>(Key{});
    return g_instance.get();
}

void CUser::DestroyInstance() {
    std::unique_ptr<CUser> session;
    {
        std::lock_guard lock(g_instanceMutex);
        session = std::move(g_instance);
    }
    // Outside the lock: the destructor waits for workers.
}

CUser::CUser(Key) : m_passwordCheck(ClearPasswordMatches), m_pUserBook(std::make_unique<CUserBook>()) {
    // The events outlive every session; a new one starts with all of them clear.
    for (const SessionEvent event : kSessionEvents) Event(event).Reset();
}

// No worker may still use what goes next: the background work is cancelled
// and waited for, then the textbook object, then today's list.
CUser::~CUser() {
    SignalCancel();
    WaitForWorkers();
    m_pUserBook.reset();
    m_pTodayWords.reset();
    CPathConfig::GetInstance().SetUserName(std::nullopt);  // nobody is signed in without a session
}

// ---- Events and cancel ----

const char* CUser::EventName(SessionEvent event) {
    switch (event) {
    case SessionEvent::DownloadBook: return "downloadbook";
    case SessionEvent::DownloadUserBook: return "downloaduserbook";
    case SessionEvent::DownloadBookTerminate: return "downloadbookterminate";
    case SessionEvent::UnfamiliarWords: return "unfamiliarwords";
    case SessionEvent::DownloadFile: return "downloadfile";
    }
    return "downloadfile";
}

platform::ManualResetEvent& CUser::Event(SessionEvent event) {
    return platform::NamedEvent(EventName(event));
}

void CUser::SignalCancel() {
    m_bCancel = 1;  // before the events: a woken worker must see it
    for (const SessionEvent event : kSessionEvents) Event(event).Set();
}

void CUser::LoginCancel() {
    try {
        SignalCancel();
    } catch (...) {
        ReportCaught("void CUser::LoginCancel()", "LoginCancel()");
    }
}

// ---- The signed-in user and the saved accounts ----

void CUser::SetSignedInUser(const PrivateInfo& info) {
    SetUser(info);
    m_memoryWords.SetSignedInUser(info.id, info.IsOffline());
}

// The one place the signed-in user changes: the path configuration names
// every folder after this user.
void CUser::SetUser(const PrivateInfo& info) {
    m_info = info;
    CPathConfig::GetInstance().SetUserName(info.user);
}

// The ids first: a worker that sees the new window sends with them.
void CUser::SetNotifyWindow(platform::HWND window, const LoginMessages& messages) {
    m_loginStartsMsg = messages.starts;
    m_statusMsg = messages.status;
    m_noUserMsg = messages.noUser;
    m_loginDoneMsg = messages.done;
    m_hNotifyWnd = window;
}

void CUser::SetProgressWnd(platform::HWND window, const DownloadMessages& messages) {
    m_progressMsg = messages.progress;
    m_downloadFailedMsg = messages.failed;
    m_hProgressWnd = window;
}

void CUser::SetPasswordCheck(PasswordCheck check) {
    m_passwordCheck = check ? std::move(check) : PasswordCheck(ClearPasswordMatches);
}

int CUser::FindAccount(const std::string& user, const std::string& password) {
    // Without a name or a password nobody is signed in offline.
    if (!m_pAccounts || user.empty() || password.empty()) return -1;
    try {
        const int count = std::clamp(m_pAccounts->count, 0, tagAccountTable::kMaxAccounts);
        for (int i = 0; i < count; ++i) {
            const tagAccountInfo& account = m_pAccounts->accounts[static_cast<std::size_t>(i)];
            if (account.USER == user && m_passwordCheck(account, password)) return i;
        }
    } catch (...) {
        ReportCaught("int CUser::FindAccount", "FindAccount", password);
    }
    return -1;
}

// ---- Workers ----

void CUser::StartWorker(std::string name, std::function<void()> fn) {
    std::lock_guard lock(m_workersMutex);
    ForgetEndedWorkersLocked();
    platform::Worker& worker = m_workers.emplace_back(std::move(name));
    m_runningWorkers.Starting();
    try {
        worker.Start(
            [this, fn = std::move(fn)] {
                RunningWorkers::Run run(m_runningWorkers);
                fn();
            },
            // The pupil waits for the sign-in and the downloads: on a busy
            // machine at the lowest priority they took many times as long.
            platform::ThreadPriority::Normal);
    } catch (...) {
        m_runningWorkers.Ended();
        m_workers.pop_back();
        throw;
    }
}

// Joins only workers that have ended: the caller never waits here.
void CUser::ForgetEndedWorkersLocked() {
    m_workers.remove_if([](platform::Worker& worker) {
        if (!worker.Finished().IsSet()) return false;
        worker.Join();
        return true;
    });
}

void CUser::WaitForWorkers() {
    m_runningWorkers.WaitKeepingTheUiLoop();
    // A worker may start a helper until it ends, so take turns until none is left.
    for (;;) {
        std::list<platform::Worker> workers;
        {
            std::lock_guard lock(m_workersMutex);
            workers.splice(workers.end(), m_workers);
        }
        if (workers.empty()) return;
        workers.clear();  // joins each
    }
}
