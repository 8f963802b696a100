// LoginRun: the post-login work of a sign-in, on the run's own worker.

#include "data/session/LoginRun.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/FileNames.h"
#include "data/common/Settings.h"
#include "data/db/DBAccess.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/net/HttpConnections.h"
#include "data/net/HttpRequest.h"
#include "data/net/Mp3Bytes.h"
#include "data/session/DownloadQueue.h"
#include "data/session/KeptFiles.h"
#include "data/session/LoginReply.h"
#include "data/session/RunTokens.h"
#include "data/session/SessionNotices.h"
#include "data/session/SessionWorkers.h"
#include "data/session/UserDatabases.h"
#include "data/session/UserFolders.h"
#include "data/userbook/UserBookCache.h"
#include "data/userbook/UserBookUpload.h"
#include "data/wordbook/WordBookCacheFile.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/UiLoop.h"

namespace fs = std::filesystem;

struct LoginRun::Run {
    tagLoginParam param;
    std::shared_ptr<SessionRunToken> token;
    platform::HWND notify = 0;  // the login page
    bool keepLocalBookState = false;
    bool keepLocalWords = false;
    std::shared_ptr<Run> previous;      // waited for, then let go
    platform::ManualResetEvent ended;   // set on every way out of the run
    std::atomic<bool> dataBack{false};  // the user's data is back in "User"
    // What the run brought back from the service: the account's words, the
    // state and the content of every textbook of the account, the codes of
    // the textbooks whose content it wrote.
    bool wordsBack = false;
    bool statesBack = true;
    bool contentBack = true;
    std::vector<std::string> contentWritten;
    std::string UserDir(const char* word) const { return param.exeDir + word + "/" + param.user; }
};

namespace {

constexpr const char* kAfterLoginFunc = "UINT CUser::AfterLoginThread(LPVOID)";
constexpr const char* kWordsFunc = "UINT CUser::DownloadUnfamiliarWordsThread(LPVOID)";
// The account's pronunciations come as a textbook's do.
constexpr std::size_t kSoundsInFlight = DownloadQueue::kSoundsInFlight;

// Whole or not at all: a statement that fails takes the batch back and
// raises, to be reported with the run's other failures.
void StoreLoginWords(const std::string& path, const WordRecordList& words, const std::string& userId) {
    CDBAccess db;
    db.OpenUnfamiliarWordsDb(path);
    unfamiliarwordsdb::StoreServiceWords(db, words, userId);
}

void ReportRefused(const char* func, const std::vector<std::string>& refused) {
    for (const std::string& why : refused) ReportError(func, why);
}

}  // namespace

LoginRun::LoginRun(CHttpRequest& http, SessionNotices& notices, SessionWorkers& workers, RunTokens& runs,
                   UserDatabases& databases, DownloadQueue& downloads, KeptFiles& kept)
    : m_http(http),
      m_notices(notices),
      m_workers(workers),
      m_runs(runs),
      m_databases(databases),
      m_downloads(downloads),
      m_kept(kept) {}

void LoginRun::Start(const tagLoginParam& param, platform::HWND notify) {
    auto run = std::make_shared<Run>();
    run->param = param;
    run->notify = notify;
    {
        std::lock_guard lock(m_loginRunMutex);
        if (m_loginRun) m_loginRun->token->cancelled = true;  // two runs never share the folders
        run->previous = m_loginRun;
        m_runs.BeginRun();
        run->token = m_runs.NewToken();
        m_loginRun = run;
    }
    m_downloads.SetLoginNotifyWnd(run->notify);
    try {
        m_workers.Start("login", [this, run] { AfterLoginThread(run); });
    } catch (...) {
        // A run that never started must not leave the next login (or the
        // session's end) waiting for it.
        run->ended.Set();
        throw;
    }
}

bool LoginRun::IsRunning() const {
    std::lock_guard lock(m_loginRunMutex);
    return m_loginRun && !m_loginRun->ended.IsSet() && !m_loginRun->dataBack;
}

// ---- The login work (worker) ----

