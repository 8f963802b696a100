#pragma once
// Scaffolding of the review pages' headless tests: a data folder of its own
// with a signed-in pupil (registered online or offline, or the guest), the
// unfamiliar-word book and log.db in the user's folder, a fake clock in a
// fixed time zone, the local service with the review endpoints and every
// base address pointed at it, a headless UI loop, a main window that records
// what the pages send it, and recorded reports and message boxes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/app/PathConfig.h"
#include "data/common/ErrorReport.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"
#include "platform/Clock.h"
#include "platform/FakePage.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "service/ReviewEndpoints.h"
#include "service/UploadEndpoints.h"
#include "tests/common/MessageLog.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/data/service_fixture.h"
#include "tests/pages/row_calls.h"
#include "tests/ui/skin_fixture.h"
#include "ui/DHtmlDialog.h"

namespace review_test {

namespace fs = std::filesystem;

using lexmora_test::MessageLog;

inline platform::FakePage& PageOf(const CDHtmlDialog& dialog) {
    return dynamic_cast<platform::FakePage&>(*dialog.GetPage());
}

// The names of the script calls as they were made, a list's rows in one.
inline std::vector<std::string> RawCallNames(const platform::FakePage& page, std::size_t from = 0) {
    std::vector<std::string> names;
    for (std::size_t i = from; i < page.ScriptCalls().size(); ++i) names.push_back(page.ScriptCalls()[i].name);
    return names;
}

// The names of the script calls made since `from`, a list's rows one by one.
inline std::vector<std::string> CallNames(const platform::FakePage& page, std::size_t from = 0) {
    std::vector<std::string> names;
    for (const auto& call : testsupport::RowByRow(page, from)) names.push_back(call.name);
    return names;
}

struct BookWord {
    std::string code;
    int flag = 0;
    int state = 1;  // days
    std::string addDate = "2013-05-06 08:00:00";
    int studyCount = 0;
    int localStudyCount = 0;
    int hardCount = 1;
    std::string spell = {};    // "spell-<code>" when empty
    std::string chinese = {};  // "生词<code><br>又一义" when empty
    std::string profile = "提示";
};

enum class SignIn { Online, Offline, Guest };

class ReviewTest : public ::testing::Test {
protected:
    static constexpr const char* kUser = "pupil";
    static constexpr const char* kUserId = "1001";

    ReviewTest()
        : env_("LEXMORA_HOME", home_.Path().string() + "/"),
          clock_(std::make_shared<platform::FakeClock>(ParseTime("2013-05-07 08:00:00"))),
          scopedClock_(clock_) {}

    void SetUp() override {
        ASSERT_TRUE(service_.Started());
        endpoints_ = service::RegisterReviewEndpoints(service_.Service());
        for (const std::string& path : service::kUploadPaths) {
            service_->Route(path, service::StoringHandler(service_->Uploads()));
        }
        previousReporter_ = SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(reportsMutex_);
            reports_.push_back(func + " | " + text);
        });
        SignInAs(SignIn::Online);
    }

    void TearDown() override {
        CUser::DestroyInstance();
        SetErrorReporter(previousReporter_);
    }

    void SignInAs(SignIn how) {
        CUser::DestroyInstance();
        PrivateInfo info;
        const bool guest = how == SignIn::Guest;
        info.user = guest ? "guest" : kUser;
        info.id = guest ? "-1" : kUserId;
        info.nickname = guest ? "游客" : "小明";
        info.offline = how == SignIn::Offline ? 1 : 0;
        session_ = CUser::GetInstance();
        session_->SetSignedInUser(info);
        fs::create_directories(UserDir());
    }

    fs::path UserDir() const { return home_.Path() / "User" / CUser::GetInstance()->Info().user; }
    std::string UserFile(const std::string& name) const { return (UserDir() / name).string(); }

    void AddWord(const BookWord& word) {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(UserFile("UnfamiliarWordsInfo.db"));
        const std::string spell = word.spell.empty() ? "spell-" + word.code : word.spell;
        const std::string chinese = word.chinese.empty() ? "生词" + word.code + "<br>又一义" : word.chinese;
        db.ExecDML(
            "insert into UnfamiliarWords values(?,?,?,?,?,?,?,'','',?,?,'unit1',?,0,?,?,0,?,?)",
            {std::int64_t{1001}, word.code, std::int64_t{word.state}, std::int64_t{word.flag}, word.addDate,
             word.addDate, spell, chinese, word.profile, std::vector<std::uint8_t>{}, std::int64_t{word.studyCount},
             std::int64_t{word.hardCount}, std::int64_t{word.localStudyCount}, "[&#602;]"});
    }

    int CountRows(const std::string& sql, const SqlParams& params = {}) {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(UserFile("UnfamiliarWordsInfo.db"));
        SqliteQuery query = db.Query(sql, params);
        return query.Eof() ? -1 : query.GetIntField(0);
    }

    std::vector<std::string> Reports() {
        std::lock_guard lock(reportsMutex_);
        return reports_;
    }

    // First: the clock's start is a local time of this zone.
    platform::ScopedTimeZone timeZone_{"CST-8"};
    testsupport::TempDir home_{"lexmora-review"};
    testsupport::ScopedEnv env_;
    std::shared_ptr<platform::FakeClock> clock_;
    platform::ScopedClock scopedClock_;
    platform::ScopedUiLoop loop_;
    lexmora_test::TempSkin skin_;
    platform::ScopedMessageBoxRecorder boxes_;
    lexmora_test::TestService service_;
    service::ReviewEndpoints endpoints_;
    MessageLog main_{"Quorvel"};
    CUser* session_ = nullptr;
    ErrorReporter previousReporter_;
    std::mutex reportsMutex_;
    std::vector<std::string> reports_;
};

}  // namespace review_test
