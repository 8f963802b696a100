#include <gtest/gtest.h>

#include <string>

#include "app/UserLine.h"

namespace {

struct UserLineCase {
    const char* name;
    bool offline;
    const char* expected;
};

// The name is padded to 11 bytes as code page 936 counts them: a Chinese
// character is two bytes there (three in UTF-8).
TEST(UserLineTest, PadsTheNameToElevenCodePageBytes) {
    const UserLineCase cases[] = {
        {"pupi", false, "用户:pupi       >联机"},           // 4 bytes: 7 blanks
        {"小明", false, "用户:小明       >联机"},           // 4 bytes in CP936, 6 in UTF-8: still 7 blanks
        {"小明ab", true, "用户:小明ab     >本地"},          // 6 bytes
        {"abcdefghijk", false, "用户:abcdefghijk>联机"},    // 11 bytes: no blank
        {"李小明同学们", false, "用户:李小明同学们>联机"},  // 12 bytes: left as it is
        {"", true, "用户:           >本地"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::UserLineText(c.name, c.offline), c.expected) << c.name;
    }
}

}  // namespace