void LoginRun::AfterLoginThread(const std::shared_ptr<Run>& run) {
    platform::SetEventOnExit ended(run->ended);
    // Every request of the run, its helpers' included, keeps to these.
    HttpConnections connections;
    HttpConnections::Use use(connections);
    if (run->previous) {
        run->previous->ended.Wait();
        run->previous.reset();
    }
    if (m_runs.IsCancelled(*run->token)) return;  // nothing moved yet
    bool moved = false;
    try {
        moved = PrepareLoginFolders(*run);
        if (moved) {
            UploadPendingCaches(*run);
            m_notices.SendStatus(run->notify, "正在更新用户信息...");
            SessionEventOf(SessionEvent::UnfamiliarWords).Reset();
            run->wordsBack = DownloadUnfamiliarWordsThread(*run);
            m_notices.SendStatus(run->notify, "正在进行用户教材相关处理...");
            if (!m_runs.IsCancelled(*run->token)) FetchLoginBooks(*run);
            if (!m_runs.IsCancelled(*run->token)) NoteRestored(*run);
        }
    } catch (...) {
        ReportCaught(kAfterLoginFunc, "AfterLoginThread");
    }
    QuitLoginDlg(*run, !m_runs.IsCancelled(*run->token));
}

// Brings back what an earlier run left in "temp" (a run killed with the
// process), then moves the user's folder there. False, with the user's
// folder as it was, when the move could not be made whole.
bool LoginRun::PrepareLoginFolders(const Run& run) {
    const std::string userDir = run.UserDir("User");
    const std::string tempDir = run.UserDir("temp");
    fs::create_directories(userDir);
    fs::create_directories(tempDir);
    // Close, move and open under the session's lock: a window that opens the
    // databases meanwhile would make empty ones in the folder just emptied.
    return m_databases.Locked([&] {
        m_databases.Close();
        userfolders::BringBackUnfinishedLogin(userDir, tempDir);
        if (userfolders::MoveFolderFiles(userDir, tempDir) != 0) {
            // The run would work on a split copy: everything goes back instead.
            userfolders::MoveFolderFiles(tempDir, userDir);
            ReportError(kAfterLoginFunc, "the user's folder could not be moved for the login");
            return false;
        }
        m_databases.Open("temp", run.param.user);
        return m_databases.IsOpen();
    });
}

// Caches that an earlier close could not send go first, so that the
// service's state, which the login then stores, holds their progress.
void LoginRun::UploadPendingCaches(Run& run) {
    const std::string tempDir = run.UserDir("temp") + "/";
    const std::string bookCache = tempDir + kUserBookCacheFileName;
    if (fs::exists(bookCache) && !::UploadUserBookCache(m_http, bookCache)) {
        run.keepLocalBookState = true;
        ReportError(kAfterLoginFunc, "textbook state not sent: the local state is kept");
    }
    const std::string wordCache = tempDir + wordbook::kCacheFile;
    if (fs::exists(wordCache)) {
        // Sent or not, the local book is the newest: the reply's words are older.
        run.keepLocalWords = true;
        const wordbook::UploadResult sent = wordbook::UploadCacheFile(wordCache, tempDir + wordbook::kDatabaseFile,
                                                                      m_http);
        // A failed purge is reported where it happened; the book is kept either way.
        if (sent == wordbook::UploadResult::NoFile || sent == wordbook::UploadResult::Refused) {
            ReportError(kAfterLoginFunc, "word book not sent: the local book is kept");
        }
    }
}

