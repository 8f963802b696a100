// CUser: the session's lifetime and cancel, the signed-in user, the saved
// accounts of the offline login, and what it hands to its parts.

#include "data/session/User.h"

#include <algorithm>
#include <exception>

#include "data/app/PathConfig.h"
#include "data/common/ErrorReport.h"
#include "data/userbook/UserBookUpload.h"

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

CUser::CUser(Key)
    : m_passwordCheck(ClearPasswordMatches),
      m_databases(m_kept, [this] { return m_login.IsRunning(); }),
      m_downloads(m_http, m_notices, m_workers, m_runs, m_databases, m_kept),
      m_login(m_http, m_notices, m_workers, m_runs, m_databases, m_downloads, m_kept) {
    // The events outlive every session; a new one starts with all of them clear.
    for (const SessionEvent event : kSessionEvents) Event(event).Reset();
}

// No worker may still use what goes next: the background work is cancelled
// and waited for; the members then go in the reverse order of their making.
CUser::~CUser() {
    m_runs.CancelAll();
    m_workers.WaitForAll();
    CPathConfig::GetInstance().SetUserName(std::nullopt);  // nobody is signed in without a session
}

// ---- Cancel ----

void CUser::LoginCancel() {
    try {
        m_runs.CancelAll();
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

// ---- The post-login work, the textbook and today's list ----

void CUser::StartLoginThread(const std::string& reply, const std::string& user, const std::string& id) {
    m_login.Start({ProgramFolder(), "temp", reply, user, id}, m_notices.LoginPage());
}

void CUser::SetCurrentBook(const std::string& code) {
    try {
        UserBook().SetCurrentBook(code);
    } catch (...) {
        ReportCaught("void CUser::SetCurrentBook", "SetCurrentBook");
    }
}

void CUser::GetAllBook(std::map<std::string, std::string>& books) {
    try {
        WithBook([&](CBook& book) { book.GetAllBook(books); });
    } catch (...) {
        ReportCaught("void CUser::GetAllBook", "GetAllBook");
    }
}

int CUser::GenerateTodayWords() {
    try {
        m_pTodayWords.reset();
        m_pTodayWords = m_unfamiliar.getTodayWords();
    } catch (...) {
        ReportCaught("void CUser::GenerateTodayWords", "GenerateTodayWords");
    }
    return 0;
}

bool CUser::UploadUserBookCache(const std::string& cachePath) {
    return ::UploadUserBookCache(m_http, cachePath);
}
