#pragma once
// The post-login work: after the login page's sign-in (CUser::Login) one
// worker, "login", brings the user's data up to date in the "temp" copy of
// the user's folder and moves it back:
//   wait for the previous login run to end -> bring back what a killed run
//   left in "temp" -> move "User" to "temp" -> send caches left unsent ->
//   the account's unfamiliar words -> every textbook of the account
//   (DownloadQueue::DownloadUserBookThread) -> move back -> the login's done message.
// The steps run one after another on the run's own thread, so none of them
// is still writing when a connection closes or a folder moves; each still
// sets its named event when it ends (RunTokens.h). Each run has its own
// parameters and token; a new login cancels the previous run and waits for
// its end before it touches a folder. Opening "User" is refused while a run
// has the user's data in "temp" (IsRunning).
//
// Start and IsRunning on any thread; the latest run's lock is a leaf lock.

#include <memory>
#include <mutex>
#include <string>

#include "platform/Window.h"

class CHttpRequest;
class DownloadQueue;
class KeptFiles;
class RunTokens;
class SessionNotices;
class SessionWorkers;
class UserDatabases;

// Parameters of the login work.
struct tagLoginParam {
    std::string exeDir;  // the data folder
    std::string folder;  // the folder word: always "temp"
    std::string reply;   // the whole login reply
    std::string user;
    std::string id;
};

class LoginRun {
public:
    LoginRun(CHttpRequest& http, SessionNotices& notices, SessionWorkers& workers, RunTokens& runs,
             UserDatabases& databases, DownloadQueue& downloads, KeptFiles& kept);
    LoginRun(const LoginRun&) = delete;  // its worker holds on to it
    LoginRun& operator=(const LoginRun&) = delete;

    // Starts the post-login work on a worker; the login page (notify) hears
    // its status texts and the done message, and later downloads' status texts
    // too. A run still going (cancelled or not) is cancelled and ends, its
    // data moved back, before the new one touches a folder. Raises what
    // starting a worker raises.
    void Start(const tagLoginParam& param, platform::HWND notify);
    // True from Start until the run's data is back in "User".
    bool IsRunning() const;

private:
    struct Run;

    void AfterLoginThread(const std::shared_ptr<Run>& run);
    // Brings back what an earlier run left in "temp", then moves the user's
    // folder there and opens its databases. False, with the user's folder as
    // it was, when the move could not be made whole.
    bool PrepareLoginFolders(const Run& run);
    void UploadPendingCaches(Run& run);
    // True when the book holds the account's words as the service sent them.
    bool DownloadUnfamiliarWordsThread(const Run& run);
    void FetchLoginBooks(Run& run);
    // The files of the run's folder kept aside that the run brought back.
    void NoteRestored(const Run& run);
    void QuitLoginDlg(Run& run, bool tellPage);

    CHttpRequest& m_http;
    SessionNotices& m_notices;
    SessionWorkers& m_workers;
    RunTokens& m_runs;
    UserDatabases& m_databases;
    DownloadQueue& m_downloads;
    KeptFiles& m_kept;
    // The latest login run; a new one waits for its end.
    mutable std::mutex m_loginRunMutex;
    std::shared_ptr<Run> m_loginRun;
};
