#pragma once
// Textbook downloads and the textbook-state synchronisation that comes with
// them. A download run (DownLoadBook) is one worker per textbook: for a
// registered user the textbook reply with the user's state in it, stored in
// place of the local rows (DownloadQueue_Sync.cpp), then the content's
// pronunciations word by word, the textbook file and its catalogue row; for
// a guest the content and a fresh state; then progress 101. The login run
// fetches each textbook of the account the same way, on its own thread
// (DownloadUserBookThread). Each download has its own parameters and run
// token, so a second download or a stop never writes one textbook under
// another's code.
//
// Who may end a download. StopDownload (window thread) stops every download
// going on: what it fetched is dropped with the textbook's per-user rows.
// RemoveDownload(code) (the choice page) ends that textbook's download at
// its next checkpoint. A cancel (RunTokens.h) ends every one. The session
// joins the workers when it goes away.
//
// Threads: DownLoadBook and the progress window on the window thread; the
// workers reach the user's databases only through UserDatabases. The
// download list's lock is a leaf lock.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/session/RunTokens.h"
#include "platform/Window.h"

class CBook;
class CHttpRequest;
class CUserBook;
class KeptFiles;
class SessionNotices;
class SessionWorkers;
class UserDatabases;

// Parameters of the textbook download that runs now.
struct tagUserStrings {
    std::string exeDir;  // the data folder
    std::string folder;  // "temp" during the login work, "User" for a download from the choice page
    std::string user;
    std::string id;
    std::string reply;     // the latest textbook reply
    std::string bookCode;  // the textbook being fetched
    std::string bookName;  // its name from the login reply
};

// lParam of a download's last progress message (DownloadMessages::progress).
inline constexpr std::int64_t kDownloadDone = 101;

// One textbook fetch: its own parameters, fixed when it starts.
struct SessionDownloadJob {
    tagUserStrings strings;
    bool needContent = true;
    bool keepLocalState = false;  // an unsent textbook-state cache: the local state stays
    std::shared_ptr<SessionRunToken> token;
    platform::HWND notify = 0;  // receives the status texts
    // A download of the choice page: its progress window hears
    // the download's failed message when the download brought no textbook.
    bool tellFailure = false;
    // What it brought: the service's state of the textbook was stored; its
    // content was written (or was not to be fetched).
    bool stateStored = false;
    bool contentStored = false;
};

class DownloadQueue {
public:
    DownloadQueue(CHttpRequest& http, SessionNotices& notices, SessionWorkers& workers, RunTokens& runs,
                  UserDatabases& databases, KeptFiles& kept);
    DownloadQueue(const DownloadQueue&) = delete;  // its workers hold on to it
    DownloadQueue& operator=(const DownloadQueue&) = delete;

    // Pronunciations on their way at once: the file server's answers overlap.
    static constexpr std::size_t kSoundsInFlight = 4;

    // ---- Downloads of the choice page (window thread) ----

    // Starts a download and returns 0 at once.
    int DownLoadBook(const std::string& exeDir, const std::string& user, const std::string& id,
                     const std::string& code);
    // The login page of the latest login: hears a download's status texts.
    void SetLoginNotifyWnd(platform::HWND window) { m_hLoginNotifyWnd = window; }
    // Every download running now drops its content at its next word.
    void StopDownload();
    void AddDownload(const std::string& code);
    void RemoveDownload(const std::string& code);
    int IsNotDownloading(const std::string& code);
    bool IsDownloadFinished() const { return m_bFinished != 0; }
    // A guest's fresh study state for a downloaded textbook.
    void SaveDownloadedBook(const std::string& code, const std::string& exeDir, const std::string& folder,
                            const std::string& user, const std::string& id);

    // ---- The login run's fetch of one textbook, on the run's own thread ----

    void DownloadUserBookThread(SessionDownloadJob& job);

    // ---- Synchronisation (DownloadQueue_Sync.cpp) ----

    // 1 when the user's state of the textbook fits its file (or the file
    // has no words), else 0.
    int LoadUserBook(const std::string& code, const std::string& exeDir, const std::string& folder,
                     const std::string& user, const std::string& id);

private:
    enum class ContentResult { None, Stored, WriteFailed, Dropped };
    enum class StateResult {
        Failed,   // the reply's state could not be stored (reported)
        Nothing,  // there was none to store, or it was not to be stored
        Stored,
    };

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

    StateResult ParseUserBookThread(const SessionDownloadJob& job);
    // A textbook state stored by a download that then ended without the
    // textbook goes again, unless the textbook's file is there.
    void DropStateWithoutFile(const SessionDownloadJob& job);
    void ResetUserBookRound(SessionDownloadJob& job);

    CHttpRequest& m_http;
    SessionNotices& m_notices;
    SessionWorkers& m_workers;
    RunTokens& m_runs;
    UserDatabases& m_databases;
    KeptFiles& m_kept;
    std::atomic<platform::HWND> m_hLoginNotifyWnd{0};
    std::atomic<int> m_bFinished{0};
    // Codes of the textbooks whose download runs; a code may stand twice.
    std::vector<std::string> m_downloading;
    std::mutex m_downloadingMutex;  // guards m_downloading
};
