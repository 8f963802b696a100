// The signed form of the update list: its signature, and its binding to the
// product and to a version newer than the program it would update. A list
// replayed to a newer installation, or signed for another product, is
// refused however good its signature.

#include <gtest/gtest.h>

#include "data/app/UpdateListSignature.h"
#include "data/common/Base64.h"
#include "data/common/Ed25519.h"

namespace {

// The pair most tests use: a list for kNewer offered to a program at kRunning. Some cases swap
// them to play an old list against a newer program.
constexpr const char* kRunning = "1.2.0.0";
constexpr const char* kNewer = "1.3.0.0";

// googletest builds a new fixture for each test, so every test signs with a key pair of its own.
// Signed and Verify use the two halves of that pair, and their defaults describe a list that is
// accepted; a test changes only the part it is about.
class SignedListTest : public ::testing::Test {
protected:
    std::string Key() const { return EncodeBase64(key_.PublicKey()); }
    std::string Signed(const std::string& body, const std::string& version = kNewer,
                       const std::string& product = std::string(kUpdateProduct)) const {
        return SignUpdateList(body, version, key_, product);
    }
    VerifiedList Verify(const std::string& bytes, const std::string& running = kRunning,
                        VersionRule rule = VersionRule::Newer) const {
        return VerifyUpdateList(bytes, Key(), running, rule);
    }

    Ed25519PrivateKey key_ = Ed25519PrivateKey::Generate();
    const std::string body_ = "a.dll|sha256=" + std::string(64, '0') + " size=1\n";
};

TEST_F(SignedListTest, AGoodListGivesItsFileLinesAndItsVersion) {
    for (const char* ending : {"", "\n", "\r\n", "\n\n"}) {
        // Signed ends the list with a line end. It is taken off so that the loop alone decides
        // what follows the signature: nothing, LF, CRLF or an extra blank line.
        std::string list = Signed(body_);
        list.pop_back();  // the signature line's own line end
        const auto verified = Verify(list + ending);
        EXPECT_EQ(verified.verdict, ListVerdict::Valid);
        EXPECT_EQ(verified.body, body_);
        EXPECT_EQ(verified.version, kNewer);
    }
    // Pins the exact layout: file lines, then the binding line, then a signature over both, the
    // binding's line end included.
    EXPECT_EQ(Signed(body_), body_ + "#update:product=kestrana version=1.3.0.0\n" +
                                 SignatureLine(body_ + "#update:product=kestrana version=1.3.0.0\n", key_));
    EXPECT_EQ(Verify(Signed("a.dll|x")).body, "a.dll|x\n") << "the binding is a line of its own";
}

// What a signed list is bound to, against the program it would update.
TEST_F(SignedListTest, OnlyANewerVersionOfThisProductIsTaken) {
    struct Case {
        const char* name;
        std::string list;
        const char* running;
        VersionRule rule;
        ListVerdict verdict;
    };
    // Both lists carry a genuine signature over all that stands before it, so only the missing or
    // misplaced binding can be the reason for refusal.
    const std::string unbound = body_ + SignatureLine(body_, key_);
    const std::string bindingFirst = BindingLine(kNewer) + body_;
    const Case cases[] = {
        {"newer", Signed(body_), kRunning, VersionRule::Newer, ListVerdict::Valid},
        {"numbers, not text", Signed(body_, "1.10.0.0"), "1.9.0.0", VersionRule::Newer, ListVerdict::Valid},
        {"an older list replayed", Signed(body_, "1.2.0.1"), kNewer, VersionRule::Newer, ListVerdict::NotNewer},
        {"the running version", Signed(body_, kRunning), kRunning, VersionRule::Newer, ListVerdict::NotNewer},
        {"another product", Signed(body_, kNewer, "otherproduct"), kRunning, VersionRule::Newer,
         ListVerdict::OtherProduct},
        {"a product that only begins alike", Signed(body_, kNewer, "kestranax"), kRunning, VersionRule::Newer,
         ListVerdict::OtherProduct},
        {"no binding", unbound, kRunning, VersionRule::Newer, ListVerdict::Unbound},
        {"the binding not last", bindingFirst + SignatureLine(bindingFirst, key_), kRunning, VersionRule::Newer,
         ListVerdict::Unbound},
        {"a binding without a version",
         body_ + "#update:product=kestrana version=x\n" +
             SignatureLine(body_ + "#update:product=kestrana version=x\n", key_),
         kRunning, VersionRule::Newer, ListVerdict::Unbound},
        {"a running program without a version", Signed(body_), "", VersionRule::Newer, ListVerdict::NotNewer},
        {"cut off: the same version", Signed(body_, kNewer), kNewer, VersionRule::NotOlder, ListVerdict::Valid},
        {"cut off: an older one", Signed(body_, kRunning), kNewer, VersionRule::NotOlder, ListVerdict::NotNewer},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Verify(c.list, c.running, c.rule).verdict, c.verdict) << c.name;
    }
}

