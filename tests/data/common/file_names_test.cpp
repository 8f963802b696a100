#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "data/common/FileNames.h"

namespace {

struct NameCase {
    std::string name;
    bool plain;
};

class PlainFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PlainFileName, IsCheckedAndBookNameFollows) {
    const auto& c = GetParam();
    EXPECT_EQ(IsPlainFileName(c.name), c.plain);
    if (c.plain) {
        EXPECT_EQ(BookFileName(c.name), c.name + ".bok");
    } else {
        EXPECT_THROW(BookFileName(c.name), std::invalid_argument);
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PlainFileName,
                         ::testing::Values(NameCase{"b1", true}, NameCase{"PEP-7A", true},
                                           NameCase{"\xE4\xB8\xAD", true},  // non-ASCII bytes are fine
                                           NameCase{"..x", true}, NameCase{"../x", false}, NameCase{"a/b", false},
                                           NameCase{"..", false}, NameCase{".", false}, NameCase{"", false},
                                           NameCase{"x\\y", false}, NameCase{"line\nbreak", false},
                                           NameCase{"tab\there", false}, NameCase{"del\x7F", false},
                                           NameCase{std::string("nul\0x", 5), false},
                                           NameCase{std::string(251, 'a'), true},
                                           NameCase{std::string(256, 'a'), false}));

TEST(BookFileName, RefusesACodeWhoseFileNameWouldBeTooLong) {
    // 255 bytes is a plain name, but with ".bok" it no longer fits.
    std::string code(255, 'a');
    EXPECT_TRUE(IsPlainFileName(code));
    EXPECT_THROW(BookFileName(code), std::invalid_argument);
}

TEST(BookFileName, NamesTheCodeInItsError) {
    try {
        BookFileName("../x");
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("\"../x\" is not a plain file name"), std::string::npos);
    }
}

}  // namespace
