/*
 * Exercises saving, listing and deleting of login accounts against a real database file in a
 * temporary folder. Accounts go in through SaveAccount and come back through GetAccounts, which
 * fills a fixed table with the most recent logins first. Message boxes are recorded rather than
 * shown, so tests can count the errors reported to the user. A second fixture repeats the round
 * trip on a file whose columns are in reverse order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "data/db/DBAccess.h"
#include "platform/MessageBox.h"
#include "tests/data/db_fixture.h"

namespace {

class AccountStatements : public ::testing::Test {
protected:
    // The members declared below are already built when this body runs, so dir and db can be used
    // here. They are destroyed in reverse order, db before dir.
    AccountStatements() { db.OpenAccountDb(dir.File("AccountInfo.db")); }

    static tagAccountInfo Account(int n, const std::string& loginTime) {
        tagAccountInfo account;
        account.USER = "user" + std::to_string(n);
        account.NICK = "nick" + std::to_string(n);
        account.UID = std::to_string(1000 + n);
        // The quotes and the non-ASCII character would break a statement that pasted the password
        // into its SQL text.
        account.PWD = "pw'" + std::to_string(n) + "\"密";
        account.LastLoginTime = loginTime;
        account.UTYPE = n % 3;
        account.RemeberPWD = n % 2;
        account.AutoLogin = 1 - n % 2;
        return account;
    }

    // Login n at 2013-05-01 08:00:00 plus n hours, so a higher n is more recent.
    static std::string LoginTime(int n) {
        char text[32];
        // The hour carries into the day: n = 15 gives 05-01 23:00:00, n = 16 gives 05-02 00:00:00,
        // and n = 34 gives 05-02 18:00:00.
        std::snprintf(text, sizeof text, "2013-05-%02d %02d:00:00", 1 + (8 + n) / 24, (8 + n) % 24);
        return text;
    }

    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_F(AccountStatements, ThirtyFiveAccountsGiveTheThirtyNewest) {
    std::vector<int> order(35);
    // 13 and 35 share no factor, so each number from 0 to 34 appears exactly once, starting 0, 13,
    // 26, 4.
    for (int k = 0; k < 35; ++k) order[k] = (k * 13) % 35;  // saved in a scrambled order
    for (const int n : order) ASSERT_TRUE(db.SaveAccount(Account(n, LoginTime(n))));

    tagAccountTable table;
    // A stale count and a stale last slot are planted to show that GetAccounts overwrites what the
    // table held.
    table.count = 3;
    table.accounts[29].USER = "left over";
    db.GetAccounts(table);
    ASSERT_EQ(table.count, 30);
    // Slot 0 must be account 34 and slot 29 account 5; accounts 0 to 4 are the oldest and fall
    // outside the thirty.
    for (int k = 0; k < 30; ++k) {
        const tagAccountInfo expected = Account(34 - k, LoginTime(34 - k));
        const tagAccountInfo& got = table.accounts[static_cast<std::size_t>(k)];
        EXPECT_EQ(got.USER, expected.USER) << k;
        EXPECT_EQ(got.LastLoginTime, expected.LastLoginTime) << k;
    }
    const tagAccountInfo& newest = table.accounts[0];
    EXPECT_EQ(newest.NICK, "nick34");
    EXPECT_EQ(newest.UID, "1034");
    EXPECT_EQ(newest.PWD, "pw'34\"密");  // stored and read as given
    EXPECT_EQ(newest.UTYPE, 1);
    EXPECT_EQ(newest.RemeberPWD, 0);
    EXPECT_EQ(newest.AutoLogin, 1);
}

TEST_F(AccountStatements, FewerAccountsLeaveTheRestEmpty) {
    ASSERT_TRUE(db.SaveAccount(Account(1, LoginTime(1))));
    ASSERT_TRUE(db.SaveAccount(Account(2, LoginTime(2))));
    tagAccountTable table;
    table.accounts[2].USER = "left over";
    db.GetAccounts(table);
    EXPECT_EQ(table.count, 2);
    EXPECT_EQ(table.accounts[0].USER, "user2");
    EXPECT_EQ(table.accounts[1].USER, "user1");
    EXPECT_EQ(table.accounts[2].USER, "");
}

TEST_F(AccountStatements, SavingAgainReplacesTheUsersRow) {
    ASSERT_TRUE(db.SaveAccount(Account(1, LoginTime(1))));
    ASSERT_TRUE(db.SaveAccount(Account(2, LoginTime(2))));
    // The same USER with a later login replaces its row and moves ahead of user2, since login 5 is
    // more recent than login 2.
    tagAccountInfo again = Account(1, LoginTime(5));
    again.PWD = "new";
    ASSERT_TRUE(db.SaveAccount(again));
    tagAccountTable table;
    db.GetAccounts(table);
    ASSERT_EQ(table.count, 2);
    EXPECT_EQ(table.accounts[0].USER, "user1");
    EXPECT_EQ(table.accounts[0].PWD, "new");
    EXPECT_EQ(table.accounts[1].USER, "user2");
}

TEST_F(AccountStatements, FailedSaveIsShownAndKeepsTheOldRow) {
    ASSERT_TRUE(db.SaveAccount(Account(1, LoginTime(1))));
    // The trigger aborts each later insert, so the first account has to be saved before it exists.
    // The old password read back at the end shows that the failed save left no partial change.
    ASSERT_EQ(db.ExecDML("create trigger refuse before insert on AccountInfo "
                         "begin select raise(abort, 'refused'); end"),
              0);
    tagAccountInfo again = Account(1, LoginTime(5));
    again.PWD = "new";
    EXPECT_FALSE(db.SaveAccount(again));
    EXPECT_EQ(boxes->Requests().size(), 1u);
    tagAccountTable table;
    db.GetAccounts(table);
    ASSERT_EQ(table.count, 1);
    // The password depends only on the number, so an empty login time still gives the value of the
    // first save.
    EXPECT_EQ(table.accounts[0].PWD, Account(1, "").PWD);
}

TEST_F(AccountStatements, MissingTableRaisesAndLeavesTheTable) {
    ASSERT_TRUE(db.SaveAccount(Account(1, LoginTime(1))));
    tagAccountTable table;
    db.GetAccounts(table);
    ASSERT_EQ(db.ExecDML("drop table AccountInfo"), 0);
    // The table was filled by the earlier read, and a read that throws must leave those contents
    // in place.
    EXPECT_THROW(db.GetAccounts(table), SqliteError);
    EXPECT_EQ(table.count, 1);
    EXPECT_EQ(table.accounts[0].USER, "user1");
}

// ---- Columns in another order ----

// AccountInfo.db as the program makes it, or with the table's columns in
// reverse order (a file made by another program): the rows are written and
// read by column name, so both give the same.
class AccountColumnOrder : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The reversed file has to exist before the open, which keeps a table it finds and creates
        // only those that are absent.
        if (GetParam()) dbtest::MakeFileWithColumnsReversed(Path(), schemas::AccountDb());
        db.OpenAccountDb(Path());
    }
    std::string Path() const { return dir.File("AccountInfo.db"); }

    dbtest::TempDir dir;
    platform::ScopedMessageBoxRecorder boxes;
    CDBAccess db;
};

TEST_P(AccountColumnOrder, RowsAreWrittenAndReadByColumnName) {
    // Confirms the physical layout first; otherwise the reversed run could pass on a file in the
    // normal order.
    EXPECT_EQ(dbtest::FirstColumn(Path(), "AccountInfo"), GetParam() ? "AutoLogin" : "UID");
    // Every field gets a different value, so two swapped columns cannot go unnoticed.
    tagAccountInfo account;
    account.USER = "pupil";
    account.NICK = "小明";
    account.UID = "1001";
    account.PWD = "sealed";
    account.LastLoginTime = "2013-05-06 08:30:00";
    account.UTYPE = 2;
    account.RemeberPWD = 1;
    account.AutoLogin = 0;
    ASSERT_TRUE(db.SaveAccount(account));
    tagAccountTable table;
    db.GetAccounts(table);
    ASSERT_EQ(table.count, 1);
    const tagAccountInfo& read = table.accounts[0];
    EXPECT_EQ(read.USER, "pupil");
    EXPECT_EQ(read.NICK, "小明");
    EXPECT_EQ(read.UID, "1001");
    EXPECT_EQ(read.PWD, "sealed");
    EXPECT_EQ(read.LastLoginTime, "2013-05-06 08:30:00");
    EXPECT_EQ(read.UTYPE, 2);
    EXPECT_EQ(read.RemeberPWD, 1);
    EXPECT_EQ(read.AutoLogin, 0);
    EXPECT_EQ(db.DeleteAccount("pupil"), 1);
    EXPECT_TRUE(boxes->Requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, AccountColumnOrder, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "reversed" : "asMade"); });

}  // namespace