TEST_F(SignedListTest, NothingButAnEmptyReplyGoesWithoutSignature) {
    EXPECT_EQ(Verify("").verdict, ListVerdict::Empty);
    // Only zero bytes count as Empty; a lone line end is already an unsigned list. A list without
    // files can still be Valid, but it needs binding and signature like any other.
    EXPECT_EQ(Verify("\n").verdict, ListVerdict::Unsigned);
    EXPECT_EQ(Verify(body_).verdict, ListVerdict::Unsigned);
    const auto noFiles = Verify(Signed(""));
    EXPECT_EQ(noFiles.verdict, ListVerdict::Valid);
    EXPECT_EQ(noFiles.body, "");
}

TEST_F(SignedListTest, AnyChangeBreaksTheSignature) {
    const std::string list = Signed(body_);
    // The signature line starts here, so this offset is also the number of bytes the signature
    // covers.
    const std::size_t signedBytes = list.rfind(kSignatureLinePrefix);
    // Every byte but the line end before the signature, which would join it to the body.
    for (std::size_t at = 0; at + 1 < signedBytes; ++at) {
        std::string tampered = list;
        // Flipping the lowest bit always yields a different byte, so no round tests an unchanged
        // list.
        tampered[at] ^= 0x01;
        EXPECT_NE(Verify(tampered).verdict, ListVerdict::Valid) << at;
    }
    std::string otherVersion = list;
    otherVersion.replace(otherVersion.find(kNewer), 7, "9.9.9.9");
    EXPECT_EQ(Verify(otherVersion).verdict, ListVerdict::BadSignature);
    const std::string other = EncodeBase64(Ed25519PrivateKey::Generate().PublicKey());
    EXPECT_EQ(VerifyUpdateList(list, other, kRunning).verdict, ListVerdict::BadSignature);
    // AAAA is sound Base64 but decodes to 3 bytes, where an Ed25519 signature has 64. The line is
    // still recognised as a signature, hence BadSignature and not Unsigned.
    EXPECT_EQ(Verify(body_ + "#ed25519:AAAA\n").verdict, ListVerdict::BadSignature);
    // The signature has to be the last line; with a file line behind it the list counts as
    // unsigned.
    EXPECT_EQ(Verify(list + "x.dll|y\n").verdict, ListVerdict::Unsigned);
}

TEST_F(SignedListTest, AKeyThatIsNoKeyRefusesEveryList) {
    // The third key is proper Base64 of 3 bytes, where an Ed25519 public key has 32. The list
    // itself is good, so the verdict comes from the key alone.
    for (const std::string& key : {std::string(), std::string("not base64!"), EncodeBase64({1, 2, 3})}) {
        EXPECT_EQ(VerifyUpdateList(Signed(body_), key, kRunning).verdict, ListVerdict::BadKey) << key;
    }
}

}  // namespace
