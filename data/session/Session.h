#pragma once
// CUser: the session. One object per process that holds the signed-in user,
// the user's open databases and the objects through which every window
// reaches the learning data: the session's textbook object, the
// unfamiliar-word book, today's review list and the instant-word store. It
// also runs the background work of the login and of textbook downloads.
//
// The background work, in short:
//  - Runs. A login run (StartLoginThread) is one worker, "login": wait for
//    the previous login run -> bring back what a killed run left in "temp"
//    -> move "User" to "temp" -> send caches left unsent -> the account's
//    unfamiliar words -> every textbook of the account -> move back ->
//    the login's done message. A download run (DownLoadBook) is one worker per textbook:
//    state, content and pronunciations for a registered user, content for a
//    guest, then progress 101. Each run has its own parameters and token.
//  - Who may cancel, and how. LoginCancel (any thread) cancels every run
//    going on: its token says so, the five events are set so that waiters
//    wake, and each run ends at its next checkpoint keeping nothing new. A
//    new login cancels the previous login run and waits for its end before
//    it touches a folder. StopDownload (window thread) stops every download
//    going on: what it fetched is dropped with the textbook's per-user rows.
//    RemoveDownload(code) (the choice page) ends that textbook's download at
//    its next checkpoint. The destructor cancels and joins every worker.
//  - Which events order the helpers. The helpers of a run run one after
//    another on the run's own thread, and each still sets its named event
//    when it ends: "unfamiliarwords" after the account's words,
//    "downloaduserbook" after a textbook state, "downloadbook" after the
//    content, "downloadbookterminate" after each textbook; "downloadfile" is
//    set by a cancel only. So nothing writes while a connection closes or a
//    folder moves.
//
// Threads: created and destroyed on the window thread. The workers share
// the session's connection to userbook.db and its textbook object with the
// window thread: the connection and the catalogue of the session's textbook
// (and the opening and closing of both, and the login's close-move-open of
// the user's folder) are reached only under the session's lock (WithDb,
// WithBook); CUserBook and CMemoryWords guard their own connections, and the
// session's lock is taken before the textbook object's. Nobody shows a
// message box or sends a window message while holding the session's lock.
// The flags are atomic.

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/common/PrivateInfo.h"
#include "data/common/RunningWorkers.h"
#include "data/db/DBAccess.h"
#include "data/net/HttpRequest.h"
#include "data/session/DamagedFiles.h"
#include "data/session/SessionMessages.h"
#include "data/userbook/BookContentCache.h"
#include "data/userbook/UserBook.h"
#include "data/wordbook/MemoryWords.h"
#include "data/wordbook/TodayWords.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "platform/Event.h"
#include "platform/Window.h"
#include "platform/Worker.h"

// Parameters of the login work.
struct tagLoginParam {
    std::string exeDir;  // the data folder
    std::string folder;  // the folder word: always "temp"
    std::string reply;   // the whole login reply
    std::string user;
    std::string id;
};

// Parameters of the textbook download that runs now.
struct tagUserStrings {
    std::string exeDir;    // the data folder
    std::string folder;    // "temp" during the login work, "User" for a download from the choice page
    std::string user;
    std::string id;
    std::string reply;     // the latest textbook reply
    std::string bookCode;  // the textbook being fetched
    std::string bookName;  // its name from the login reply
};

// The five process-wide manual-reset events that order the session's workers.
enum class SessionEvent {
    DownloadBook,           // "downloadbook": the content worker has ended
    DownloadUserBook,       // "downloaduserbook": the textbook-state reader has ended
    DownloadBookTerminate,  // "downloadbookterminate": one textbook of a download or the login is done
    UnfamiliarWords,        // "unfamiliarwords": the account's unfamiliar words are stored
    DownloadFile,           // "downloadfile": set by a cancel only
};
inline constexpr SessionEvent kSessionEvents[] = {
    SessionEvent::DownloadBook, SessionEvent::DownloadUserBook, SessionEvent::DownloadBookTerminate,
    SessionEvent::UnfamiliarWords, SessionEvent::DownloadFile,
};

// lParam of a download's last progress message (DownloadMessages::progress).
inline constexpr std::int64_t kDownloadDone = 101;

// What a run of background work (a login, a download) can be told. Each run
// has its own, so a later run never clears the cancel of an earlier one.
struct SessionRunToken {
    std::atomic<bool> cancelled{false};  // a cancel: end at the next checkpoint, keep nothing new
    std::atomic<bool> stopped{false};    // a stopped download: drop its content and per-user rows
};

