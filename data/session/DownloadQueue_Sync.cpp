// DownloadQueue: the user's textbook state coming down with a textbook
// reply: read, stored in place of the local rows, compared with the textbook
// file, and reset on the service when it does not fit.

#include <string>

#include "data/common/ErrorReport.h"
#include "data/common/FileNames.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "data/session/DownloadQueue.h"
#include "data/session/RunTokens.h"
#include "data/session/SessionNotices.h"
#include "data/session/UserDatabases.h"
#include "data/userbook/UserBookStateReply.h"
#include "platform/Event.h"

namespace {

constexpr const char* kParseFunc = "UINT CUser::ParseUserBookThread(LPVOID)";

}  // namespace

DownloadQueue::StateResult DownloadQueue::ParseUserBookThread(const SessionDownloadJob& job) {
    platform::SetEventOnExit done(SessionEventOf(SessionEvent::DownloadUserBook));
    try {
        m_notices.SendStatus(job.notify, "正在解析XML文档，提取用户教材信息....");
        UserBookStates states = ReadUserBookStates(job.strings.reply, [&] { return ShouldLeave(job); });
        for (const std::string& why : states.refused) ReportError(kParseFunc, why);
        // A reply for one textbook changes that textbook's state only.
        std::erase_if(states.books, [&](const auto& entry) {
            if (entry.first == job.strings.bookCode) return false;
            ReportError(kParseFunc, "state of \"" + entry.first + "\" in the reply for \"" + job.strings.bookCode +
                                        "\": not stored");
            return true;
        });
        if (states.stopped || ShouldLeave(job) || job.keepLocalState || states.books.empty()) {
            return StateResult::Nothing;
        }
        return m_databases.UserBook().SaveUnitsTransaction(states.books) ? StateResult::Stored : StateResult::Failed;
    } catch (...) {
        ReportCaught(kParseFunc, "ParseUserBookThread");
    }
    return StateResult::Failed;
}

int DownloadQueue::LoadUserBook(const std::string& code, const std::string& exeDir, const std::string& folder,
                                const std::string& user, const std::string& /*id*/) {
    UserUnitMap units;
    m_databases.WithDb([&](CDBAccess& db) { db.LoadUserUnits(code, units); });
    if (!IsPlainFileName(user) || (folder != "User" && folder != "temp")) return 1;
    // Read apart from the session's textbook object, so that the window
    // thread never waits for a file read.
    CBook content;
    if (content.read(exeDir + folder + "/" + user + "/books/" + BookFileName(code)) != CBook::kOk) return 1;
    return StateFitsBook(units, content);
}

int DownloadQueue::StateFitsContent(const std::string& code, const CBook& content) {
    UserUnitMap units;
    m_databases.WithDb([&](CDBAccess& db) { db.LoadUserUnits(code, units); });
    return StateFitsBook(units, content);
}

void DownloadQueue::ResetUserBookRound(SessionDownloadJob& job) {
    const tagUserStrings& s = job.strings;
    job.strings.reply = m_http
                            .Get(BuildUrl(
                                Settings::ServiceUrl(), "/getbook/",
                                {{"userid", s.id}, {"bookcode", s.bookCode}, {"has_code", "1"}, {"reset_type", "2"}}))
                            .value;
    SessionEventOf(SessionEvent::DownloadUserBook).Reset();
    if (ShouldLeave(job)) return;
    ParseUserBookThread(job);
}
