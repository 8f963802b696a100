#pragma once
// CUser: the session. One object per process that holds the signed-in user
// and the objects through which every window reaches the learning data: the
// user's databases and the session's textbook object (UserDatabases), the
// unfamiliar-word book, today's review list and the instant-word store. It
// keeps the session's interface over the parts that do the work: the user's
// folders (UserFolders.h) and databases, the post-login work (LoginRun),
// the textbook downloads and their synchronisation (DownloadQueue), the runs'
// tokens and cancel (RunTokens), the workers (SessionWorkers), the windows
// that hear the work (SessionNotices) and the files kept aside as damaged
// (KeptFiles).
//
// Threads: created and destroyed on the window thread; the destructor
// cancels every run and joins every worker, keeping the UI loop running
// while it waits so a worker blocked in SendMessage can finish. Workers use
// the session they were started with. The parts' locks and their order are
// told in UserDatabases.h; nobody shows a message box or sends a window
// message while holding the session's lock. The flags are atomic.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/common/PrivateInfo.h"
#include "data/db/DBAccess.h"
#include "data/net/HttpRequest.h"
#include "data/session/DamagedFiles.h"
#include "data/session/DownloadQueue.h"
#include "data/session/KeptFiles.h"
#include "data/session/LoginRun.h"
#include "data/session/RunTokens.h"
#include "data/session/SessionMessages.h"
#include "data/session/SessionNotices.h"
#include "data/session/SessionWorkers.h"
#include "data/session/UserDatabases.h"
#include "data/session/UserFolders.h"
#include "data/userbook/UserBook.h"
#include "data/wordbook/MemoryWords.h"
#include "data/wordbook/TodayWords.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "platform/Event.h"
#include "platform/Window.h"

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

    static const char* EventName(SessionEvent event) { return SessionEventName(event); }
    static platform::ManualResetEvent& Event(SessionEvent event) { return SessionEventOf(event); }

    // ---- The signed-in user ----

    const PrivateInfo& Info() const { return m_info; }
    // Takes the signed-in user (the login page, once the sign-in is done)
    // and tells the instant-word store whose words it stores and whether it
    // may ask the service.
    // The path configuration names the folders after this user from now on.
    void SetSignedInUser(const PrivateInfo& info);
    // The login page, which hears the login's progress, and the ids it hears it by.
    void SetNotifyWindow(platform::HWND window, const LoginMessages& messages) {
        m_notices.SetLoginPage(window, messages);
    }
    platform::HWND NotifyWindow() const { return m_notices.LoginPage(); }

    // Sets the cancel flag, then the five events in their order, so that a
    // waiting worker wakes and sees the flag at its next checkpoint.
    void LoginCancel();
    bool IsCancelled() const { return m_runs.IsCancelled(); }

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
    static std::string ProgramFolder() { return userfolders::ProgramFolder(); }
    // ProgramFolder() + folder word + "/" + user name + "/". Throws
    // std::invalid_argument for a folder word other than "User" or "temp"
    // and for a user name that is no plain folder name.
    std::string UserFolder(const std::string& folderWord) const { return UserFolder(folderWord, m_info.user); }
    std::string UserFolder(const std::string& folderWord, const std::string& user) const {
        return userfolders::UserFolder(folderWord, user);
    }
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
    void OpenUserDbs(const std::string& folderWord) { OpenUserDbs(folderWord, m_info.user); }
    // The same for a given user: workers name their run's user rather than
    // read the signed-in user, which the window thread may change.
    void OpenUserDbs(const std::string& folderWord, const std::string& user) { m_databases.Open(folderWord, user); }
    void CloseDb() { m_databases.Close(); }
    bool IsDbOpen() const { return m_databases.IsOpen(); }

    // ---- The current textbook and today's review list ----

    // A new snapshot of the current textbook, owned by the caller: its row,
    // units and words from userbook.db and its content from its file in the
    // user's "User" folder. Opens the databases when they are closed. After
    // a failure (reported) it holds what was read so far; with no current
    // textbook its code is empty and it has no units. A textbook file that
    // is damaged is kept aside: the snapshot has no content then, and the
    // next online sign-in downloads the textbook again. Snapshots of an
    // unchanged file share its content, read once (BookContentCache.h).
    std::unique_ptr<CUserBook> GetCurrentBook() { return m_databases.CurrentBook(m_info.user); }
    // How often a snapshot read its textbook file: for tests and benchmarks.
    int TextbookFileReads() const { return m_databases.TextbookFileReads(); }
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
    static int DeleteFolderFiles(const std::string& folder) { return userfolders::DeleteFolderFiles(folder); }
    // Moves the files of a folder and of its direct subfolders to the same
    // places under another; both inside the data folder, neither inside the
    // other. A file whose name is taken at the target stays in the source.
    // Returns the number of files that stayed (reported when not 0), or -1
    // when the folders are refused (reported) or the source cannot be listed.
    static int MoveFolderFiles(const std::string& from, const std::string& to) {
        return userfolders::MoveFolderFiles(from, to);
    }

    // Sends the textbook-state cache file; deleted once the service takes it.
    bool UploadUserBookCache(const std::string& cachePath);

    // ---- Login (User_Login.cpp) and the post-login work (LoginRun.h) ----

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
    bool IsLoginRunning() const { return m_login.IsRunning(); }

    // ---- Textbook download and synchronisation (DownloadQueue.h) ----

    // Starts a download from the textbook-choice page and returns 0 at once.
    int DownLoadBook(const std::string& exeDir, const std::string& user, const std::string& id,
                     const std::string& code) {
        return m_downloads.DownLoadBook(exeDir, user, id, code);
    }
    // The textbook choice, which hears the downloads' progress, and the ids it hears it by.
    void SetProgressWnd(platform::HWND window, const DownloadMessages& messages) {
        m_notices.SetProgressWnd(window, messages);
    }
    void PostProgress(const std::string& text, std::int64_t percent) { m_notices.PostProgress(text, percent); }
    // Every download running now drops its content at its next word.
    void StopDownload() { m_downloads.StopDownload(); }
    void AddDownload(const std::string& code) { m_downloads.AddDownload(code); }
    void RemoveDownload(const std::string& code) { m_downloads.RemoveDownload(code); }
    int IsNotDownloading(const std::string& code) { return m_downloads.IsNotDownloading(code); }
    // A guest's fresh study state for a downloaded textbook.
    void SaveDownloadedBook(const std::string& code, const std::string& exeDir, const std::string& folder,
                            const std::string& user, const std::string& id) {
        m_downloads.SaveDownloadedBook(code, exeDir, folder, user, id);
    }
    // 1 when the user's state of the textbook fits its file (or the file
    // has no words), else 0.
    int LoadUserBook(const std::string& code, const std::string& exeDir, const std::string& folder,
                     const std::string& user, const std::string& id) {
        return m_downloads.LoadUserBook(code, exeDir, folder, user, id);
    }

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

    // ---- Damaged data kept aside (KeptFiles.h) ----

    // The files kept aside as damaged since the last call, each told once;
    // any thread.
    std::vector<damaged::KeptFile> TakeKeptFiles() { return m_kept.TakeKeptFiles(); }
    // Called each time a file is kept aside, on any thread and maybe under
    // the session's lock, so it only posts (the main window posts itself a
    // message). An empty one removes it.
    void SetKeptFilesListener(std::function<void()> listener) { m_kept.SetKeptFilesListener(std::move(listener)); }

    // ---- The objects the windows use ----

    CUserBook& UserBook() { return m_databases.UserBook(); }
    CUnfamiliarWords& Unfamiliar() { return m_unfamiliar; }
    // Today's review list; null before the first GenerateTodayWords.
    CTodayWords* TodayWords() { return m_pTodayWords.get(); }
    CMemoryWords& MemoryWords() { return m_memoryWords; }
    CHttpRequest& Http() { return m_http; }
    const std::string& DownCount() const { return m_strDownCount; }
    bool IsDownloadFinished() const { return m_downloads.IsDownloadFinished(); }

    // fn(the session's userbook.db connection) under the session's lock.
    template <class Fn>
    decltype(auto) WithDb(Fn&& fn) {
        return m_databases.WithDb(std::forward<Fn>(fn));
    }
    // fn(the CBook of the session's textbook object: the catalogue and the
    // download's content) under the session's lock.
    template <class Fn>
    decltype(auto) WithBook(Fn&& fn) {
        return m_databases.WithBook(std::forward<Fn>(fn));
    }

    // ---- Workers of the background work ----

    // Runs fn on a new worker owned by the session, at normal priority (the
    // pupil waits for this work); any thread. Ended workers are joined as new
    // ones start. Raises what platform::Worker::Start raises.
    void StartWorker(std::string name, std::function<void()> fn) { m_workers.Start(std::move(name), std::move(fn)); }

private:
    void SetUser(const PrivateInfo& info);

    // Made in this order and gone in the reverse one: the workers are joined
    // before anything they use goes, and the textbook object (with the
    // databases) goes before today's list.
    SessionNotices m_notices;
    CHttpRequest m_http;
    std::string m_strDownCount;
    bool m_loginAnswered = false;  // of the last Login (window thread)
    const tagAccountTable* m_pAccounts = nullptr;
    PasswordCheck m_passwordCheck;
    PrivateInfo m_info;
    KeptFiles m_kept;
    RunTokens m_runs;
    SessionWorkers m_workers;
    CUnfamiliarWords m_unfamiliar;
    CMemoryWords m_memoryWords;
    std::unique_ptr<CTodayWords> m_pTodayWords;
    UserDatabases m_databases;
    DownloadQueue m_downloads;
    LoginRun m_login;
};
