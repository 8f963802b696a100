// The local service's registration page: the page, new accounts that can
// sign in at once, and the names and values it refuses.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "data/net/HttpRequest.h"
#include "service/AccountEndpoints.h"
#include "service/RegisterPage.h"
#include "service/SampleData.h"
#include "tests/data/service_fixture.h"

namespace {

// Runs the registration page and the sign-in on one local service, so a test can register through
// the form and then check the account by signing in.
class RegisterPageTest : public lexmora_test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Both registrations get the same SampleData; with separate ones, an account made on the
        // page would be unknown to the sign-in.
        service::RegisterAccountEndpoints(service_.Service(), data);
        service::RegisterRegistrationPage(service_.Service(), data);
    }

    // Returns the reply's text alone, since the tests tell success from refusal by its result or
    // error element.
    std::string Register(const std::string& form) {
        std::string reply;
        (void)http.Post(service_->BaseUrl() + service::kRegisterPath, form, reply);
        return reply;
    }
    std::string SignIn(const std::string& user, const std::string& password) {
        return http.Get(BuildUrl(service_->BaseUrl(), service::kLoginPath, {{"user", user}, {"pwd", password}})).value;
    }

    std::shared_ptr<service::SampleData> data = std::make_shared<service::SampleData>();
    CHttpRequest http;
};

TEST_F(RegisterPageTest, ThePageOffersTheFormAndTheWayBack) {
    const HttpReply page = HttpGet(service_->BaseUrl() + service::kRegisterPath);
    ASSERT_TRUE(page.Ok()) << page.Reason();
    for (const char* part :
         {"<form id=\"form\"", "id=\"user\"", "id=\"password\"", "returnlogin", "注册", "返回登录", "textContent"}) {
        EXPECT_NE(page.body.find(part), std::string::npos) << part;
    }
    // Text set through innerHTML would be parsed as markup, while textContent shows it literally.
    EXPECT_EQ(page.body.find("innerHTML"), std::string::npos) << "service texts go in as text only";
}

TEST_F(RegisterPageTest, ANewAccountSignsInAtOnce) {
    // The escapes are the UTF-8 bytes of 安娜, three for each character, so the nickname check below
    // also covers the decoding.
    EXPECT_EQ(Register("user=anna&password=Tulip42&nickname=%E5%AE%89%E5%A8%9C"), "<result>ok</result>");
    const std::string reply = SignIn("anna", "Tulip42");
    // The sample pupil holds 1001, so the first new account is expected to get 1002.
    EXPECT_NE(reply.find("<user id=\"1002\""), std::string::npos) << reply;
    EXPECT_NE(reply.find("nickname=\"安娜\""), std::string::npos) << reply;
    EXPECT_NE(SignIn("anna", "wrong").find("<error>"), std::string::npos);
}

// Each form breaks one rule. The path case decodes to ../etc, so the name has to be judged after
// its escapes are resolved.
TEST_F(RegisterPageTest, RefusedRegistrationsSayWhy) {
    struct Case {
        const char* what;
        const char* form;
    } cases[] = {
        {"a taken name", "user=pupil&password=x"},
        {"the guest's name", "user=guest&password=x"},
        {"no password", "user=newbie&password="},
        {"no name", "password=x"},
        {"a path as the name", "user=..%2Fetc&password=x"},
        {"a name too long for the account table", "user=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa&password=x"},
    };
    for (const Case& c : cases) {
        const std::string reply = Register(c.form);
        EXPECT_NE(reply.find("<error>"), std::string::npos) << c.what << ": " << reply;
    }
    // The first case tried to register pupil with the password x; the old password still working
    // shows that the refusal changed nothing.
    EXPECT_NE(SignIn("pupil", "lexmora").find("<user id=\"1001\""), std::string::npos) << "the taken account stays";
}

TEST(RegisterForm, FieldsAreDecoded) {
    // One body covers the edge cases: a plus becomes a space, %3D turns into an equals sign only
    // after the pair is split, a field without one gets an empty value, the malformed %zz stays as
    // written, and an empty name is kept as a key.
    const std::map<std::string, std::string> fields = service::ParseFormBody("a=1+2&b=%E4%BD%A0%3D&c&d=%zz&=e");
    EXPECT_EQ(fields.at("a"), "1 2");
    EXPECT_EQ(fields.at("b"), "你=");
    EXPECT_EQ(fields.at("c"), "");
    EXPECT_EQ(fields.at("d"), "%zz");
    EXPECT_EQ(fields.at(""), "e");
}

}  // namespace
