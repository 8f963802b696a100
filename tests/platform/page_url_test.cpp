#include <gtest/gtest.h>

#include <string>

#include "platform/Page.h"

namespace {

TEST(PageUrl, OriginIsSchemeHostAndPort) {
    struct Case {
        const char* url;
        const char* origin;
    };
    for (const Case& c :
         {Case{"http://127.0.0.1:8765/register?a=b", "http://127.0.0.1:8765"},
          Case{"HTTP://Example.ORG", "http://example.org"}, Case{"https://127.0.0.1:8765#x", "https://127.0.0.1:8765"},
          Case{"http://127.0.0.1:8765@evil.example/", "http://evil.example"},
          Case{"http://a@b@127.0.0.1:1/", "http://127.0.0.1:1"}, Case{"http://127.0.0.1:80/x", "http://127.0.0.1"},
          Case{"https://host:443", "https://host"}, Case{"https://host:80", "https://host:80"},
          Case{"http://:8765/", ""}, Case{"file:///skin/default/html/a.htm", ""}, Case{"javascript:alert(1)", ""},
          Case{"http:///nohost", ""}, Case{"", ""}}) {
        EXPECT_EQ(platform::OriginOf(c.url), c.origin) << c.url;
    }
}

TEST(PageUrl, FileUrlEncodesWhatAnAddressCannotHold) {
    EXPECT_EQ(platform::FileUrl("/opt/lexmora/skin/default/html/Book Page.htm"),
              "file:///opt/lexmora/skin/default/html/Book%20Page.htm");
    EXPECT_EQ(platform::FileUrl("/a/#?%/学"), "file:///a/%23%3F%25/%E5%AD%A6");
}

TEST(PageUrl, OnlySkinPagesAndTheServicesOriginAreBridged) {
    const platform::PageAccess access{"/opt/lexmora/skin/default/", "http://127.0.0.1:8765"};
    struct Case {
        std::string url;
        bool bridged;
    };
    for (const Case& c : {
             Case{"file:///opt/lexmora/skin/default/html/login.htm", true},
             Case{"file:///opt/lexmora/skin/default/html/login.htm?x#y", true},
             Case{"FILE:///opt/lexmora/skin/default/html/a%20b.htm", true},
             Case{"http://127.0.0.1:8765/register", true},
             Case{"http://127.0.0.1:8765", true},
             Case{"http://127.0.0.1:8766/register", false},
             Case{"https://127.0.0.1:8765/register", false},
             Case{"http://127.0.0.1:8765@evil.example/", false},
             Case{"http://localhost:8765/register", false},
             Case{"file:///opt/lexmora/skin/default", false},
             Case{"file:///opt/lexmora/skin/defaultx/a.htm", false},
             Case{"file:///opt/lexmora/skin/default/html/../../../../etc/passwd", false},
             Case{"file:///opt/lexmora/skin/default/html/%2e%2e/%2E%2E/x.htm", false},
             Case{"file:///opt/lexmora/skin/default/html%2F..%2Fx.htm", false},
             Case{"file:///opt/lexmora/skin/default/a%00.htm", false},
             Case{"file:///opt/lexmora/skin/default/a%zz.htm", false},
             Case{"file://host/opt/lexmora/skin/default/a.htm", false},
             Case{"about:blank", false},
             Case{"", false},
         }) {
        EXPECT_EQ(platform::IsBridgedUrl(c.url, access), c.bridged) << c.url;
    }
    EXPECT_FALSE(platform::IsBridgedUrl("http://127.0.0.1:8765/x", {"/skin/", ""})) << "no service: none";
    EXPECT_FALSE(platform::IsBridgedUrl("file:///x/a.htm", {"", ""})) << "no skin folder: none";
}

}  // namespace
