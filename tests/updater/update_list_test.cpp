// The update list: its lines, the check values after "|", and its signature.

#include "updater/UpdateList.h"

#include <gtest/gtest.h>

#include "updater/Base64.h"
#include "updater/Ed25519.h"

namespace {

using updater::ListVerdict;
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

class SignedListTest : public ::testing::Test {
protected:
    std::string Key() const { return updater::EncodeBase64(key_.PublicKey()); }
    // The signature line is put directly behind the body, so a body that isn't empty has to end
    // its own last line.
    std::string Signed(const std::string& body) const { return body + updater::SignatureLine(body, key_); }

    // Made anew for each test, as the test framework builds a fresh fixture every time; no test
    // can depend on a particular key.
    updater::Ed25519PrivateKey key_ = updater::Ed25519PrivateKey::Generate();
    const std::string body_ = "a.dll|sha256=" + std::string(64, '0') + " size=1\n";
};

TEST_F(SignedListTest, AGoodSignatureGivesTheBody) {
    for (const char* ending : {"", "\n", "\r\n", "\n\n"}) {
        std::string list = Signed(body_);
        // Taken off so that the loop alone decides what follows the signature: nothing, either
        // kind of line end, or an extra blank line.
        list.pop_back();  // the signature line's own line end
        const auto verified = updater::VerifyUpdateList(list + ending, Key());
        EXPECT_EQ(verified.verdict, ListVerdict::Valid);
        // The body comes back with its own line end but without the signature line, exactly the
        // bytes that were signed.
        EXPECT_EQ(verified.body, body_);
    }
}

TEST_F(SignedListTest, NothingButAnEmptyReplyGoesWithoutSignature) {
    EXPECT_EQ(updater::VerifyUpdateList("", Key()).verdict, ListVerdict::Empty);
    // One line end is already content: it is refused as unsigned, where a reply of no bytes counts
    // as empty.
    EXPECT_EQ(updater::VerifyUpdateList("\n", Key()).verdict, ListVerdict::Unsigned);
    EXPECT_EQ(updater::VerifyUpdateList(body_, Key()).verdict, ListVerdict::Unsigned);
    EXPECT_EQ(updater::VerifyUpdateList(Signed(""), Key()).verdict, ListVerdict::Valid);
}

TEST_F(SignedListTest, AnyChangeBreaksTheSignature) {
    const std::string list = Signed(body_);
    // Every byte but the line end before the signature, which would join it to the body.
    for (std::size_t at = 0; at + 1 < body_.size(); ++at) {
        std::string tampered = list;
        // Flipping the lowest bit changes the byte whatever it was, "a" to "`" for example, and
        // leaves the signature line itself whole.
        tampered[at] ^= 0x01;
        EXPECT_EQ(updater::VerifyUpdateList(tampered, Key()).verdict, ListVerdict::BadSignature) << at;
    }
    // A proper key of another pair, so the verdict concerns the signature and not the key.
    const std::string other = updater::EncodeBase64(updater::Ed25519PrivateKey::Generate().PublicKey());
    EXPECT_EQ(updater::VerifyUpdateList(list, other).verdict, ListVerdict::BadSignature);
    // "AAAA" decodes to three bytes, where an Ed25519 signature has 64. The line still counts as a
    // signature, a bad one.
    EXPECT_EQ(updater::VerifyUpdateList(body_ + "#ed25519:AAAA\n", Key()).verdict, ListVerdict::BadSignature);
    // The signature has to be the last line. With an entry added behind it, the list counts as
    // unsigned.
    EXPECT_EQ(updater::VerifyUpdateList(list + "x.dll|y\n", Key()).verdict, ListVerdict::Unsigned);
}

TEST_F(SignedListTest, AKeyThatIsNoKeyRefusesEveryList) {
    // The last of these is good base64 but holds three bytes instead of the 32 of an Ed25519
    // public key. The list is properly signed each time, so the verdict comes from the key.
    for (const std::string& key : {std::string(), std::string("not base64!"), updater::EncodeBase64({1, 2, 3})}) {
        EXPECT_EQ(updater::VerifyUpdateList(Signed(body_), key).verdict, ListVerdict::BadKey) << key;
    }
}

TEST(Base64Test, RoundTripsAndRefusesWhatIsNotBase64) {
    // Base64 works in groups of three bytes. Lengths 0 to 7 meet each remainder at least twice,
    // and with it no padding, two signs and one.
    for (std::size_t length = 0; length < 8; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(0xF0 + i);
        EXPECT_EQ(updater::DecodeBase64(updater::EncodeBase64(bytes)), bytes);
    }
    // The bits of 0x61 0x62 split into 24, 22 and 8, which are Y, W and I; one "=" fills the
    // group.
    EXPECT_EQ(updater::EncodeBase64({'a', 'b'}), "YWI=");
    // Missing or misplaced padding, white space at either end and a sign outside the alphabet are
    // each refused; the decoder doesn't repair its input.
    for (const char* bad : {"YWI", "YW=I", "Y=WI", "YWI=\n", " YWI=", "YW*=", "=YWI"}) {
        EXPECT_FALSE(updater::DecodeBase64(bad).has_value()) << bad;
    }
}

}  // namespace
