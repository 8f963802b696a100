// Saved accounts: the stored password form (hash always, sealed password only
// when remembered), rows written in clear, the key file, and the store over
// AccountInfo.db.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/db/DBAccess.h"
#include "data/session/AccountKeyFile.h"
#include "data/session/AccountStore.h"
#include "data/session/SavedPassword.h"
#include "platform/MessageBox.h"
#include "tests/common/Files.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

// Hashing time grows with this count, so the smallest one the class names keeps the many calls
// below quick.
constexpr int kFastIterations = SavedPassword::kMinIterations;

// Gives only the permission bits, ready to compare with values such as 0600, or -1 if the path
// cannot be examined.
int ModeOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return -1;
    return static_cast<int>(status.st_mode & 0777);
}

class SavedPasswordTest : public ::testing::Test {
protected:
    // The order of the members matters: the key's path is built from dir, and passwords from that
    // path.
    TempDir dir;
    std::string keyFile = (dir.Path() / "Kestrana" / "account.key").string();
    SavedPassword passwords{keyFile, kFastIterations};
};

// Ticked or not, the stored form can check a password. The check is exact, so a different first
// letter or an empty entry fails.
TEST_F(SavedPasswordTest, NeitherFormHoldsThePasswordAsTyped) {
    for (const bool remember : {false, true}) {
        const auto stored = passwords.Protect("pupil", "Sunflower7", remember);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(SavedPassword::IsProtected(*stored));
        EXPECT_EQ(stored->find("Sunflower7"), std::string::npos) << *stored;
        EXPECT_TRUE(passwords.Matches("pupil", *stored, "Sunflower7"));
        EXPECT_FALSE(passwords.Matches("pupil", *stored, "sunflower7"));
        EXPECT_FALSE(passwords.Matches("pupil", *stored, ""));
    }
}

TEST_F(SavedPasswordTest, OnlyARememberedPasswordCanBeHadBack) {
    const auto forgotten = passwords.Protect("pupil", "lexmora", false);
    const auto remembered = passwords.Protect("pupil", "lexmora", true);
    ASSERT_TRUE(forgotten && remembered);
    EXPECT_FALSE(passwords.Remembered("pupil", *forgotten));
    EXPECT_EQ(passwords.Remembered("pupil", *remembered), "lexmora");
    // The second call has read the key the first one made; a file with this ending would mean that
    // the key was taken for damaged.
    EXPECT_FALSE(fs::exists(keyFile + ".damaged"));
}

// Two failed calls would both give an empty optional and compare equal, so the test also fails if
// nothing could be protected.
TEST_F(SavedPasswordTest, TwoSavesOfOnePasswordDiffer) {
    EXPECT_NE(passwords.Protect("pupil", "lexmora", true), passwords.Protect("pupil", "lexmora", true))
        << "salt and nonce are fresh each time";
}

TEST_F(SavedPasswordTest, ASealedPasswordOpensOnlyForItsOwnAccountAndKey) {
    const auto stored = passwords.Protect("pupil", "lexmora", true);
    ASSERT_TRUE(stored);
    // The key and the stored text are unchanged and only the user name differs, so the name must
    // take part in the sealing.
    EXPECT_FALSE(passwords.Remembered("other", *stored)) << "copied into another account's row";

    // Reading never creates a key, unlike Protect. Matches works from the salt and hash in the
    // stored text and so does not need the key file.
    fs::remove(keyFile);
    EXPECT_FALSE(passwords.Remembered("pupil", *stored)) << "no key: not remembered, no key made";
    EXPECT_FALSE(fs::exists(keyFile));
    EXPECT_TRUE(passwords.Matches("pupil", *stored, "lexmora")) << "the hash still signs in offline";
}

// Text without the prefix is compared as it stands and is also given back as remembered, though no
// key has been made in this test.
TEST_F(SavedPasswordTest, ARowWrittenInClearIsTakenAsClear) {
    EXPECT_FALSE(SavedPassword::IsProtected("lexmora"));
    EXPECT_TRUE(passwords.Matches("pupil", "lexmora", "lexmora"));
    EXPECT_FALSE(passwords.Matches("pupil", "lexmora", "lexmor"));
    EXPECT_EQ(passwords.Remembered("pupil", "lexmora"), "lexmora");
}

