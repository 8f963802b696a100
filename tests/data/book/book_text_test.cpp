#include <gtest/gtest.h>

#include <string>

#include "data/book/BookText.h"

namespace {

struct TextCase {
    const char* name;
    std::string utf8;
    // Counts output bytes, not input bytes. "ab" plus the six bytes of "&#601;" needs 8, so a
    // limit of 7 drops the whole reference and leaves "ab".
    std::size_t maxBytes;
    std::string bytes;
};

class BookTextCase : public ::testing::TestWithParam<TextCase> {};

TEST_P(BookTextCase, GivesTheFieldsBytes) {
    EXPECT_EQ(BookTextBytes(GetParam().utf8, GetParam().maxBytes), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BookTextCase,
    ::testing::Values(TextCase{"Ascii", "apple", 49, "apple"},
                      TextCase{"Chinese", "\xE8\x8B\xB9\xE6\x9E\x9C", 49, "\xC6\xBB\xB9\xFB"},  // 苹果
                      TextCase{"NeverSplitsADoubleByteCharacter", "a\xE8\x8B\xB9\xE6\x9E\x9C", 4, "a\xC6\xBB"},
                      TextCase{"AReferenceForWhatCp936CannotHold", "\xC9\x99", 49, "&#601;"},
                      TextCase{"NeverCutsAReference", "ab\xC9\x99", 7, "ab"},
                      TextCase{"AReferenceThatFitsExactly", "ab\xC9\x99", 8, "ab&#601;"},
                      TextCase{"NeverCutsAHexReferenceOfTheText", "x&#x259;", 6, "x"},
                      TextCase{"AnAmpersandAloneIsOneByte", "a & b", 3, "a &"},
                      TextCase{"AQuestionMarkOfTheTextStays", "?\xE4\xB8\xAD?", 49, "?\xD6\xD0?"},
                      TextCase{"AMalformedByteIsAQuestionMark", "a\xFF\xC9\x99", 49, "a?&#601;"},
                      TextCase{"ASurrogateIsMalformed",
                               "\xED\xA0\x80"
                               "\xC9\x99",
                               49, "???&#601;"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(BookText, ReadingKeepsReferencesAsTheyAre) {
    EXPECT_EQ(BookTextFromBytes("h&#601;\xC4\xE3"), "h&#601;\xE4\xBD\xA0");  // h&#601;你
}

}  // namespace
