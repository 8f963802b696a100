// The installation's guest id: the mark, which replies give an id, and the
// first, second and later starts against the local service.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "data/common/ErrorReport.h"
#include "data/net/HttpRequest.h"
#include "data/startup/GuestId.h"
#include "platform/Clock.h"
#include "platform/TimeZone.h"
#include "service/GuestIdEndpoints.h"
#include "tests/common/Files.h"
#include "tests/common/TempDir.h"
#include "tests/data/service_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(GuestMark, SevenNumbersRunTogetherWithoutPadding) {
    platform::ScopedTimeZone zone("CST-8");
    struct Case {
        std::time_t utc;
        int ms;
        const char* mark;
    } cases[] = {
        {1804107967, 89, "20273456789"},         // 2027-03-04 05:06:07 local
        {1829231999, 999, "20271219235959999"},  // 2027-12-19 23:59:59 local
        {1798732800, 0, "2027110000"},           // 2027-01-01 00:00:00 local
    };
    for (const Case& c : cases) EXPECT_EQ(MakeGuestMark(c.utc, c.ms), c.mark) << c.utc;
}

TEST(GuestIdReply, OnlyAShortPlainTokenIsAGuestId) {
    struct Case {
        const char* what;
        std::string reply;
        std::optional<std::string> id;
    } cases[] = {
        {"declaration and tags", R"(<?xml version="1.0" encoding="utf-8"?><result><id>123</id></result>)", "123"},
        {"upper-case declaration", R"(<?xml version="1.0" encoding="UTF-8"?><result><id>a-7_Z</id></result>)", "a-7_Z"},
        {"no tags at all", "123", "123"},
        {"white space around", "\r <result><id>77</id></result>\r", "77"},
        {"32 characters", std::string(32, 'x'), std::string(32, 'x')},
        {"33 characters", std::string(33, 'x'), std::nullopt},
        {"an HTML page", "<html><body><h1>502 Bad Gateway</h1></body></html>", std::nullopt},
        {"a refusal", "<xml><error>No installation mark.</error></xml>", std::nullopt},
        {"empty", "", std::nullopt},
        {"only tags", "<result><id></id></result>", std::nullopt},
        {"a path", "<id>../../etc</id>", std::nullopt},
        {"a space inside", "<id>12 34</id>", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(GuestIdFromReply(c.reply), c.id) << c.what;
}

// The service's guest-id endpoint answers with whatever the test puts up.
class GuestIdStart : public lexmora_test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        service_->Route(service::kGuestIdPath, [this](const service::ServiceRequest&) {
            service::ServiceReply reply;
            reply.body = nextReply;
            return reply;
        });
        service_->Route(service::kSetupLogPath, [](const service::ServiceRequest&) {
            return service::ServiceReply{200, "<result>ok</result>"};
        });
        previousReporter = SetErrorReporter(
            [this](const std::string&, const std::string& text) { reports.push_back(text); });
    }
    void TearDown() override { SetErrorReporter(previousReporter); }

    std::string Start() { return InitGuestId(appData.string(), http); }
    std::size_t Asked() const { return service_->RequestsTo(service::kGuestIdPath).size(); }
    std::size_t SetUps() const { return service_->RequestsTo(service::kSetupLogPath).size(); }
    std::string File() const { return testsupport::ReadFile(appData / kGuestIdFileName); }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(1804107967);
    platform::ScopedClock scopedClock{clock};
    platform::ScopedTimeZone zone{"CST-8"};
    testsupport::TempDir home;
    fs::path appData = home.Path() / "config" / "Kestrana";
    CHttpRequest http;
    std::string nextReply = R"(<?xml version="1.0" encoding="utf-8"?><result><id>123</id></result>)";
    std::vector<std::string> reports;
    ErrorReporter previousReporter;
};

