#pragma once
// CLexmoraApp: the program's application object. There is exactly one, the
// global theApp. Its start-up runs the whole program: the login frame, then
// the main window, each as a modal run, then the end of the session. It also
// holds the session values every window reads directly: the data folder, the
// signed-in user, the session object and this installation's guest id.
//
// Window thread only, but for ReportIdentity(), which the error reporter
// asks from any thread and which reads a copy published under a lock.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/common/PrivateInfo.h"
#include "data/net/ServiceErrorReporter.h"

class CUser;

class CLexmoraApp {
public:
    // The program's writable folder with a trailing "/": User/, db/, temp/, update/.
    std::string m_szExeDir;
    // The signed-in user; set by the login page.
    PrivateInfo m_info;
    // The session object, from the login page's set-up until the end.
    CUser* m_pUser = nullptr;
    // This installation's guest id; empty when none could be obtained.
    std::string m_szGuestId;

    // The program's arguments (without its own name).
    void SetCommandLine(std::vector<std::string> arguments) { m_arguments = std::move(arguments); }
    const std::vector<std::string>& CommandLine() const { return m_arguments; }
    // Started again after a switch of users ("false"): no automatic login.
    bool IsRestartWithoutAutoLogin() const { return m_arguments == std::vector<std::string>{"false"}; }

    // Runs the program: login frame, main window, end of the session.
    // Returns false, as there is nothing more to run after it.
    bool InitInstance();

    // Copies the user and guest id for the error reports and the path
    // configuration; called whenever m_info or m_szGuestId change.
    void PublishIdentity();
    ErrorReportIdentity ReportIdentity() const;

    // The main window that follows the login; the default is CLexmoraDlg.
    // Tests put a window of their own in place.
    using MainWindowRun = std::function<void()>;
    void SetMainWindowRun(MainWindowRun run) { m_mainWindowRun = std::move(run); }

    // Back to the state before start-up (tests).
    void Reset();

private:
    std::vector<std::string> m_arguments;
    MainWindowRun m_mainWindowRun;
    mutable std::mutex m_identityMutex;
    ErrorReportIdentity m_identity;
};

extern CLexmoraApp theApp;