TEST_F(SavedPasswordTest, DamagedStoredFormsMatchNothing) {
    const std::string good = *passwords.Protect("pupil", "lexmora", true);
    const std::string prefix = SavedPassword::kPrefix;
    // iterations $ salt $ hash $ sealed
    std::vector<std::string> piece;
    std::string rest = good.substr(prefix.size());
    // Cuts off one piece at each $, so the loop collects three and the remainder is added after
    // it. An empty last piece would still count as the fourth.
    for (std::size_t at; (at = rest.find('$')) != std::string::npos; rest = rest.substr(at + 1)) {
        piece.push_back(rest.substr(0, at));
    }
    piece.push_back(rest);
    ASSERT_EQ(piece.size(), 4u);
    // Keeps the good sealed piece, so a refusal can only come from the piece that was altered.
    auto form = [&](const std::string& iterations, const std::string& salt, const std::string& hash) {
        return prefix + iterations + "$" + salt + "$" + hash + "$" + piece[3];
    };
    // The large count fits an int and has to be refused by a limit before any hashing starts.
    // "1x00" begins with a digit, so a parser that stops at the first letter would wrongly read 1.
    // The salt keeps its length and has only its first four characters replaced, which leaves the
    // alphabet as the sole mistake.
    struct Case {
        const char* what;
        std::string stored;
    } cases[] = {
        {"nothing after the prefix", prefix},
        {"a piece missing", prefix + piece[0] + "$" + piece[1] + "$" + piece[2]},
        {"too few iterations", form("10", piece[1], piece[2])},
        {"iterations that would stall a login", form("2000000000", piece[1], piece[2])},
        {"iterations not a number", form("1x00", piece[1], piece[2])},
        {"salt not base64", form(piece[0], "!!!!" + piece[1].substr(4), piece[2])},
        {"hash cut short", form(piece[0], piece[1], piece[2].substr(0, 20))},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(passwords.Matches("pupil", c.stored, "lexmora")) << c.what;
        EXPECT_FALSE(passwords.Remembered("pupil", c.stored)) << c.what;
    }
    std::string flipped = good;
    // The third character from the end lies before any base64 padding. Writing A, or B where an A
    // already stands, makes sure that the value really changes.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(passwords.Remembered("pupil", flipped)) << "a changed sealed value";
}

TEST_F(SavedPasswordTest, TheKeyFileIsForItsOwnerOnly) {
    // Saving a remembered password creates the key file and its folder.
    ASSERT_TRUE(passwords.Protect("pupil", "lexmora", true));
    EXPECT_EQ(ModeOf(keyFile), 0600);
    EXPECT_EQ(ModeOf(fs::path(keyFile).parent_path()), 0700);
    // The key is stored as 32 bare bytes, with no header or text encoding.
    EXPECT_EQ(fs::file_size(keyFile), 32u);

    ::chmod(keyFile.c_str(), 0644);
    EXPECT_TRUE(ReadAccountKey(keyFile));
    EXPECT_EQ(ModeOf(keyFile), 0600) << "narrowed again when read";
}

// The nine bytes here are no key of 32 bytes. They are moved aside, a new key is made in the same
// call, and the password sealed with it can be opened again.
TEST_F(SavedPasswordTest, ADamagedKeyFileIsKeptAsideAndReplaced) {
    testsupport::WriteFile(keyFile, "not a key");
    const auto stored = passwords.Protect("pupil", "lexmora", true);
    ASSERT_TRUE(stored);
    EXPECT_EQ(testsupport::ReadFile(keyFile + ".damaged"), "not a key");
    EXPECT_EQ(passwords.Remembered("pupil", *stored), "lexmora");
}

