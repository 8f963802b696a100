// CUser: what the service hears of a guest (entry and exit with the
// installation's guest id), the textbook download count it gives the guest
// account, and the logout of a registered user. All on the window thread,
// each blocking it for one bounded request. The guest password and a user's
// password go into the request's query only, never into a report.

#include <tinyxml.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "data/net/ReplyXml.h"
#include "data/session/User.h"

namespace {

constexpr const char* kGuestEnterPath = "/kestrana/guest_enter/";
constexpr const char* kLoginPath = "/login/";
constexpr const char* kLogoutPath = "/logout/";
constexpr const char* kGuestUser = "guest";
constexpr const char* kGuestId = "-1";

constexpr const char* kDownCountFunc = "void CUser::GetDownloadPeopleCount()";
constexpr const char* kDownCountText = "GetDownloadPeopleCount()";

// Anyone who is not a guest by id or by name has an account to log out of.
bool IsRegistered(const PrivateInfo& info) {
    return info.id != kGuestId && info.user != kGuestUser;
}

// The text of the last <downcount> child of the reply's root, or nothing when
// there is none. Throws std::runtime_error for a reply that is no document.
std::optional<std::string> ReadDownCount(const std::string& reply) {
    TiXmlDocument document;
    if (const ReplyXmlResult parsed = ParseReplyXml(reply, ReplyKind::DownCount, document); !parsed) {
        // Past every limit is no slip of the service: the report says which.
        if (parsed.overLimit) throw std::runtime_error("download count reply refused: " + parsed.why);
        throw std::runtime_error("download count reply is no XML document");
    }
    const TiXmlElement* root = document.RootElement();
    if (!root) throw std::runtime_error("download count reply is no XML document");
    std::optional<std::string> count;
    for (const TiXmlElement* e = root->FirstChildElement("downcount"); e; e = e->NextSiblingElement("downcount")) {
        count = e->GetText() ? e->GetText() : "";
    }
    return count;
}

}  // namespace

bool CUser::GuestEnter(const std::string& guestId, int type) {
    // The service learns of the guest only; the reply carries nothing we use.
    const std::string url = BuildUrl(Settings::ServiceUrl(), kGuestEnterPath,
                                     {{"id", guestId}, {"type", std::to_string(type)}});
    return !m_http.Get(url).value.empty();
}

void CUser::GetDownloadPeopleCount() {
    try {
        const std::string url = BuildUrl(Settings::ServiceUrl(), kLoginPath,
                                         {{"user", kGuestUser}, {"pwd", Settings::GuestPassword()}});
        const std::string reply = m_http.Get(url).value;
        // No answer: the count keeps the text it had.
        if (reply.empty()) return;
        if (const std::optional<std::string> count = ReadDownCount(reply)) m_strDownCount = *count;
    } catch (...) {
        ReportCaught(kDownCountFunc, kDownCountText);
    }
}

bool CUser::Logout(const PrivateInfo& info) {
    if (info.IsOffline()) return false;
    const std::string url = BuildUrl(Settings::ServiceUrl(), kLogoutPath,
                                     {{"user", info.user}, {"pwd", info.password}});
    return !m_http.Get(url).value.empty();
}

bool CUser::EndServiceSession(const PrivateInfo& info, const std::string& guestId) {
    return IsRegistered(info) ? Logout(info) : GuestEnter(guestId, 2);
}
