#pragma once
// CLogDlg: the study-log tab page of the main window and the study-log
// cache. The page shows the pupil's study record as the service's page
// "<service>/book/studylog/?id=<user id>"; when that page cannot be loaded
// the local "NetError.htm" shows instead, once in the page's life. Beside
// its error page the page does nothing of its own: its two external
// methods do nothing.
//
// At the close of the main window, WriteCacheFile moves the rows of the
// user's log.db into "studylog_cache.xml" and, after an online login,
// UpdateCacheOfServer posts the file to the service and deletes it once the
// service answers ok (StudyLogCache.h). Both catch and report every failure;
// the closing goes on. UI thread only.

#include <optional>
#include <string>

#include "ui/DHtmlDialog.h"

class CLogDlg : public CDHtmlDialog {
public:
    static constexpr const char* kErrorPage = "NetError.htm";
    static constexpr const char* kLogPagePath = "/book/studylog/";

    CLogDlg();
    ~CLogDlg() override;

    // The installation's guest id, which a guest's cache carries as its
    // user; the main window hands it in (none: an empty user).
    void SetGuestId(std::string guestId) { m_guestId = std::move(guestId); }

    // The service's study-log page of a user.
    static std::string LogPageUrl(const std::string& userId);

    // Rows of dbPath into the cache file at xmlPath, the user element
    // carrying userId, or the guest id for "-1". True when rows were moved.
    bool WriteCacheFile(const std::string& xmlPath, const std::string& dbPath, const std::string& userId);
    // Posts the file (to the signed-in user's address) and deletes it once
    // the service took it. True when it did.
    bool UpdateCacheOfServer(const std::string& xmlPath);

    // Loads a local page; an empty name loads nothing.
    void GotoUrl(const std::string& pageName);

    void OnOK() override {}
    void OnCancel() override {}

    // ---- External methods of the page: both do nothing ----
    void downloadbook(std::string text);
    void studybook(std::string text);

protected:
    bool OnInitDialog() override;
    void OnNavigationFailed(const std::string& url, const std::string& error) override;
    bool PreTranslateMessage(unsigned msg, unsigned key) override { return IsTabPageFilteredInput(msg, key); }

private:
    std::optional<std::string> m_guestId;
    int m_errorPageCount = 0;
};
