#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/SiteJump.h"
#include "app/UrlOpener.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "service/SiteEndpoints.h"
#include "tests/common/Files.h"
#include "tests/common/ScopedEnv.h"
#include "tests/data/service_fixture.h"

namespace {

namespace fs = std::filesystem;

// Digests worked out apart from the program, of the input's bytes in code
// page 936: printf '%s' 'lexmorakey:1700000000小明' | iconv -f UTF-8 -t CP936 | sha1sum
TEST(SiteJumpTokenTest, IsTheSha1OfSecretColonTimestampAndUserInCodePage936) {
    struct Case {
        const char* secret;
        const char* timestamp;
        const char* user;
        const char* token;
    } cases[] = {
        {"lexmorakey", "1700000000", "pupil", "eb1e7de0e3450e78b28ebf4f3504d40d8564eefa"},
        {"lexmorakey", "1700000000", "小明", "d47831f2eafcb26efd9f3f437cb62ce244b4752f"},
        {"lexmorakey", "1700000000", "王小丽", "c033f1f2767ec534708dc98862e06f58299f6eef"},
        {"abcdefghij", "", "guest", "a5c6a97724e56f130c8ef058a2c5a7f617111ce0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::SiteJumpToken(c.secret, c.timestamp, c.user), c.token) << c.user;
        EXPECT_EQ(service::ExpectedJumpToken(c.secret, c.timestamp, c.user), c.token) << c.user;
    }
}

// A user name with "&" or "=" stays one value of the address.
TEST(SiteJumpTokenTest, AddressValuesArePercentEncoded) {
    EXPECT_EQ(app::SiteJumpAddress("http://127.0.0.1:1", "17", "a&b=c", "t0", "/class/"),
              "http://127.0.0.1:1/jump/?timestamp=17&username=a%26b%3Dc&token=t0&url=%2Fclass%2F");
}

TEST(SiteJumpTokenTest, FirstLineOfTheTimestampFile) {
    const fs::path folder = lexmora_test::TestService::NewFolder();
    struct Case {
        const char* bytes;
        const char* line;
    } cases[] = {{"1700000000\n", "1700000000"}, {"1700000000\r\nmore\n", "1700000000"}, {"", ""}, {"17", "17"}};
    for (const auto& c : cases) {
        const std::string path = (folder / "TimeStamp.txt").string();
        testsupport::WriteFile(path, c.bytes);
        EXPECT_EQ(app::ReadFirstLine(path), std::optional<std::string>(c.line)) << c.bytes;
    }
    EXPECT_EQ(app::ReadFirstLine((folder / "none.txt").string()), std::nullopt);
    fs::remove_all(folder);
}

class SiteJumpTest : public lexmora_test::ServiceTest {
protected:
    SiteJumpTest() : home_(lexmora_test::TestService::NewFolder()), env_("LEXMORA_HOME", home_.string() + "/") {
        service::RegisterSiteEndpoints(service_.Service());
    }
    ~SiteJumpTest() override { fs::remove_all(home_); }

    fs::path home_;
    testsupport::ScopedEnv env_;
    app::ScopedUrlRecorder browser_;
};

// The address opened is one the maker site accepts: its own timestamp and
// a token made with the shared secret.
TEST_F(SiteJumpTest, OpensAPageTheSiteSignsTheUserInTo) {
    ASSERT_EQ(app::OpenSiteWithToken("/homepage/", "pupil"), app::SiteJumpResult::Opened);
    ASSERT_EQ(browser_.Urls().size(), 1u);
    const std::string url = browser_.Urls()[0];
    EXPECT_EQ(url.rfind(service_->BaseUrl() + "/jump/?timestamp=", 0), 0u) << url;
    EXPECT_NE(url.find("&username=pupil&"), std::string::npos) << url;
    EXPECT_NE(url.find("&url=%2Fhomepage%2F"), std::string::npos) << url;
    EXPECT_FALSE(CHttpRequest().Get(url).value.empty()) << "the site refused " << url;
    EXPECT_TRUE(fs::exists(home_ / "TimeStamp.txt"));
    // The site checks the token: another user's name with it is refused.
    std::string other = url;
    other.replace(other.find("username=pupil"), 14, "username=pupik");
    EXPECT_TRUE(CHttpRequest().Get(other).value.empty()) << other;
}

// A site that answers with an error page gives no timestamp: the one of an
// earlier jump serves, and without one nothing opens.
TEST_F(SiteJumpTest, AnErrorPageIsNoTimestamp) {
    service_->SetFault("/timestamp", service::Fault::Answer(500, "<html><body>Internal error</body></html>"));
    EXPECT_EQ(app::OpenSiteWithToken("/homepage/", "pupil"), app::SiteJumpResult::NoTimestamp);
    EXPECT_TRUE(browser_.Urls().empty());

    testsupport::WriteFile(home_ / "TimeStamp.txt", "1600000000\n");
    EXPECT_EQ(app::OpenSiteWithToken("/homepage/", "pupil"), app::SiteJumpResult::Opened);
    EXPECT_EQ(testsupport::ReadFile(home_ / "TimeStamp.txt"), "1600000000\n");
    ASSERT_EQ(browser_.Urls().size(), 1u);
    EXPECT_NE(browser_.Urls()[0].find("timestamp=1600000000&"), std::string::npos) << browser_.Urls()[0];
}

// Without an answer the timestamp of an earlier jump serves; without any
// timestamp at all nothing opens.
TEST_F(SiteJumpTest, ASiteThatDoesNotAnswer) {
    ScopedSetting deadSite(Setting::MakerSiteUrl,
                           "http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()));
    EXPECT_EQ(app::OpenSiteWithToken("/homepage/", "pupil"), app::SiteJumpResult::NoTimestamp);
    EXPECT_TRUE(browser_.Urls().empty());

    testsupport::WriteFile(home_ / "TimeStamp.txt", "1600000000\n");
    EXPECT_EQ(app::OpenSiteWithToken("/homepage/", "pupil"), app::SiteJumpResult::Opened);
    ASSERT_EQ(browser_.Urls().size(), 1u);
    EXPECT_NE(browser_.Urls()[0].find("timestamp=1600000000&"), std::string::npos);
    EXPECT_NE(browser_.Urls()[0].find("token=" + app::SiteJumpToken(Settings::SiteJumpSecret(), "1600000000", "pupil")),
              std::string::npos);
}

}  // namespace