// One textbook fetch: its own parameters, fixed when it starts.
struct SessionDownloadJob {
    tagUserStrings strings;
    bool needContent = true;
    bool keepLocalState = false;  // an unsent textbook-state cache: the local state stays
    std::shared_ptr<SessionRunToken> token;
    platform::HWND notify = 0;    // receives the status texts
    // A download of the choice page: its progress window hears
    // the download's failed message when the download brought no textbook.
    bool tellFailure = false;
    // What it brought: the service's state of the textbook was stored; its
    // content was written (or was not to be fetched).
    bool stateStored = false;
    bool contentStored = false;
};

class CUser {
    struct Key {};  // only GetInstance makes a session

public:
    // The session, created on the first call.
    static CUser* GetInstance();
    // Deletes the session (program end, tests); the next GetInstance makes a
    // new one. Workers must use the session they were started for, never
    // GetInstance, so that none of them makes a new one while this runs.
    static void DestroyInstance();

    explicit CUser(Key);
    ~CUser();
    CUser(const CUser&) = delete;  // owns connections, workers and the textbook object
    CUser& operator=(const CUser&) = delete;

    static const char* EventName(SessionEvent event);
    static platform::ManualResetEvent& Event(SessionEvent event);

    // ---- The signed-in user ----

    const PrivateInfo& Info() const { return m_info; }
    // Takes the signed-in user (the login page, once the sign-in is done)
    // and tells the instant-word store whose words it stores and whether it
    // may ask the service.
    // The path configuration names the folders after this user from now on.
    void SetSignedInUser(const PrivateInfo& info);
    // The login page, which hears the login's progress, and the ids it hears it by.
    void SetNotifyWindow(platform::HWND window, const LoginMessages& messages);
    platform::HWND NotifyWindow() const { return m_hNotifyWnd; }

    // Sets the cancel flag, then the five events in their order, so that a
    // waiting worker wakes and sees the flag at its next checkpoint.
    void LoginCancel();
    bool IsCancelled() const { return m_bCancel != 0; }

    // ---- Saved accounts (offline login) ----

    // Whether an account's stored password is the typed one; the login page
    // decides the stored form. The default compares clear texts.
    using PasswordCheck = std::function<bool(const tagAccountInfo& account, const std::string& typed)>;
    // The login page's table, not owned; it outlives the lookups.
    void SetAccounts(const tagAccountTable* accounts) { m_pAccounts = accounts; }
    void SetPasswordCheck(PasswordCheck check);
    // Index of the first account of that user name whose password matches,
    // else -1 (no table, an empty name or password, no match).
    int FindAccount(const std::string& user, const std::string& password);

    // ---- The user's folders and databases ----

    // The data folder (the writable program folder), ending in "/".
    static std::string ProgramFolder();
    // ProgramFolder() + folder word + "/" + user name + "/". Throws
    // std::invalid_argument for a folder word other than "User" or "temp"
    // and for a user name that is no plain folder name.
    std::string UserFolder(const std::string& folderWord) const;
    std::string UserFolder(const std::string& folderWord, const std::string& user) const;
    // Opens userbook.db (the session's connection and the textbook object's)
    // and book.db (the catalogue) in the user's folder of that word, making
    // the folder when missing. Nothing while they are open. A failure is
    // reported and leaves all of them closed, so the next call tries again.
    // "User" is refused (reported) while a login run has the user's data in
    // "temp"; otherwise what a killed login left in "temp" comes back first.
    // Before a login run's opening and the first opening of a user's "User"
    // folder, when no other connection is open on them yet, each of the
    // user's four databases that SQLite finds damaged is kept aside
    // (DamagedFiles.h), so that a new one takes its place.
    void OpenUserDbs(const std::string& folderWord);
    // The same for a given user: workers name their run's user rather than
    // read the signed-in user, which the window thread may change.
    void OpenUserDbs(const std::string& folderWord, const std::string& user);
    void CloseDb();
    bool IsDbOpen() const { return m_bDbOpen != 0; }

    // ---- The current textbook and today's review list ----