bool LoginRun::DownloadUnfamiliarWordsThread(const Run& run) {
    platform::SetEventOnExit done(SessionEventOf(SessionEvent::UnfamiliarWords));
    try {
        m_notices.SendStatus(run.notify, "正在获取生词本...");
        LoginWords words = ReadLoginWords(run.param.reply);
        ReportRefused(kWordsFunc, words.refused);
        const std::string fileServer = Settings::FileServerUrl();
        std::vector<std::string> urls;
        for (const WordRecordPtr& word : words.words) {
            urls.push_back(word->soundurl.empty() ? std::string() : fileServer + word->soundurl);
        }
        if (m_runs.IsCancelled(*run.token)) return false;
        // In the words' order, a few on their way at a time.
        HttpGetAllToMemory(urls, kSoundsInFlight, [&](std::size_t i, int size, std::vector<std::uint8_t>& buffer) {
            WordRecord& word = *words.words[i];
            // An error page must not replace a stored pronunciation.
            if (size > 0 && LooksLikeMp3(buffer, size)) {
                word.Size = size;
                word.Sound.assign(buffer.begin(), buffer.begin() + size);
            }
            return !m_runs.IsCancelled(*run.token);
        });
        if (m_runs.IsCancelled(*run.token) || run.keepLocalWords) return false;
        if (!words.words.empty()) {
            StoreLoginWords(run.UserDir("temp") + "/" + wordbook::kDatabaseFile, words.words, run.param.id);
        }
        return words.refused.empty();
    } catch (...) {
        ReportCaught(kWordsFunc, "DownloadUnfamiliarWordsThread");
    }
    return false;
}

void LoginRun::FetchLoginBooks(Run& run) {
    std::vector<tagDownloadBookInfo> catalogue;
    m_databases.WithBook([&](CBook& book) { book.GetAllBook(catalogue); });
    LoginBooks books = ReadLoginBooks(run.param.reply);
    ReportRefused(kAfterLoginFunc, books.refused);
    run.statesBack = run.contentBack = books.refused.empty();
    for (const LoginBook& book : books.books) {
        SessionDownloadJob job;
        job.strings = {run.param.exeDir, run.param.folder, run.param.user, run.param.id, {}, book.code, book.name};
        // A textbook whose file is gone (kept aside as damaged, say) comes again.
        std::error_code error;
        const bool onDisk = IsPlainFileName(book.code) &&
                            fs::exists(run.UserDir("temp") + "/books/" + BookFileName(book.code), error);
        job.needContent = !onDisk ||
                          std::none_of(catalogue.begin(), catalogue.end(), [&](const tagDownloadBookInfo& entry) {
                              return entry.code == book.code && entry.ver == book.ver;
                          });
        job.keepLocalState = run.keepLocalBookState;
        job.token = run.token;
        job.notify = run.notify;
        SessionEventOf(SessionEvent::DownloadBookTerminate).Reset();
        m_downloads.DownloadUserBookThread(job);
        run.statesBack = run.statesBack && job.stateStored;
        run.contentBack = run.contentBack && job.contentStored;
        if (job.contentStored && job.needContent) run.contentWritten.push_back(book.code);
        if (m_runs.IsCancelled(*run.token)) return;
    }
}

// Only what the run stored counts: a state kept for an unsent cache, words
// kept for an unsent word cache or a reply refused leave the files for the
// next online sign-in.
void LoginRun::NoteRestored(const Run& run) {
    const std::string folder = run.UserDir("temp") + "/";
    const bool states = run.statesBack && !run.keepLocalBookState;
    m_kept.MarkRestored([&](const damaged::KeptFile& file) {
        if (!file.path.starts_with(folder)) return false;
        switch (file.kind) {
        case damaged::DataKind::StudyState: return states;
        case damaged::DataKind::Catalogue: return run.contentBack;
        case damaged::DataKind::WordBook: return run.wordsBack;
        case damaged::DataKind::Textbook:
            return std::any_of(run.contentWritten.begin(), run.contentWritten.end(), [&](const std::string& code) {
                return IsPlainFileName(code) && file.path == folder + "books/" + BookFileName(code);
            });
        case damaged::DataKind::StudyLog:
        case damaged::DataKind::Accounts: return false;
        }
        return false;
    });
}

void LoginRun::QuitLoginDlg(Run& run, bool tellPage) {
    try {
        m_databases.Locked([&] {  // as in PrepareLoginFolders
            m_databases.Close();
            const std::string userDir = run.UserDir("User");
            fs::create_directories(userDir);
            userfolders::MoveFolderFiles(run.UserDir("temp"), userDir);
            run.dataBack = true;
        });
    } catch (...) {
        ReportCaught("void CUser::QuitLoginDlg()", "QuitLoginDlg");
    }
    // Whatever stayed in "temp" is brought back by the next opening.
    run.dataBack = true;
    if (tellPage) m_notices.PostLoginDone(run.notify);
}
