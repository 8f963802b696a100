// CUser: the online login and the post-login work. The login asks the
// service on the window thread; one worker then brings the user's data up to
// date in the "temp" copy of the user's folder and moves it back:
//   wait for the previous run to end -> recover what a killed run left in
//   "temp" -> move "User" to "temp" -> send caches left unsent -> the
//   account's unfamiliar words -> every textbook of the account -> move
//   back -> the login's done message.
// The steps that the login work waits for run on the worker's own thread,
// one after another, so none of them is still writing when a connection
// closes or a folder moves; each still sets its named event when it ends.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/FileNames.h"
#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/net/HttpConnections.h"
#include "data/net/HttpRequest.h"
#include "data/net/Mp3Bytes.h"
#include "data/session/LoginReply.h"
#include "data/session/Session.h"
#include "data/userbook/UserBookCache.h"
#include "data/userbook/UserBookUpload.h"
#include "data/wordbook/WordBookCacheFile.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/UiLoop.h"

namespace fs = std::filesystem;

struct CUser::LoginRun {
    tagLoginParam param;
    std::shared_ptr<SessionRunToken> token;
    platform::HWND notify = 0;  // the login page
    bool keepLocalBookState = false;
    bool keepLocalWords = false;
    std::shared_ptr<LoginRun> previous;  // waited for, then let go
    platform::ManualResetEvent ended;    // set on every way out of the run
    std::atomic<bool> dataBack{false};   // the user's data is back in "User"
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

constexpr const char* kLoginFunc = "PrivateInfo CUser::Login";
constexpr const char* kAfterLoginFunc = "UINT CUser::AfterLoginThread(LPVOID)";
constexpr const char* kWordsFunc = "UINT CUser::DownloadUnfamiliarWordsThread(LPVOID)";

std::string TimeColumn(std::time_t t) { return t == -1 ? std::string() : FormatTime(t); }

// The account's words as the service sent them: a word already in the book
// takes every sent value but keeps its local study count, and keeps its
// stored sound when none could be fetched.
void StoreLoginWords(const std::string& path, const WordRecordList& words, const std::string& userId) {
    static const char* kUpdate =
        "update UnfamiliarWords set UserId=?, State=?, Flag=?, AddDate=?, NextReviewDate=?, Spell=?, "
        "Pronunciation=?, Phoneme=?, Chinese=?, Profile=?, UnitCode=?, Study_Count=?, Hard_Count=?, nSign=?, "
        "phonetic=? where Code=?";
    static const char* kInsert =
        "insert into UnfamiliarWords (UserId, Code, State, Flag, AddDate, NextReviewDate, Spell, Pronunciation, "
        "Phoneme, Chinese, Profile, UnitCode, Size, Study_Count, Hard_Count, nSign, Local_Study_Count, phonetic) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,0,?)";
    static const char* kSound = "update UnfamiliarWords set Sound=?1, Size=length(?1) where Code=?2";
    CDBAccess db;
    db.OpenUnfamiliarWordsDb(path);
    SqliteTransaction transaction = db.ScopedTransaction();
    for (const WordRecordPtr& w : words) {
        const SqlParams common = {std::int64_t{w->State}, std::int64_t{w->Flag}, TimeColumn(w->AddDate),
                                  TimeColumn(w->NextReviewDate), w->Spell, w->Pronunciation, w->Phoneme,
                                  w->Chinese, w->Profile, w->UnitCode};
        const SqlParams tail = {std::int64_t{w->Study_Count}, std::int64_t{w->Hard_Count},
                                std::int64_t{w->nSign}, w->phonetic};
        SqlParams params;
        if (db.UnfamiliarWordExists(w->Code) > 0) {
            params = {userId};
            params.insert(params.end(), common.begin(), common.end());
            params.insert(params.end(), tail.begin(), tail.end());
            params.push_back(w->Code);
            db.ExecDML(kUpdate, params);
        } else {
            params = {userId, w->Code};
            params.insert(params.end(), common.begin(), common.end());
            params.insert(params.end(), tail.begin(), tail.end());
            db.ExecDML(kInsert, params);
        }
        if (!w->Sound.empty()) db.UpdateBlob(kSound, w->Sound, w->Code);
    }
    transaction.Commit();
}

void ReportRefused(const char* func, const std::vector<std::string>& refused) {
    for (const std::string& why : refused) ReportError(func, why);
}

}  // namespace

// ---- The login (window thread) ----