    // A new snapshot of the current textbook, owned by the caller: its row,
    // units and words from userbook.db and its content from its file in the
    // user's "User" folder. Opens the databases when they are closed. After
    // a failure (reported) it holds what was read so far; with no current
    // textbook its code is empty and it has no units. A textbook file that
    // is damaged is kept aside: the snapshot has no content then, and the
    // next online sign-in downloads the textbook again. Snapshots of an
    // unchanged file share its content, read once (BookContentCache.h).
    std::unique_ptr<CUserBook> GetCurrentBook();
    // How often a snapshot read its textbook file: for tests and benchmarks.
    int TextbookFileReads() const { return m_bookContent.Reads(); }
    // Makes the textbook the user's current one.
    void SetCurrentBook(const std::string& code);
    // Adds code -> name of every textbook of the user's catalogue.
    void GetAllBook(std::map<std::string, std::string>& books);
    // Replaces today's review list by a new one from the unfamiliar-word book; 0.
    int GenerateTodayWords();

    // ---- Folder helpers of the login ----

    // Deletes every file of a folder inside the data folder and of its
    // subfolders at any depth, keeps every folder, and leaves subfolders
    // named "temp" or beginning with "." alone. 1, or 0 when the folder is
    // not inside the data folder (reported) or cannot be listed.
    static int DeleteFolderFiles(const std::string& folder);
    // Moves the files of a folder and of its direct subfolders to the same
    // places under another; both inside the data folder, neither inside the
    // other. A file whose name is taken at the target stays in the source.
    // Returns the number of files that stayed (reported when not 0), or -1
    // when the folders are refused (reported) or the source cannot be listed.
    static int MoveFolderFiles(const std::string& from, const std::string& to);

    // Sends the textbook-state cache file; deleted once the service takes it.
    bool UploadUserBookCache(const std::string& cachePath);

    // ---- Login and the post-login work (LoginRun.cpp) ----

    // Asks the service for the account (window thread). With a user, starts
    // the login work and returns the signed-in user; without, the user name
    // is empty and the login page hears the no-user message.
    PrivateInfo Login(const std::string& user, const std::string& password);
    // Whether the last Login had the service's answer to the name and
    // password (a login reply, naming a user or refusing them); false when
    // no reply came (no connection, a time-out, an error status) or the
    // reply was no login reply. Window thread.
    bool LastLoginAnswered() const { return m_loginAnswered; }
    // The user record of a login reply; the download count goes to the session.
    PrivateInfo GetUserInfoFromXML(const std::string& user, const std::string& reply);
    // Starts the login work on a worker. A run still going (cancelled or
    // not) is cancelled and ends, its data moved back, before the new one
    // touches a folder.
    void StartLoginThread(const std::string& reply, const std::string& user, const std::string& id);
    // True from StartLoginThread until the run's data is back in "User".
    bool IsLoginRunning() const;

    // ---- Textbook download (DownloadQueue.cpp) ----

    // Starts a download from the textbook-choice page and returns 0 at once.
    int DownLoadBook(const std::string& exeDir, const std::string& user, const std::string& id,
                     const std::string& code);
    // The textbook choice, which hears the downloads' progress, and the ids it hears it by.
    void SetProgressWnd(platform::HWND window, const DownloadMessages& messages);
    void PostProgress(const std::string& text, std::int64_t percent);
    // Every download running now drops its content at its next word.
    void StopDownload();
    void AddDownload(const std::string& code);
    void RemoveDownload(const std::string& code);
    int IsNotDownloading(const std::string& code);
    // A guest's fresh study state for a downloaded textbook.
    void SaveDownloadedBook(const std::string& code, const std::string& exeDir, const std::string& folder,
                            const std::string& user, const std::string& id);

    // ---- Textbook-state synchronisation (DownloadQueue_Sync.cpp) ----

    // 1 when the user's state of the textbook fits its file (or the file
    // has no words), else 0.
    int LoadUserBook(const std::string& code, const std::string& exeDir, const std::string& folder,
                     const std::string& user, const std::string& id);

    // ---- Guest entry and exit, download count, logout (User_Guest.cpp) ----

    // Reports a guest's entry (type 1) or exit (type 2) with the
    // installation's guest id and returns once the service answered or the
    // request failed; true when it answered.
    bool GuestEnter(const std::string& guestId, int type);
    // DownCount() := the service's textbook download count, asked for with
    // the guest account. Unchanged when the reply carries none; a reply that
    // is no document is reported.
    void GetDownloadPeopleCount();
    // Ends a registered user's session at the service with the name and
    // password typed at login; nothing is sent after an offline login. True
    // when the service answered.
    bool Logout(const PrivateInfo& info);
    // The service's part of closing the main window: a registered user logs
    // out, anyone else (a guest) reports the guest's exit.
    bool EndServiceSession(const PrivateInfo& info, const std::string& guestId);

