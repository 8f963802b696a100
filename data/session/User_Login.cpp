// CUser: the sign-in on the window thread. The service is asked for the
// account; with a user, the post-login work starts (LoginRun.h).

#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/FileNames.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "data/session/LoginReply.h"
#include "data/session/User.h"
#include "platform/Window.h"

namespace {

constexpr const char* kLoginFunc = "PrivateInfo CUser::Login";

void ReportRefused(const char* func, const std::vector<std::string>& refused) {
    for (const std::string& why : refused) ReportError(func, why);
}

}  // namespace

PrivateInfo CUser::Login(const std::string& user, const std::string& password) {
    PrivateInfo info;
    m_loginAnswered = false;
    try {
        m_notices.SendLoginStarts(m_notices.LoginPage());
        m_notices.SendStatus(m_notices.LoginPage(), "正在登陆服务器...");
        const std::string url = BuildUrl(Settings::ServiceUrl(), "/login/",
                                         {{"user", user}, {"pwd", password}, {"has_word", "1"}});
        const std::string reply = m_http.Get(url).value;
        info = GetUserInfoFromXML(user, reply);
        info.password = password;
        if (!IsPlainFileName(info.user)) info.user.clear();
        SetUser(info);
        if (info.user.empty()) {
            m_notices.SendNoUser(m_notices.LoginPage());
            return info;
        }
        StartLoginThread(reply, info.user, info.id);
    } catch (...) {
        ReportCaught(kLoginFunc, "Login", password);
        // No login work runs, so nothing will ever end it: the page is told now.
        if (!info.user.empty()) m_notices.SendNoUser(m_notices.LoginPage());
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