TEST_F(GuestIdStart, TheFirstStartAsksWithAMarkAndKeepsTheId) {
    EXPECT_EQ(Start(), "123");
    ASSERT_EQ(Asked(), 1u);
    const std::string mark = service_->RequestsTo(service::kGuestIdPath)[0].Param("mark");
    EXPECT_EQ(mark.rfind("2027345", 0), 0u) << mark;
    const std::string file = File();
    EXPECT_NE(file.find("[User]"), std::string::npos) << file;
    EXPECT_NE(file.find("Mac=" + mark), std::string::npos) << file;
    EXPECT_NE(file.find("Id=123"), std::string::npos) << file;
    ASSERT_EQ(SetUps(), 1u);
    EXPECT_EQ(service_->RequestsTo(service::kSetupLogPath)[0].Param("id"), "123");
}

TEST_F(GuestIdStart, ASecondStartReadsTheFileAndSendsNothing) {
    ASSERT_EQ(Start(), "123");
    nextReply = "<result><id>999</id></result>";
    EXPECT_EQ(Start(), "123");
    EXPECT_EQ(Asked(), 1u);
    EXPECT_EQ(SetUps(), 1u);
}

TEST_F(GuestIdStart, ADeletedFileIsAskedForAgainWithANewMark) {
    ASSERT_EQ(Start(), "123");
    const std::string firstMark = service_->RequestsTo(service::kGuestIdPath)[0].Param("mark");
    fs::remove(appData / kGuestIdFileName);
    clock->AdvanceSeconds(3600);
    nextReply = "<result><id>456</id></result>";
    EXPECT_EQ(Start(), "456");
    ASSERT_EQ(Asked(), 2u);
    EXPECT_NE(service_->RequestsTo(service::kGuestIdPath)[1].Param("mark"), firstMark);
    EXPECT_NE(File().find("Id=456"), std::string::npos);
}

TEST_F(GuestIdStart, AReplyThatIsNoIdIsNotStoredAndTheNextStartAsksAgain) {
    nextReply = "<html><body>Service Unavailable</body></html>";
    EXPECT_EQ(Start(), "");
    EXPECT_FALSE(fs::exists(appData / kGuestIdFileName));
    EXPECT_EQ(SetUps(), 0u);
    EXPECT_FALSE(reports.empty());
    nextReply = "<result><id>123</id></result>";
    EXPECT_EQ(Start(), "123");
    EXPECT_EQ(Asked(), 2u);
}

TEST_F(GuestIdStart, WithoutTheServiceTheIdStaysEmptyQuietly) {
    ScopedSetting dead(Setting::ServiceUrl,
                       "http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()));
    EXPECT_EQ(Start(), "");
    EXPECT_FALSE(fs::exists(appData / kGuestIdFileName));
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(GuestIdStart, AnUnusableFileCountsAsMissing) {
    for (const char* content : {"this is no key file", "[User]\nMac=1\n", "[User]\nMac=1\nId=<html>\n"}) {
        testsupport::WriteFile(appData / kGuestIdFileName, content);
        EXPECT_EQ(Start(), "123") << content;
        EXPECT_NE(File().find("Id=123"), std::string::npos);
    }
    EXPECT_EQ(Asked(), 3u);
}

TEST_F(GuestIdStart, TheAppDataFolderIsMadeForItsOwnerOnly) {
    ASSERT_EQ(Start(), "123");
    EXPECT_EQ(fs::status(appData).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(GuestIdService, GivesANewIdPerInstallationAndLogsTheSetUp) {
    lexmora_test::TestService local;
    ASSERT_TRUE(local.Started());
    auto ids = std::make_shared<service::GuestIds>();
    service::RegisterGuestIdEndpoints(local.Service(), ids);
    testsupport::TempDir first;
    testsupport::TempDir second;
    CHttpRequest http;
    const std::string a = InitGuestId(first.Path().string(), http);
    const std::string b = InitGuestId(second.Path().string(), http);
    EXPECT_TRUE(IsGuestIdToken(a));
    EXPECT_TRUE(IsGuestIdToken(b));
    EXPECT_NE(a, b);
    EXPECT_EQ(ids->SetUps(), (std::set<std::string>{a, b}));
    EXPECT_EQ(http.Get(local->BaseUrl() + "/setup_log/?id=42").value.find("<error>") != std::string::npos, true)
        << "an id the service never gave";
}

}  // namespace