    // ---- Damaged data kept aside (KeptFiles.cpp) ----

    // The files kept aside as damaged since the last call, each told once;
    // any thread.
    std::vector<damaged::KeptFile> TakeKeptFiles();
    // Called each time a file is kept aside, on any thread and maybe under
    // the session's lock, so it only posts (the main window posts itself a
    // message). An empty one removes it.
    void SetKeptFilesListener(std::function<void()> listener);

    // ---- The objects the windows use ----

    CUserBook& UserBook() { return *m_pUserBook; }
    CUnfamiliarWords& Unfamiliar() { return m_unfamiliar; }
    // Today's review list; null before the first GenerateTodayWords.
    CTodayWords* TodayWords() { return m_pTodayWords.get(); }
    CMemoryWords& MemoryWords() { return m_memoryWords; }
    CHttpRequest& Http() { return m_http; }
    const std::string& DownCount() const { return m_strDownCount; }
    bool IsDownloadFinished() const { return m_bFinished != 0; }

    // fn(the session's userbook.db connection) under the session's lock.
    template <class Fn>
    decltype(auto) WithDb(Fn&& fn) {
        std::lock_guard lock(m_dbMutex);
        return std::forward<Fn>(fn)(m_db);
    }
    // fn(the CBook of the session's textbook object: the catalogue and the
    // download's content) under the session's lock.
    template <class Fn>
    decltype(auto) WithBook(Fn&& fn) {
        std::lock_guard lock(m_dbMutex);
        return std::forward<Fn>(fn)(m_pUserBook->Catalogue());
    }

    // ---- Workers of the background work ----

    // Runs fn on a new worker owned by the session, at normal priority (the
    // pupil waits for this work); any thread. Ended workers are joined as new
    // ones start. Raises what platform::Worker::Start raises.
    void StartWorker(std::string name, std::function<void()> fn);

private:
    struct LoginRun;
    // Pronunciations on their way at once: the file server's answers overlap.
    static constexpr std::size_t kSoundsInFlight = 4;
    enum class ContentResult { None, Stored, WriteFailed, Dropped };

    // Login work (LoginRun.cpp).
    void AfterLoginThread(const std::shared_ptr<LoginRun>& run);
    bool PrepareLoginFolders(const LoginRun& run);
    void UploadPendingCaches(LoginRun& run);
    // True when the book holds the account's words as the service sent them.
    bool DownloadUnfamiliarWordsThread(const LoginRun& run);
    void FetchLoginBooks(LoginRun& run);
    // The files of the run's folder kept aside that the run brought back.
    void NoteRestored(const LoginRun& run);
    void QuitLoginDlg(LoginRun& run, bool tellPage);
    // Moves back what a login killed with the process left in the "temp"
    // copy of a user's folder; files whose names the user's folder holds
    // too go to a hidden ".kept-<time>" folder of it (reported), never lost.
    static void BringBackUnfinishedLogin(const std::string& userDir, const std::string& tempDir);
    bool IsCancelled(const SessionRunToken& token) const { return token.cancelled || m_bCancel; }
    // Clears the shared cancel flag for a new run; a cancel it still held
    // goes to the runs that are going on.
    void BeginRun();
    std::shared_ptr<SessionRunToken> NewToken();
    void ForEachToken(const std::function<void(SessionRunToken&)>& fn);
    void SendStatus(platform::HWND window, const std::string& text);

    // Downloads (DownloadQueue.cpp).
    void DownloadUserBookThread(SessionDownloadJob& job);
    void DownloadBookThread(SessionDownloadJob& job);
    // The content read from the reply stays in book.
    ContentResult DownloadBookContentThread(const SessionDownloadJob& job, CBook& book);
    // LoadUserBook against content in memory.
    int StateFitsContent(const std::string& code, const CBook& content);
    // Reads the file of a textbook whose content is not fetched; a damaged
    // one is kept aside and the content is fetched after all.
    int ReadLocalContent(SessionDownloadJob& job, CUserBook& local);
    void FetchSounds(const SessionDownloadJob& job, CBook& book);
    ContentResult StoreContent(const SessionDownloadJob& job, CBook& book);
    // the download's failed message for a download that ends without its
    // textbook although nobody stopped it.
    void TellNoTextbook(const SessionDownloadJob& job, ContentResult content);
    void EndDownload(const SessionDownloadJob& job);
    bool IsListed(const std::string& code);
    bool ShouldLeave(const SessionDownloadJob& job);

