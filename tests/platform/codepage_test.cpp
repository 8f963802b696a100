#include "platform/Codepage.h"

#include <gtest/gtest.h>

namespace {

using platform::Cp936ToUtf8;
using platform::Utf8ToCp936;

struct CodepageCase {
    const char* utf8;
    const char* cp936;
};

class CodepageRoundTrip : public ::testing::TestWithParam<CodepageCase> {};

TEST_P(CodepageRoundTrip, ConvertsBothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(Utf8ToCp936(c.utf8), c.cp936);
    EXPECT_EQ(Cp936ToUtf8(c.cp936), c.utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodepageRoundTrip,
                         ::testing::Values(CodepageCase{"", ""}, CodepageCase{"apple", "apple"},
                                           CodepageCase{"\xE4\xB8\xAD", "\xD6\xD0"},                            // 中
                                           CodepageCase{"n. \xE8\x8B\xB9\xE6\x9E\x9C", "n. \xC6\xBB\xB9\xFB"},  // 苹果
                                           CodepageCase{"\xEF\xBC\x8C", "\xA3\xAC"}));  // full-width comma

TEST(Codepage, CutsAtCharacterBoundary) {
    // "a中文" is 1 + 2 + 2 bytes in CP936.
    const char* text = "a\xE4\xB8\xAD\xE6\x96\x87";
    EXPECT_EQ(Utf8ToCp936(text, 5), "a\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Utf8ToCp936(text, 4), "a\xD6\xD0");  // never half of 文
    EXPECT_EQ(Utf8ToCp936(text, 2), "a");
    EXPECT_EQ(Utf8ToCp936(text, 0), "");
    EXPECT_EQ(Utf8ToCp936("abcdef", 3), "abc");
}

TEST(Codepage, UnrepresentableAndMalformedInputBecomeReplacements) {
    // An emoji has no CP936 form; a lone continuation byte is not UTF-8.
    EXPECT_EQ(Utf8ToCp936("a\xF0\x9F\x98\x80"
                          "b"),
              "a?b");
    EXPECT_EQ(Utf8ToCp936("a\x80"
                          "b"),
              "a?b");
    // A lead byte with no trail byte at the end of a field.
    EXPECT_EQ(Cp936ToUtf8("a\xD6"), "a\xEF\xBF\xBD");
}

TEST(Codepage, LongTextsConvertWhole) {
    std::string utf8;
    std::string cp936;
    for (int i = 0; i < 5000; ++i) {
        utf8 += "\xE4\xB8\xAD";
        cp936 += "\xD6\xD0";
    }
    EXPECT_EQ(Utf8ToCp936(utf8), cp936);
    EXPECT_EQ(Cp936ToUtf8(cp936), utf8);
}

}  // namespace