PrivateInfo CUser::Login(const std::string& user, const std::string& password) {
    PrivateInfo info;
    m_loginAnswered = false;
    try {
        platform::SendMessage(m_hNotifyWnd, m_loginStartsMsg);
        SendStatus(m_hNotifyWnd, "正在登陆服务器...");
        const std::string url = BuildUrl(Settings::ServiceUrl(), "/login/",
                                         {{"user", user}, {"pwd", password}, {"has_word", "1"}});
        const std::string reply = m_http.Get(url).value;
        info = GetUserInfoFromXML(user, reply);
        info.password = password;
        if (!IsPlainFileName(info.user)) info.user.clear();
        SetUser(info);
        if (info.user.empty()) {
            platform::SendMessage(m_hNotifyWnd, m_noUserMsg);
            return info;
        }
        StartLoginThread(reply, info.user, info.id);
    } catch (...) {
        ReportCaught(kLoginFunc, "Login", password);
        // No login work runs, so nothing will ever end it: the page is told now.
        if (!info.user.empty()) platform::SendMessage(m_hNotifyWnd, m_noUserMsg);
        info = {};
    }
    return info;
}

PrivateInfo CUser::GetUserInfoFromXML(const std::string& user, const std::string& reply) {
    try {
        LoginUser read = ReadLoginUser(user, reply);
        m_loginAnswered = read.answered;
        ReportRefused("PrivateInfo CUser::GetUserInfoFromXML", read.refused);
        if (read.downCount) m_strDownCount = *read.downCount;
        return read.info;
    } catch (...) {
        ReportCaught("PrivateInfo CUser::GetUserInfoFromXML", "GetUserInfoFromXML");
        return {};
    }
}

void CUser::StartLoginThread(const std::string& reply, const std::string& user, const std::string& id) {
    auto run = std::make_shared<LoginRun>();
    run->param = {ProgramFolder(), "temp", reply, user, id};
    run->notify = m_hNotifyWnd;
    {
        std::lock_guard lock(m_loginRunMutex);
        if (m_loginRun) m_loginRun->token->cancelled = true;  // two runs never share the folders
        run->previous = m_loginRun;
        BeginRun();
        run->token = NewToken();
        m_loginRun = run;
    }
    m_hLoginNotifyWnd = run->notify;
    try {
        StartWorker("login", [this, run] { AfterLoginThread(run); });
    } catch (...) {
        // A run that never started must not leave the next login (or the
        // session's end) waiting for it.
        run->ended.Set();
        throw;
    }
}

bool CUser::IsLoginRunning() const {
    std::lock_guard lock(m_loginRunMutex);
    return m_loginRun && !m_loginRun->ended.IsSet() && !m_loginRun->dataBack;
}

// ---- Runs and their tokens ----

void CUser::BeginRun() {
    if (m_bCancel.exchange(0)) ForEachToken([](SessionRunToken& token) { token.cancelled = true; });
}

std::shared_ptr<SessionRunToken> CUser::NewToken() {
    auto token = std::make_shared<SessionRunToken>();
    std::lock_guard lock(m_tokensMutex);
    std::erase_if(m_tokens, [](const std::weak_ptr<SessionRunToken>& t) { return t.expired(); });
    m_tokens.push_back(token);
    return token;
}

void CUser::ForEachToken(const std::function<void(SessionRunToken&)>& fn) {
    std::lock_guard lock(m_tokensMutex);
    for (const auto& weak : m_tokens) {
        if (const auto token = weak.lock()) fn(*token);
    }
}

void CUser::SendStatus(platform::HWND window, const std::string& text) {
    if (window) platform::SendMessage(window, m_statusMsg, platform::Param(text));
}

// ---- The login work (worker) ----

void CUser::AfterLoginThread(const std::shared_ptr<LoginRun>& run) {
    platform::SetEventOnExit ended(run->ended);
    // Every request of the run, its helpers' included, keeps to these.
    HttpConnections connections;
    HttpConnections::Use use(connections);
    if (run->previous) {
        run->previous->ended.Wait();
        run->previous.reset();
    }
    if (IsCancelled(*run->token)) return;  // nothing moved yet
    bool moved = false;
    try {
        moved = PrepareLoginFolders(*run);
        if (moved) {
            UploadPendingCaches(*run);
            SendStatus(run->notify, "正在更新用户信息...");
            Event(SessionEvent::UnfamiliarWords).Reset();
            run->wordsBack = DownloadUnfamiliarWordsThread(*run);
            SendStatus(run->notify, "正在进行用户教材相关处理...");
            if (!IsCancelled(*run->token)) FetchLoginBooks(*run);
            if (!IsCancelled(*run->token)) NoteRestored(*run);
        }
    } catch (...) {
        ReportCaught(kAfterLoginFunc, "AfterLoginThread");
    }
    QuitLoginDlg(*run, !IsCancelled(*run->token));
}

