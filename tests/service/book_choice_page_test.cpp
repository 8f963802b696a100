// The local service's textbook list: one card per textbook of the data set,
// each button carrying its code for window.external.studybook, texts
// escaped, and a page that says so for a user the service does not know.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "service/BookChoicePage.h"
#include "service/SampleData.h"
#include "service/ServiceTypes.h"

namespace {

service::ServiceReply Ask(const std::string& id) {
    static const auto data = std::make_shared<service::SampleData>(service::SampleData::BuiltInFolder());
    service::ServiceRequest request;
    request.method = "GET";
    request.path = service::kBookChoicePath;
    request.params.emplace("id", id);
    return service::BookChoicePageHandler(data)(request);
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(BookChoicePageTest, OneCardPerTextbookWithItsCodeOnItsButton) {
    for (const char* id : {"1001", "-1"}) {
        const service::ServiceReply reply = Ask(id);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
        EXPECT_EQ(Count(reply.body, "<li class=\"book\">"), 3) << id;
        for (const char* code : {"pep3a", "pep4b", "wy7a"}) {
            EXPECT_NE(reply.body.find(std::string("data-code=\"") + code + "\""), std::string::npos) << code;
        }
        EXPECT_NE(reply.body.find("初中英语七年级上册"), std::string::npos);
        EXPECT_NE(reply.body.find("3 个单元 · 15 个单词"), std::string::npos);
        EXPECT_NE(reply.body.find("host.studybook(button.getAttribute(\"data-code\"))"), std::string::npos);
        EXPECT_EQ(reply.body.find("http"), std::string::npos);  // nothing fetched from elsewhere
    }
}

TEST(BookChoicePageTest, AUserTheServiceDoesNotKnowGetsNoBooks) {
    const service::ServiceReply reply = Ask("4242");
    EXPECT_EQ(Count(reply.body, "<li class=\"book\">"), 0);
    EXPECT_NE(reply.body.find("没有找到这个用户"), std::string::npos);
}

TEST(BookChoicePageTest, TextsAreEscaped) {
    EXPECT_EQ(service::EscapeHtml("<b>\"A&B\" 'c'</b>"), "&lt;b&gt;&quot;A&amp;B&quot; &#39;c&#39;&lt;/b&gt;");
}

}  // namespace
