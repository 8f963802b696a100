/*
 * Checks the text helpers on literal inputs: reading a leading integer, replacing text in place,
 * converting between wide strings and UTF-8, and joining trimmed lines. Most groups pair a table
 * of cases with one parameterised body, so a new case is one more entry in the table. The UTF-8
 * group also feeds malformed bytes and small buffers, where the exact number of replacement
 * characters or written units is part of the expected result.
 */
#include <gtest/gtest.h>

#include "data/common/TextConvert.h"
#include "data/common/TextHelpers.h"

namespace {

class IsOddTest : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

// Parsing stops at the first character that is not part of the number: "15abc" reads as 15 and is
// odd, while "x1" and "" have no leading number and count as even. The text is streamed so that a
// failure names its case.
TEST_P(IsOddTest, ReadsTheLeadingInteger) {
    EXPECT_EQ(IsOdd(GetParam().first), GetParam().second) << GetParam().first;
}

INSTANTIATE_TEST_SUITE_P(Texts, IsOddTest,
                         ::testing::Values(std::pair{"07", true}, std::pair{"-3", true}, std::pair{"12", false},
                                           std::pair{"", false}, std::pair{"x1", false}, std::pair{"15abc", true},
                                           std::pair{" 9", true}, std::pair{"0", false}));

struct ReplaceCase {
    const char* text;
    const char* from;
    const char* to;
    const char* result;
};

class ReplaceAllTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
    std::string s = GetParam().text;
    ReplaceAll(s, GetParam().from, GetParam().to);
    EXPECT_EQ(s, GetParam().result);
}

// "aaaa" with "aa" to "a" has two separate matches and gives "aa"; scanning the result again would
// shrink it to "a". "ab" to "abab" puts the search text into its own replacement, so rescanning
// would not end.
INSTANTIATE_TEST_SUITE_P(Cases, ReplaceAllTest,
                         ::testing::Values(ReplaceCase{"!!", "!", "l", "ll"}, ReplaceCase{"ab", "ab", "abab", "abab"},
                                           ReplaceCase{"aaaa", "aa", "a", "aa"},
                                           ReplaceCase{"a<br>b<br>", "<br>", "\n", "a\nb\n"},
                                           ReplaceCase{"none here", "zz", "y", "none here"},
                                           ReplaceCase{"", "a", "b", ""}, ReplaceCase{"xax", "a", "", "xx"}));

// An empty search text matches at every position, so it is refused with an exception, and the
// string must still hold its old value afterwards.
TEST(ReplaceAll, RefusesAnEmptySearchText) {
    std::string s = "abc";
    EXPECT_THROW(ReplaceAll(s, "", "x"), std::invalid_argument);
    EXPECT_EQ(s, "abc");
}

struct Utf8Case {
    std::wstring wide;
    std::string utf8;
};

class Utf8Conversion : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Conversion, RoundTrips) {
    EXPECT_EQ(WStringToUtf8(GetParam().wide), GetParam().utf8);
    EXPECT_EQ(Utf8ToWString(GetParam().utf8), GetParam().wide);
}

// The non-empty cases cover UTF-8 sequences of one, two, three and four bytes.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Conversion,
                         ::testing::Values(Utf8Case{L"", ""}, Utf8Case{L"apple", "apple"},
                                           Utf8Case{L"\u4E2D", "\xE4\xB8\xAD"}, Utf8Case{L"\u00E9", "\xC3\xA9"},
                                           Utf8Case{L"\U0001F600", "\xF0\x9F\x98\x80"}));

TEST(Utf8Conversion, MalformedInputNeverReadsPastItsEnd) {
    // A three-byte lead with one continuation byte at the very end.
    std::string truncated = "a\xE4\xB8";
    EXPECT_EQ(Utf8ToWString(truncated), L"a\uFFFD");
    EXPECT_EQ(Utf8ToWString("\x80x"), L"\uFFFDx");
    // Here each of the two bytes gets its own U+FFFD, whereas the three surrogate bytes below
    // collapse into a single one.
    EXPECT_EQ(Utf8ToWString("\xC0\xAF"), L"\uFFFD\uFFFD");  // overlong '/'
    EXPECT_EQ(Utf8ToWString("\xED\xA0\x80"), L"\uFFFD");    // a surrogate
}

TEST(Utf8Conversion, BufferFormsStopAtTheirSize) {
    char utf8[5];
    // Five bytes hold 'a' (1), the three-byte character and the terminator, so 'b' is dropped. The
    // returned 4 leaves out the terminator.
    EXPECT_EQ(WideToUtf8(L"a\u4E2Db", utf8, sizeof utf8), 4u);
    EXPECT_STREQ(utf8, "a\xE4\xB8\xAD");
    EXPECT_EQ(WideToUtf8(L"a\u4E2D", utf8, 3), 1u);  // never half a character
    EXPECT_STREQ(utf8, "a");

    wchar_t wide[3];
    // The literal is split because a hex escape takes in every hex digit that follows, and 'b' and
    // 'c' are hex digits.
    EXPECT_EQ(Utf8ToWide("\xE4\xB8\xAD"
                         "bc",
                         5, wide, 3),
              2u);
    EXPECT_EQ(std::wstring(wide), L"\u4E2Db");
}

TEST(AnsiConversion, IsTheIdentityOnUtf8Systems) {
    EXPECT_EQ(AnsiToUtf8("abc"), "abc");
    EXPECT_EQ(Utf8ToAnsi("\xE4\xB8\xAD"), "\xE4\xB8\xAD");
    EXPECT_EQ(Utf8ToAnsi(""), "");
}

struct JoinCase {
    const char* name;
    const char* text;
    const char* joined;
};

class JoinTrimmedLinesTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinTrimmedLinesTest, StripsBlanksAtBothEndsOfEachLineAndJoinsThem) {
    EXPECT_EQ(JoinTrimmedLines(GetParam().text), GetParam().joined);
}

// Only spaces are trimmed: the tab and the carriage return in the third case survive the join.
INSTANTIATE_TEST_SUITE_P(Texts, JoinTrimmedLinesTest,
                         ::testing::Values(JoinCase{"Indented", "<a>\n    <b x=\"1 2\"> t </b>  \n</a>\n",
                                                    "<a><b x=\"1 2\"> t </b></a>"},
                                           JoinCase{"NoLastLineFeed", "  a  \n  b", "ab"},
                                           JoinCase{"OnlyBlanksAreStripped", "\t<a>\t\n<b>\r\n", "\t<a>\t<b>\r"},
                                           JoinCase{"EmptyLines", "\n\n  \n", ""}, JoinCase{"Empty", "", ""}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
