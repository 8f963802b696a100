/*
 * Shows the service's study log in an HTML dialog and moves local log rows through a cache file to
 * the service. For a guest, SetGuestId has to come before WriteCacheFile, and WriteCacheFile
 * before UpdateCacheOfServer, which sends the file the former left at the path. The signed-in user
 * is read from CUser at the moment of each use, not kept here.
 */
#include "pages/LogDlg.h"

#include <exception>

#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "data/session/User.h"
#include "pages/StudyLogCache.h"

namespace {

constexpr const char* kWriteFunc = "void CLogDlg::WriteCacheFile(char strXmlPath[],char strDbPath[],char strUserId[])";
constexpr const char* kUploadFunc = "void CLogDlg::UpdateCacheOfServer(char strXmlPath[])";

}  // namespace

CLogDlg::CLogDlg() {
    // Registered although both bodies are empty, so a page script that calls either name finds a
    // method.
    AddExternalMethod("downloadbook", &CLogDlg::downloadbook);
    AddExternalMethod("studybook", &CLogDlg::studybook);
}

CLogDlg::~CLogDlg() = default;

std::string CLogDlg::LogPageUrl(const std::string& userId) {
    return BuildUrl(Settings::ServiceUrl(), kLogPagePath, {{"id", userId}});
}

bool CLogDlg::OnInitDialog() {
    CDHtmlDialog::OnInitDialog();
    // A page of the service: it may scroll.
    SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER);
    Navigate(LogPageUrl(CUser::GetInstance()->Info().id));
    return true;
}

// The service's page did not load: the local error page says so, once. A
// later failure (the error page's own, say) shows the browser's page.
void CLogDlg::OnNavigationFailed(const std::string&, const std::string&) {
    if (m_errorPageCount != 0) return;
    // Counted before the navigation, so that a failure of the error page itself returns above
    // instead of loading it again without end.
    m_errorPageCount = 1;
    GotoUrl(kErrorPage);
}

void CLogDlg::GotoUrl(const std::string& pageName) {
    if (pageName.empty()) return;
    Guarded("void CLogDlg::GotoUrl(CString pszUrl)", "加载网页出现错误", [&] { NavigateLocal(pageName); });
}

bool CLogDlg::WriteCacheFile(const std::string& xmlPath, const std::string& dbPath, const std::string& userId) {
    return Guarded(kWriteFunc, "写缓存文件出现错误", [&] {
        const std::string fileUser = userId != "-1" ? userId : m_guestId.value_or(std::string());
        // Only Written gives true; each other result of the move comes back as false.
        return studylog::MoveLogsIntoCache(xmlPath, dbPath, fileUser) == studylog::WriteResult::Written;
    });
}

bool CLogDlg::UpdateCacheOfServer(const std::string& xmlPath) {
    return Guarded(kUploadFunc, "更新服务器缓存出错", [&] {
        // The request lives for this one upload, and the caller waits until it has ended.
        CHttpRequest http;
        return studylog::UploadCacheFile(xmlPath, CUser::GetInstance()->Info(), http) ==
               studylog::UploadResult::Accepted;
    });
}

void CLogDlg::downloadbook(std::string) {}

void CLogDlg::studybook(std::string) {}