// The first call makes the key and the second must read it. A fresh key each time would leave
// every password sealed earlier impossible to open.
TEST_F(SavedPasswordTest, TheKeyStaysTheSameAcrossCalls) {
    const auto first = LoadOrMakeAccountKey(keyFile);
    const auto second = LoadOrMakeAccountKey(keyFile);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
}

class AccountStoreTest : public ::testing::Test {
protected:
    void SetUp() override { store.Open(dbPath); }

    // Stands for the account data of a successful online login; the id only needs to be given when
    // a test uses a second account.
    PrivateInfo Online(const std::string& user, const std::string& id = "1001") {
        PrivateInfo info;
        info.user = user;
        info.id = id;
        info.nickname = "小明";
        info.type = 1;
        return info;
    }

    // The PWD column as it is on disk.
    std::string StoredPassword(const std::string& user) {
        CDBAccess db;
        db.OpenAccountDb(dbPath);
        tagAccountTable table;
        db.GetAccounts(table);
        for (int i = 0; i < table.count; ++i) {
            if (table.accounts[static_cast<std::size_t>(i)].USER == user) return table.accounts[i].PWD;
        }
        return "<none>";
    }

    platform::ScopedMessageBoxRecorder boxes;
    // dir must come before dbPath and store, which take their paths from it. Members are destroyed
    // in reverse, so the store goes before its folder does.
    TempDir dir;
    std::string dbPath = dir.File("AccountInfo.db");
    AccountStore store{dir.File("account.key"), kFastIterations};
};

TEST_F(AccountStoreTest, AnOnlineLoginKeepsOneRowWithTheLatestFirst) {
    ASSERT_TRUE(store.SaveOnlineLogin(Online("pupil"), "lexmora", false, false, "2027-03-01 08:00:00"));
    ASSERT_TRUE(store.SaveOnlineLogin(Online("anna", "1002"), "secret", true, true, "2027-03-02 08:00:00"));
    // A second login of the same user updates the row instead of adding a third. The later time
    // moves pupil ahead of anna, and the remember flag changes from 0 to 1.
    ASSERT_TRUE(store.SaveOnlineLogin(Online("pupil"), "lexmora", true, false, "2027-03-03 08:00:00"));
    const tagAccountTable& table = store.Accounts();
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.accounts[0].USER, "pupil");
    EXPECT_EQ(table.accounts[0].LastLoginTime, "2027-03-03 08:00:00");
    EXPECT_EQ(table.accounts[0].RemeberPWD, 1);
    EXPECT_EQ(table.accounts[0].NICK, "小明");
    EXPECT_EQ(table.accounts[1].USER, "anna");
    EXPECT_EQ(table.accounts[1].AutoLogin, 1);
}

TEST_F(AccountStoreTest, ThePasswordIsStoredProtectedWhateverTheRememberBox) {
    ASSERT_TRUE(store.SaveOnlineLogin(Online("pupil"), "Sunflower7", false, false, "2027-03-01 08:00:00"));
    ASSERT_TRUE(store.SaveOnlineLogin(Online("anna", "1002"), "Tulip42", true, false, "2027-03-01 09:00:00"));
    for (const char* user : {"pupil", "anna"}) {
        const std::string stored = StoredPassword(user);
        EXPECT_TRUE(SavedPassword::IsProtected(stored)) << user;
        EXPECT_EQ(stored.find("Sunflower7"), std::string::npos);
        EXPECT_EQ(stored.find("Tulip42"), std::string::npos);
    }
    // The list is sorted by latest login, so index 0 is anna at 09:00 and index 1 is pupil at
    // 08:00.
    const tagAccountTable& table = store.Accounts();
    EXPECT_EQ(store.RememberedPassword(table.accounts[0]), "Tulip42");
    EXPECT_FALSE(store.RememberedPassword(table.accounts[1])) << "not ticked: not kept";
    // Not kept at all, not only held back by the flag: the row has no sealed part.
    const std::string unticked = StoredPassword("pupil");
    // The sealed piece comes last, after the final $, so a form that ends in $ has none.
    EXPECT_EQ(unticked.back(), '$') << unticked;
    // Asks SavedPassword directly, with the store's key file, so the flag in the row plays no part
    // in the answer.
    EXPECT_FALSE(SavedPassword(dir.File("account.key"), kFastIterations).Remembered("pupil", unticked));
    EXPECT_TRUE(store.PasswordMatches(table.accounts[1], "Sunflower7")) << "yet checkable offline";
}