// Brings back what an earlier run left in "temp" (a run killed with the
// process), then moves the user's folder there. False, with the user's
// folder as it was, when the move could not be made whole.
bool CUser::PrepareLoginFolders(const LoginRun& run) {
    const std::string userDir = run.UserDir("User");
    const std::string tempDir = run.UserDir("temp");
    fs::create_directories(userDir);
    fs::create_directories(tempDir);
    // Close, move and open under the session's lock: a window that opens the
    // databases meanwhile would make empty ones in the folder just emptied.
    std::lock_guard lock(m_dbMutex);
    CloseDb();
    BringBackUnfinishedLogin(userDir, tempDir);
    if (MoveFolderFiles(userDir, tempDir) != 0) {
        // The run would work on a split copy: everything goes back instead.
        MoveFolderFiles(tempDir, userDir);
        ReportError(kAfterLoginFunc, "the user's folder could not be moved for the login");
        return false;
    }
    OpenUserDbs("temp", run.param.user);
    return IsDbOpen();
}

// Caches that an earlier close could not send go first, so that the
// service's state, which the login then stores, holds their progress.
void CUser::UploadPendingCaches(LoginRun& run) {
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
        const wordbook::UploadResult sent =
            wordbook::UploadCacheFile(wordCache, tempDir + wordbook::kDatabaseFile, m_http);
        // A failed purge is reported where it happened; the book is kept either way.
        if (sent == wordbook::UploadResult::NoFile || sent == wordbook::UploadResult::Refused) {
            ReportError(kAfterLoginFunc, "word book not sent: the local book is kept");
        }
    }
}

bool CUser::DownloadUnfamiliarWordsThread(const LoginRun& run) {
    platform::SetEventOnExit done(Event(SessionEvent::UnfamiliarWords));
    try {
        SendStatus(run.notify, "正在获取生词本...");
        LoginWords words = ReadLoginWords(run.param.reply);
        ReportRefused(kWordsFunc, words.refused);
        const std::string fileServer = Settings::FileServerUrl();
        std::vector<std::string> urls;
        for (const WordRecordPtr& word : words.words) {
            urls.push_back(word->soundurl.empty() ? std::string() : fileServer + word->soundurl);
        }
        if (IsCancelled(*run.token)) return false;
        // In the words' order, a few on their way at a time.
        HttpGetAllToMemory(urls, kSoundsInFlight, [&](std::size_t i, int size, std::vector<std::uint8_t>& buffer) {
            WordRecord& word = *words.words[i];
            // An error page must not replace a stored pronunciation.
            if (size > 0 && LooksLikeMp3(buffer, size)) {
                word.Size = size;
                word.Sound.assign(buffer.begin(), buffer.begin() + size);
            }
            return !IsCancelled(*run.token);
        });
        if (IsCancelled(*run.token) || run.keepLocalWords) return false;
        if (!words.words.empty()) {
            StoreLoginWords(run.UserDir("temp") + "/" + wordbook::kDatabaseFile, words.words, run.param.id);
        }
        return words.refused.empty();
    } catch (...) {
        ReportCaught(kWordsFunc, "DownloadUnfamiliarWordsThread");
    }
    return false;
}

void CUser::FetchLoginBooks(LoginRun& run) {
    std::vector<tagDownloadBookInfo> catalogue;
    WithBook([&](CBook& book) { book.GetAllBook(catalogue); });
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
        job.needContent = !onDisk || std::none_of(catalogue.begin(), catalogue.end(),
                                                  [&](const tagDownloadBookInfo& entry) {
                                                      return entry.code == book.code && entry.ver == book.ver;
                                                  });
        job.keepLocalState = run.keepLocalBookState;
        job.token = run.token;
        job.notify = run.notify;
        Event(SessionEvent::DownloadBookTerminate).Reset();
        DownloadUserBookThread(job);
        run.statesBack = run.statesBack && job.stateStored;
        run.contentBack = run.contentBack && job.contentStored;
        if (job.contentStored && job.needContent) run.contentWritten.push_back(book.code);
        if (IsCancelled(*run.token)) return;
    }
}

// Only what the run stored counts: a state kept for an unsent cache, words
// kept for an unsent word cache or a reply refused leave the files for the
// next online sign-in.
void CUser::NoteRestored(const LoginRun& run) {
    const std::string folder = run.UserDir("temp") + "/";
    const bool states = run.statesBack && !run.keepLocalBookState;
    MarkRestored([&](const damaged::KeptFile& file) {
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

void CUser::QuitLoginDlg(LoginRun& run, bool tellPage) {
    try {
        std::lock_guard lock(m_dbMutex);  // as in PrepareLoginFolders
        CloseDb();
        const std::string userDir = run.UserDir("User");
        fs::create_directories(userDir);
        MoveFolderFiles(run.UserDir("temp"), userDir);
        run.dataBack = true;
    } catch (...) {
        ReportCaught("void CUser::QuitLoginDlg()", "QuitLoginDlg");
    }
    // Whatever stayed in "temp" is brought back by the next opening.
    run.dataBack = true;
    if (tellPage) platform::PostMessage(run.notify, m_loginDoneMsg);
}
