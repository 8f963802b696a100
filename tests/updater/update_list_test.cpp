// The update list: its lines and the check values after "|".

#include <gtest/gtest.h>

#include "updater/UpdateList.h"

namespace {

using updater::UpdateEntry;

// Splitting doesn't judge the lines: an odd line still becomes an entry, and its text is left for
// ParseFileCheck to accept or refuse.
TEST(UpdateListTextTest, EachLineSplitsAtItsFirstBar) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // The first bar divides, so "a.dll|one|two" gives the path "a.dll" and the text "one|two".
    // Without a bar the whole line becomes the text and the path stays empty. A last line end adds
    // no entry, yet a lone "\n" is one empty line and gives one. A carriage return is dropped, and
    // backslashes in the path become slashes.
    const Case cases[] = {
        {"", {}},
        {"a.dll|x\n", {{"a.dll", "x"}}},
        {"a.dll|x", {{"a.dll", "x"}}},
        {"a.dll|x\r\nb.dll|y\r\n", {{"a.dll", "x"}, {"b.dll", "y"}}},
        {"a.dll|one|two\n", {{"a.dll", "one|two"}}},
        {"no bar here\n", {{"", "no bar here"}}},
        {"\n", {{"", ""}}},
        {"setup\\setup.exe|s\n", {{"setup/setup.exe", "s"}}},
        {"Skins\\blue\\a.png|\n", {{"Skins/blue/a.png", ""}}},
    };
    for (const Case& c : cases) {
        const std::vector<UpdateEntry> entries = updater::ParseUpdateListText(c.text);
        // Must stop the test on a difference, since the loop below uses one index for both lists.
        ASSERT_EQ(entries.size(), c.entries.size()) << c.text;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].relativePath, c.entries[i].first) << c.text;
            EXPECT_EQ(entries[i].text, c.entries[i].second) << c.text;
        }
    }
}

TEST(UpdateListTextTest, TheCheckValuesAreReadFromTheText) {
    // A SHA-256 digest has 32 bytes, so 64 hex digits.
    const std::string hex(64, 'a');
    const std::string upper(64, 'A');
    struct Case {
        std::string text;
        bool valid;
        std::uint64_t size;
    };
    // The form is strict: digest first, one space, then a size of digits alone. The twenty nines
    // exceed the largest 64-bit value, 18446744073709551615, and have to be refused, not wrapped
    // around to a small size. One digit too few and a "g" among the digits fail as well.
    const Case cases[] = {
        {"sha256=" + hex + " size=1500", true, 1500},
        {"sha256=" + upper + " size=0", true, 0},
        {"sha256=" + hex + " size=", false, 0},
        {"sha256=" + hex + " size=12x", false, 0},
        {"sha256=" + hex + " size=-1", false, 0},
        {"sha256=" + hex + " size=99999999999999999999", false, 0},
        {"sha256=" + hex.substr(1) + " size=1", false, 0},
        {"sha256=" + std::string(63, 'a') + "g size=1", false, 0},
        {"size=1 sha256=" + hex, false, 0},
        {"sha256=" + hex + "  size=1", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        const auto check = updater::ParseFileCheck(c.text);
        ASSERT_EQ(check.has_value(), c.valid) << c.text;
        if (!check) continue;
        EXPECT_EQ(check->sha256, hex);  // kept in lower case
        EXPECT_EQ(check->size, c.size);
        // Formatting a parsed value and parsing it again must give the same value, so the writer
        // and the reader of lists agree.
        EXPECT_EQ(updater::ParseFileCheck(updater::FormatFileCheck(*check)), check);
    }
}

}  // namespace