TEST_F(AccountStoreTest, AClearRowIsUsedAsClearAndReplacedAtTheNextOnlineLogin) {
    {
        // The inner block ends this connection before the store reads the row.
        CDBAccess db;
        db.OpenAccountDb(dbPath);
        tagAccountInfo clear;
        clear.UID = "1001";
        clear.USER = "pupil";
        clear.PWD = "lexmora";
        clear.LastLoginTime = "2027-01-01 00:00:00";
        clear.RemeberPWD = 1;
        ASSERT_TRUE(db.SaveAccount(clear));
    }
    // The row was added without the store's knowledge, and its list dates from Open, so it has to
    // be read again.
    store.Reload();
    ASSERT_EQ(store.Accounts().count, 1);
    EXPECT_EQ(store.RememberedPassword(store.Accounts().accounts[0]), "lexmora");
    EXPECT_TRUE(store.PasswordMatches(store.Accounts().accounts[0], "lexmora"));

    // The same user and id as in the clear row, so that row is rewritten with the protected form.
    ASSERT_TRUE(store.SaveOnlineLogin(Online("pupil"), "lexmora", true, false, "2027-03-01 08:00:00"));
    EXPECT_TRUE(SavedPassword::IsProtected(StoredPassword("pupil")));
}

TEST_F(AccountStoreTest, DeletingAnAccountRemovesItsRow) {
    ASSERT_TRUE(store.SaveOnlineLogin(Online("pupil"), "lexmora", false, false, "2027-03-01 08:00:00"));
    ASSERT_TRUE(store.SaveOnlineLogin(Online("anna", "1002"), "secret", false, false, "2027-03-01 09:00:00"));
    EXPECT_TRUE(store.Delete("pupil"));
    EXPECT_FALSE(store.Delete("pupil")) << "nothing left to remove";
    EXPECT_FALSE(store.Delete(""));
    ASSERT_EQ(store.Accounts().count, 1);
    // Find gives an index into Accounts(), or -1 for a user who is not there.
    EXPECT_EQ(store.Find("pupil"), -1);
    EXPECT_EQ(store.Find("anna"), 0);
    EXPECT_EQ(StoredPassword("pupil"), "<none>");
}

// A damaged file is kept aside whole, and the next online login saves the
// account again in the new one.
TEST_F(AccountStoreTest, ADamagedDatabaseIsKeptAsideAndANewOneTakesItsPlace) {
    const std::string damaged = dir.File("damaged.db");
    // 4096 bytes of x have no database header, so the file cannot be opened as a database.
    testsupport::WriteFile(damaged, std::string(4096, 'x'));
    AccountStore other(dir.File("account.key"), kFastIterations);
    other.Open(damaged);
    EXPECT_TRUE(other.IsOpen());
    EXPECT_EQ(other.Accounts().count, 0);
    ASSERT_TRUE(other.KeptAside().has_value());
    // The local string damaged does not hide the namespace here, because a name before :: is
    // looked up among namespaces and types only.
    EXPECT_EQ(other.KeptAside()->kind, damaged::DataKind::Accounts);
    EXPECT_EQ(other.KeptAside()->path, damaged);
    EXPECT_EQ(testsupport::ReadFile(other.KeptAside()->keptAs), std::string(4096, 'x'));
    EXPECT_TRUE(other.SaveOnlineLogin(Online("pupil"), "lexmora", false, false, "2027-03-01 08:00:00"));
    EXPECT_EQ(other.Accounts().count, 1);

    // Opening again clears the earlier KeptAside result, and the account saved in the new file is
    // still there.
    other.Open(damaged);  // sound now: nothing more is kept aside
    EXPECT_FALSE(other.KeptAside().has_value());
    EXPECT_EQ(other.Accounts().count, 1);
}

}  // namespace