    // Synchronisation (DownloadQueue_Sync.cpp).
    enum class StateResult {
        Failed,   // the reply's state could not be stored (reported)
        Nothing,  // there was none to store, or it was not to be stored
        Stored,
    };
    StateResult ParseUserBookThread(const SessionDownloadJob& job);
    // A textbook state stored by a download that then ended without the
    // textbook goes again, unless the textbook's file is there.
    void DropStateWithoutFile(const SessionDownloadJob& job);
    void ResetUserBookRound(SessionDownloadJob& job);

    // Damaged data (KeptFiles.cpp).
    void SetAsideDamagedDatabases(const std::string& folder);
    // A textbook file found damaged, when it is still the file read.
    void SetAsideDamagedBook(const std::string& path, const std::optional<damaged::FileIdentity>& read);
    void NoteKept(damaged::KeptFile file);
    void MarkRestored(const std::function<bool(const damaged::KeptFile&)>& broughtBack);

    void SetUser(const PrivateInfo& info);
    void OpenAll(const std::string& folder);
    void CloseAll() noexcept;
    std::string BookFile(const std::string& code) const;
    void SignalCancel();
    void ForgetEndedWorkersLocked();
    // Joins every worker; on the window thread it keeps the UI loop running
    // meanwhile, so a worker waiting for a sent message can end.
    void WaitForWorkers();

    std::atomic<int> m_bDbOpen{0};
    // The login page of the latest login: hears a download's status texts.
    std::atomic<platform::HWND> m_hLoginNotifyWnd{0};
    std::atomic<platform::HWND> m_hNotifyWnd{0};
    // Codes of the textbooks whose download runs; a code may stand twice.
    std::vector<std::string> m_downloading;
    std::mutex m_downloadingMutex;  // guards m_downloading
    CHttpRequest m_http;
    std::atomic<int> m_bCancel{0};
    std::atomic<int> m_bFinished{0};
    std::string m_strDownCount;
    bool m_loginAnswered = false;  // of the last Login (window thread)
    const tagAccountTable* m_pAccounts = nullptr;
    PasswordCheck m_passwordCheck;
    PrivateInfo m_info;
    std::unique_ptr<CUserBook> m_pUserBook;
    std::atomic<platform::HWND> m_hProgressWnd{0};
    // The ids handed in with those windows. Workers read them while the
    // window thread may hand them in again, so each is an atomic of its own.
    std::atomic<unsigned> m_loginStartsMsg{0};
    std::atomic<unsigned> m_statusMsg{0};
    std::atomic<unsigned> m_noUserMsg{0};
    std::atomic<unsigned> m_loginDoneMsg{0};
    std::atomic<unsigned> m_progressMsg{0};
    std::atomic<unsigned> m_downloadFailedMsg{0};
    // Recursive: a nested loop of the window thread may reach it again.
    std::recursive_mutex m_dbMutex;  // guards m_db, the textbook object's CBook and the open state
    CDBAccess m_db;
    CBookContentCache m_bookContent;
    CUnfamiliarWords m_unfamiliar;
    std::unique_ptr<CTodayWords> m_pTodayWords;
    CMemoryWords m_memoryWords;

    // The user's folder whose databases were checked at its first opening.
    std::string m_checkedUserFolder;
    std::mutex m_keptMutex;  // guards m_kept and m_keptListener; a leaf lock
    std::vector<damaged::KeptFile> m_kept;
    std::function<void()> m_keptListener;

    std::mutex m_workersMutex;  // guards m_workers
    std::list<platform::Worker> m_workers;
    RunningWorkers m_runningWorkers;

    // Runs of background work that are going on, for a cancel or a stop.
    std::mutex m_tokensMutex;
    std::vector<std::weak_ptr<SessionRunToken>> m_tokens;
    // The latest login run; a new one waits for its end.
    mutable std::mutex m_loginRunMutex;
    std::shared_ptr<LoginRun> m_loginRun;
};
