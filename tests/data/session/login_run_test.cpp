// The login: the login reply's readers, and the sign-in with its post-login
// work against the local service: folders, databases, textbooks, words,
// status texts, cancels at several points and a process killed mid-way.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/book/Book.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/net/ReplyFields.h"
#include "data/session/LoginReply.h"
#include "platform/TimeZone.h"
#include "tests/data/session_service_fixture.h"

// Feeds literal XML to the login reply's readers, then signs in through the session while the
// local service answers, and looks at the window's messages, the service's request log and the
// files on disk. Most sign-in tests run one complete sign-in first to fill the user's folder, then
// change a row, a file or a service answer, sign in again and compare. The work goes on after the
// login call returns, so a test waits for its end before it reads the folder. The variable
// declared here is the environment handed to the child process in the last test.
extern char** environ;

namespace {

using lexmora_test::FileNamesUnder;
using lexmora_test::FilesUnder;
using lexmora_test::kLoginDone;
using lexmora_test::kLoginNoUser;
using lexmora_test::kLoginStarts;
using lexmora_test::kLoginStatus;
using lexmora_test::kTestLoginMessages;
using lexmora_test::ReadFile;
using lexmora_test::SessionServiceTest;
namespace fs = std::filesystem;

// ---- The login reply ----

struct UserCase {
    // Becomes the end of the test's name through the lambda below, so it has to be unique and made
    // of letters and digits.
    const char* name;
    const char* reply;
    const char* user;  // the record's user name
    // An attribute the reply lacks is expected as empty text here, and as 0 for the type.
    const char* id;
    const char* nickname;
    int type;
};

class LoginUserReading : public ::testing::TestWithParam<UserCase> {};

// The typed name is "Pupil" in each case. It comes back when the reply has a user element, even
// where that element carries a user attribute of its own ("other"); without a user element the
// name stays empty, which is how a failed login is told.
TEST_P(LoginUserReading, TakesTheTypedNameOnlyWhenTheReplyNamesAUser) {
    const UserCase& c = GetParam();
    const LoginUser read = ReadLoginUser("Pupil", c.reply);
    EXPECT_EQ(read.info.user, c.user);
    EXPECT_EQ(read.info.id, c.id);
    EXPECT_EQ(read.info.nickname, c.nickname);
    EXPECT_EQ(read.info.type, c.type);
    // The reader is given the name and the reply but no password, so the field has to be filled in
    // elsewhere.
    EXPECT_TRUE(read.info.password.empty());
}

// Order decides between error and user: an error ahead of the user element voids the reply, one
// after it changes nothing. A user without an id still counts as a user. Cut-off markup and a
// foreign root element give the same empty record as an empty reply.
INSTANTIATE_TEST_SUITE_P(
    Replies, LoginUserReading,
    ::testing::Values(
        UserCase{"user", "<xml><user id=\"7\" nickname=\"小明\" type=\"2\" user=\"other\"/></xml>", "Pupil", "7",
                 "小明", 2},
        UserCase{"errorFirst", "<xml><error>Wrong</error><user id=\"7\" type=\"1\"/></xml>", "", "", "", 0},
        UserCase{"errorAfter", "<xml><user id=\"7\" type=\"1\"/><error>x</error></xml>", "Pupil", "7", "", 1},
        UserCase{"noId", "<xml><user nickname=\"n\"/></xml>", "Pupil", "", "n", 0},
        UserCase{"empty", "", "", "", "", 0}, UserCase{"notXml", "<html>down", "", "", "", 0},
        UserCase{"otherRoot", "<reply><user id=\"7\"/></reply>", "", "", "", 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(LoginReply, ReadsTheDownloadCount) {
    EXPECT_EQ(ReadLoginUser("a", "<xml><downcount>123</downcount></xml>").downCount, "123");
    // An error element counts even when it is empty: the count behind it is left unset, which
    // differs from a count of zero.
    EXPECT_FALSE(ReadLoginUser("a", "<xml><error/><downcount>123</downcount></xml>").downCount);
}

// A code becomes a file name, books/<code>.bok, so "../evil" would name a file outside the books
// folder. The two refused entries are that one and the book with no code at all.
TEST(LoginReply, ListsTheBooksInOrderAndRefusesCodesThatAreNoPlainName) {
    const LoginBooks read = ReadLoginBooks(
        "<xml><books><book code=\"b2\" ver=\"3\">第二</book><book code=\"../evil\" ver=\"1\">x</book>"
        "<book code=\"b1\" ver=\"1.0\">One</book><book ver=\"1\">none</book></books></xml>");
    ASSERT_EQ(read.books.size(), 2u);
    // The order is the reply's own, not sorted: b2 was sent before b1.
    EXPECT_EQ(read.books[0].code, "b2");
    EXPECT_EQ(read.books[0].ver, "3");
    EXPECT_EQ(read.books[0].name, "第二");
    EXPECT_EQ(read.books[1].code, "b1");
    EXPECT_EQ(read.refused.size(), 2u);
}

TEST(LoginReply, ReadsEveryWordValueAsSent) {
    // The expected date is parsed in the same zone as the reply's. In this notation CST-8 lies
    // eight hours east of UTC.
    platform::ScopedTimeZone tz("CST-8");
    const LoginWords read = ReadLoginWords(
        "<xml><words><word code=\"w1\" spell=\"hello\" pronunciation=\"p\" phonetic=\"&amp;#601;\" phoneme=\"ph\" "
        "chinese=\"你好\" profile=\"pr\" nstate=\"7\" nFlag=\"0\" tAddDateTime=\"2027-03-02 19:05:00\" "
        "tNextReviewDate=\"\" unit_code=\"u1\" soundurl=\"/sounds/w1.mp3\" study_count=\"4\" hard_count=\"9\" "
        "nSign=\"2\"/></words></xml>");
    ASSERT_EQ(read.words.size(), 1u);
    const WordRecord& w = *read.words[0];
    EXPECT_EQ(w.Code, "w1");
    EXPECT_EQ(w.Spell, "hello");
    // Entities are decoded once, by the XML reader: "&amp;#601;" becomes the text "&#601;" and is
    // not turned into the phonetic letter itself.
    EXPECT_EQ(w.phonetic, "&#601;");
    EXPECT_EQ(w.Chinese, "你好");
    EXPECT_EQ(w.State, 7);
    EXPECT_EQ(w.Flag, 0);
    EXPECT_EQ(w.AddDate, ParseTime("2027-03-02 19:05:00"));
    // An empty date is allowed and stands as -1, unlike a date that cannot be read, which refuses
    // the whole word.
    EXPECT_EQ(w.NextReviewDate, -1);
    EXPECT_EQ(w.UnitCode, "u1");
    EXPECT_EQ(w.soundurl, "/sounds/w1.mp3");
    EXPECT_EQ(w.Study_Count, 4);
    EXPECT_EQ(w.Hard_Count, 9);
    EXPECT_EQ(w.nSign, 2);
    // The reply has no such attribute, and the study_count of 4 must not leak into this field.
    EXPECT_EQ(w.Local_Study_Count, 0);
}

// Two degrees of refusal: a date that cannot be read drops the word, while a sound address on
// another host drops just the address and keeps the word. Both are listed as refused, so three
// words sent give two read and two refusals. The word "ok" shows that a code alone is enough.
TEST(LoginReply, RefusesAWordWithABadDateAndDropsASoundPathOffTheFileServer) {
    const LoginWords read = ReadLoginWords(
        "<xml><words><word code=\"bad\" tAddDateTime=\"yesterday\"/>"
        "<word code=\"far\" soundurl=\"http://elsewhere.example/x.mp3\"/><word code=\"ok\"/></words></xml>");
    ASSERT_EQ(read.words.size(), 2u);
    EXPECT_EQ(read.words[0]->Code, "far");
    EXPECT_TRUE(read.words[0]->soundurl.empty());
    EXPECT_EQ(read.refused.size(), 2u);
}

TEST(LoginReply, FileServerPaths) {
    // Two dots inside a name ("x..y") are no parent step, and a query made of digits alone is
    // accepted.
    for (const char* good : {"/sounds/a.mp3", "/a/b/c_d-1.mp3", "/sounds/a?1234", "/x..y.mp3"}) {
        EXPECT_TRUE(IsFileServerPath(good)) << good;
    }
    // "//host/a.mp3" starts with a slash but would be taken as a host name, and %2e%2E is a parent
    // step in encoded form. A query is refused once it holds more than digits, as in "?x=1".
    for (const char* bad : {"", "/", "sounds/a.mp3", "//host/a.mp3", "http://h/a.mp3", "/a/../b.mp3", "/a/%2e%2E/b.mp3",
                            "/..", "/a\\b.mp3", "/a b.mp3", "/a.mp3?x=1", "/a#b", "/a/\n.mp3"}) {
        EXPECT_FALSE(IsFileServerPath(bad)) << bad;
    }
}

// ---- Sign-in against the local service ----

class LoginTest : public SessionServiceTest {
protected:
    // The offline mark is not set here; the offline test sets it on its own copy.
    PrivateInfo Pupil() {
        PrivateInfo info;
        info.user = kUser;
        info.password = kPassword;
        info.id = "1001";
        return info;
    }

    // The textbook file of the user, read back.
    std::unique_ptr<CBook> ReadBook(const std::string& code) {
        auto book = std::make_unique<CBook>();
        // A failed read marks the test as failed but does not stop it, so the caller still gets a
        // book to compare.
        EXPECT_EQ(book->read((UserDir() / "books" / (code + ".bok")).string()), CBook::kOk) << code;
        return book;
    }

    // Gathers the requests that fetch content: everything under /files/, and those to /getbook/
    // without a has_code parameter. Requests with has_code are left out, since they are also made
    // when no textbook has to be fetched.
    std::vector<service::ServiceRequest> ContentRequests() {
        std::vector<service::ServiceRequest> found = service_.RequestsUnder("/files/");
        for (auto& request : service_->RequestsTo("/getbook/")) {
            if (request.params.find("has_code") == request.params.end()) found.push_back(request);
        }
        return found;
    }
};

TEST_F(LoginTest, ASignInFillsTheUsersFolderAndReportsEachStepInOrder) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    const std::vector<std::string> texts = window_.Texts(kLoginStatus);
    const std::vector<std::string> start = {"正在登陆服务器...", "正在更新用户信息...", "正在获取生词本...",
                                            "正在进行用户教材相关处理..."};
    ASSERT_GE(texts.size(), start.size());
    // The first four texts belong to the sign-in as a whole; the three after them are those of the
    // first textbook. The cancel cases further down wait for these same texts, so a changed
    // wording has to be changed there too.
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4), start);
    const std::vector<std::string> perBook = {"正在处理用户教材信息...", "正在解析XML文档，提取用户教材信息....",
                                              "正在下载小学英语三年级上册教材..."};
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 4, texts.begin() + 7), perBook);
    EXPECT_EQ(window_.messages.front().msg, kLoginStarts);
    EXPECT_EQ(window_.messages.back().msg, kLoginDone);
    // First and last message alone would not show a second end message somewhere in between, hence
    // the count.
    EXPECT_EQ(window_.Count(kLoginDone), 1);

    for (const char* file :
         {"userbook.db", "book.db", "UnfamiliarWordsInfo.db", "books/pep3a.bok", "books/pep4b.bok"}) {
        EXPECT_TRUE(fs::exists(UserDir() / file)) << file;
    }
    EXPECT_TRUE(FileNamesUnder(TempDir()).empty());

    // Words, units and pronunciations as served.
    for (const char* code : {"pep3a", "pep4b"}) {
        const service::Textbook* served = service_.Data().FindTextbook(code);
        ASSERT_NE(served, nullptr);
        const auto book = ReadBook(code);
        EXPECT_EQ(book->m_header.ver, served->ver);
        EXPECT_EQ(book->m_units.size(), served->units.size());
        EXPECT_EQ(book->m_words.size(), served->words.size());
        for (const auto& [wordCode, word] : book->m_words) {
            // The leading slash is cut off because joining a path with an absolute one discards
            // the left side: "/sounds/a.mp3" would lose the service's folder, "sounds/a.mp3" is
            // looked up inside it.
            const fs::path mp3 = service_.Data().FilesFolder() / word->soundurl.substr(1);
            EXPECT_EQ(std::string(word->sound.begin(), word->sound.end()), ReadFile(mp3)) << wordCode;
        }
    }
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(Reports().empty()) << Reports().front();
}

TEST_F(LoginTest, StoresTheAccountsWordsAsTheServiceSentThem) {
    // The reply's dates turn into time values and are read back below as text, so the zone is
    // fixed before the sign-in that stores them.
    platform::ScopedTimeZone tz("CST-8");
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    CDBAccess db;
    db.OpenUnfamiliarWordsDb((UserDir() / "UnfamiliarWordsInfo.db").string());
    SqliteQuery row = db.Query(
        "select State, Flag, AddDate, NextReviewDate, Study_Count, Hard_Count, nSign, "
        "Size, UserId from UnfamiliarWords where Code=?",
        {std::string("pep3a_unit_00002_02")});
    ASSERT_FALSE(row.Eof());
    EXPECT_EQ(row.GetIntField(0), 4);
    EXPECT_EQ(row.GetIntField(1), 0);
    EXPECT_EQ(row.GetStringField(2), "2027-03-01 08:00:00");
    EXPECT_EQ(row.GetStringField(3), "2027-03-05 08:00:00");
    EXPECT_EQ(row.GetIntField(4), 2);
    EXPECT_EQ(row.GetIntField(5), 2);
    EXPECT_EQ(row.GetIntField(6), 1);
    EXPECT_GT(row.GetIntField(7), 0);
    // The account has four words in all; later tests use the same number as the upper limit for
    // sound requests.
    EXPECT_EQ(db.GetUnfamiliarWordCount(), 4);
}

TEST_F(LoginTest, AnErrorPageForAWordsSoundKeepsTheStoredSound) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    const std::string code = "pep3a_unit_00002_02";
    // Opens the database anew on each call, so nothing is held open during the second sign-in. A
    // missing row gives an empty sound.
    const auto storedSound = [&] {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb((UserDir() / "UnfamiliarWordsInfo.db").string());
        SqliteQuery row = db.Query("select Sound from UnfamiliarWords where Code=?", {code});
        return row.Eof() ? std::vector<std::uint8_t>() : row.GetBlobField(0);
    };
    const std::vector<std::uint8_t> before = storedSound();
    // Without this check two empty sounds would compare equal at the end and the test would pass
    // with nothing stored.
    ASSERT_FALSE(before.empty());

    // The answer has a body as well as an error status, so a download that looked at the body
    // alone would store the page as the word's sound.
    service_->SetFault("/files/sounds/pep3a/" + code + ".mp3",
                       service::Fault::Answer(500, "<html>Internal Server Error</html>"));
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    EXPECT_EQ(storedSound(), before);
}

// The account's words are stored whole or not at all: an insert refused
// half-way (here by a trigger, as a full disk would refuse it) takes back
// the updates before it, shows no box, and the book stays as it was.
TEST_F(LoginTest, AFailedInsertOfTheAccountsWordsStoresNoneOfThem) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    const fs::path book = UserDir() / "UnfamiliarWordsInfo.db";
    const std::string kept = "pep3a_unit_00002_02";
    std::vector<std::string> sent;
    {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(book.string());
        for (SqliteQuery row = db.Query("select Code from UnfamiliarWords"); !row.Eof(); row.NextRow()) {
            sent.push_back(row.GetStringField(0));
        }
        // The batch needs at least one word to update and one to insert, otherwise the refused
        // insert could not undo anything.
        ASSERT_GE(sent.size(), 2u);
        ASSERT_NE(std::find(sent.begin(), sent.end(), kept), sent.end());
        // One word the batch updates, one it has to insert again.
        db.ExecDML("update UnfamiliarWords set State=30, Spell='mine' where Code=?", {kept});
        // With the other words gone, the next sign-in has to insert them, and the trigger set
        // below refuses every insert. The block then closes the database before that sign-in
        // starts.
        db.ExecDML("delete from UnfamiliarWords where Code<>?", {kept});
        db.ExecDML(
            "create trigger refuse_new_words before insert on UnfamiliarWords "
            "begin select raise(abort, 'no room for new words'); end");
    }
    // Remembers how many reports there were, so that the search at the end looks just at those the
    // second sign-in added.
    std::vector<std::string> before;
    for (const std::string& report : Reports()) before.push_back(report);

    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    CDBAccess db;
    db.OpenUnfamiliarWordsDb(book.string());
    // One row means that no word of the batch was inserted.
    EXPECT_EQ(db.GetUnfamiliarWordCount(), 1);
    SqliteQuery row = db.Query("select State, Spell from UnfamiliarWords where Code=?", {kept});
    ASSERT_FALSE(row.Eof());
    // The service sends state 4 for this word. Finding 30 and "mine" shows that an update made
    // before the refused insert was taken back with it.
    EXPECT_EQ(row.GetIntField(0), 30);
    EXPECT_EQ(row.GetStringField(1), "mine");
    EXPECT_TRUE(boxes_->Requests().empty());
    const std::vector<std::string> reports = Reports();
    EXPECT_TRUE(std::any_of(reports.begin() + static_cast<long>(before.size()), reports.end(),
                            [](const std::string& report) {
                                return report.find("DownloadUnfamiliarWordsThread") != std::string::npos &&
                                       report.find("no room for new words") != std::string::npos;
                            }))
        << ::testing::PrintToString(reports);
}

// A word-book cache left by an earlier close holds newer words than the
// login reply, whether the login manages to send it or not.
class LoginWordCache : public LoginTest, public ::testing::WithParamInterface<bool> {};

// The parameter says whether the service accepts the upload. The stored state is set to 30 because
// the service sends 4 for this word, so a reply that overwrote the local words would show.
TEST_P(LoginWordCache, KeepsTheLocalWords) {
    const bool serviceTakesIt = GetParam();
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    const fs::path book = UserDir() / "UnfamiliarWordsInfo.db";
    {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(book.string());
        db.ExecDML("update UnfamiliarWords set State=30 where Code=?", {std::string("pep3a_unit_00002_02")});
    }
    // The file's presence is what matters here; it holds an empty document.
    lexmora_test::WriteFile(UserDir() / "unfamiliarWords_cache.xml", "<xml></xml>");
    if (!serviceTakesIt) service_->SetFault("/updateunfamiliarwords/", service::Fault::Answer(500, ""));

    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    CDBAccess db;
    db.OpenUnfamiliarWordsDb(book.string());
    SqliteQuery row = db.Query("select State from UnfamiliarWords where Code=?", {std::string("pep3a_unit_00002_02")});
    ASSERT_FALSE(row.Eof());
    EXPECT_EQ(row.GetIntField(0), 30);
    // The cache file goes once the service has accepted it and stays on disk when the upload was
    // answered with 500.
    EXPECT_EQ(fs::exists(UserDir() / "unfamiliarWords_cache.xml"), !serviceTakesIt);
}

INSTANTIATE_TEST_SUITE_P(Upload, LoginWordCache, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "sent" : "refused"); });

TEST_F(LoginTest, ASecondSignInWithTheSameVersionsFetchesNoContent) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    const auto before = FilesUnder(UserDir() / "books");
    // Forgets the first sign-in's requests, so that the counts below belong to the second one.
    service_->ClearRequests();

    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    // Only the account's words bring their pronunciations again.
    for (const auto& request : ContentRequests()) {
        EXPECT_NE(request.path.find("/files/sounds/"), std::string::npos) << request.path;
    }
    EXPECT_LE(ContentRequests().size(), 4u);
    // The two requests must carry has_code, or the loop above would have met them as content with
    // a path outside the sounds.
    EXPECT_EQ(service_->RequestsTo("/getbook/").size(), 2u);
    EXPECT_EQ(FilesUnder(UserDir() / "books"), before);
}

// The content of a textbook comes again exactly when the catalogue holds
// another version of it than the account's.
struct VersionCase {
    const char* name;
    // Null leaves the catalogue as the first sign-in wrote it.
    const char* localVersion;  // of pep4b in the catalogue before the sign-in; null: as fetched
    bool fetched;
};

class LoginContentVersion : public LoginTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LoginContentVersion, FetchesTheContentOnlyForAnotherVersion) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    if (GetParam().localVersion) {
        CDBAccess catalogue;
        catalogue.OpenBookDb((UserDir() / "book.db").string());
        catalogue.ExecDML("update bookinfo set ver=? where code='pep4b'", {std::string(GetParam().localVersion)});
    }
    service_->ClearRequests();

    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    const std::size_t words = service_.Data().FindTextbook("pep4b")->words.size();
    // Fetching a textbook asks for one sound per word; with an unchanged version no sound of this
    // textbook is requested.
    EXPECT_EQ(service_.RequestsUnder("/files/sounds/pep4b/").size(), GetParam().fetched ? words : 0u);
    EXPECT_LE(service_.RequestsUnder("/files/sounds/pep3a/").size(), 4u) << "only the account's words' sounds";
    CDBAccess catalogue;
    catalogue.OpenBookDb((UserDir() / "book.db").string());
    std::vector<tagDownloadBookInfo> rows;
    catalogue.GetCatalogue(rows);
    for (const tagDownloadBookInfo& row : rows) {
        // Checked in every case: after a fetch the altered version must have been replaced by the
        // served one, or each later sign-in would fetch the content again.
        EXPECT_EQ(row.ver, service_.Data().FindTextbook(row.code)->ver) << row.code;
    }
    EXPECT_EQ(ReadBook("pep4b")->m_words.size(), words);
}

// Two different altered versions both lead to a fetch: what counts is that the version differs,
// not which of the two is higher.
INSTANTIATE_TEST_SUITE_P(Versions, LoginContentVersion,
                         ::testing::Values(VersionCase{"TheSame", nullptr, false}, VersionCase{"AnOlderOne", "0", true},
                                           VersionCase{"AnyOther", "1.0", true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoginTest, AWrongPasswordStartsNoWorkAndTouchesNoFolder) {
    // Calls the login itself, since this one is expected to fail. The message and the idle state
    // are checked without waiting, so both must be settled when the call returns.
    session_->Login(kUser, "wrong");
    EXPECT_TRUE(window_.Has(kLoginNoUser));
    EXPECT_FALSE(session_->IsLoginRunning());
    // Nothing has signed in before in this test, so a folder here could come only from the failed
    // login.
    EXPECT_FALSE(fs::exists(UserDir()));
    for (const auto& report : Reports()) EXPECT_EQ(report.find("wrong"), std::string::npos);
}

TEST_F(LoginTest, ADeadServiceIsAFailedLogin) {
    // Nothing listens at either address. The failed connection ends as a refused password does: an
    // empty user name and the message that there is no user.
    service_.PointSettingsAt("http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()),
                             "http://127.0.0.1:1/files");
    EXPECT_TRUE(session_->Login(kUser, kPassword).user.empty());
    EXPECT_TRUE(window_.Has(kLoginNoUser));
}

TEST_F(LoginTest, ThePasswordIsPercentEncodedAndNeverReported) {
    // Each sign in it has a meaning in an address: left as it is, "&" would begin a new parameter
    // and "#" would cut off the rest. The service must read back the same text.
    const std::string secret = "a&b=c d#";
    session_->Login(kUser, secret);
    const auto logins = service_->RequestsTo("/login/");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].params.find("pwd")->second, secret);
    EXPECT_EQ(logins[0].params.count("user"), 1u);
    for (const auto& report : Reports()) EXPECT_EQ(report.find(secret), std::string::npos);
}

// ---- Priority ----

// The nice values of this process's threads, from /proc.
std::vector<int> ThreadNiceValues() {
    std::vector<int> values;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        const std::string stat = ReadFile(task.path() / "stat");
        // The name stands in brackets and may itself hold spaces or a closing bracket, so counting
        // starts after the last one.
        const auto afterName = stat.rfind(')');
        if (afterName == std::string::npos) continue;
        // Skips the bracket and the blank after it, so the first field read is the state.
        std::istringstream fields(stat.substr(afterName + 2));
        std::string field;
        // After the name: state is field 3, nice field 19.
        for (int i = 3; i <= 19 && fields >> field; ++i) {}
        // The loop reads 17 fields, numbers 3 to 19, and keeps the last one.
        values.push_back(std::stoi(field));
    }
    return values;
}

// The pupil waits for the sign-in: its work does not yield to every other
// program on a busy machine, as the background workers do.
TEST_F(LoginTest, TheSignInsWorkRunsAtTheProgramsOwnPriority) {
    const std::string slow = "/files/sounds/pep3a/pep3a_unit_00001_03.mp3";
    // Holds the download for one and a half seconds, so the sign-in's threads are still there when
    // their priorities are read.
    service_->SetFault(slow, service::Fault::Delay(std::chrono::milliseconds(1500)));
    window_.messages.clear();
    session_->Login(kUser, kPassword);
    // The request's arrival shows that the work is under way; reading earlier could miss its
    // threads.
    ASSERT_TRUE(loop_->RunUntil([&] { return !service_->RequestsTo(slow).empty(); }, kLimit));
    const std::vector<int> nice = ThreadNiceValues();
    // 19 is the weakest priority a thread can have on Linux.
    EXPECT_EQ(std::count(nice.begin(), nice.end(), 19), 0) << "a thread of the sign-in yields to everything";
    ASSERT_TRUE(WaitForLoginEnd());
}

// ---- Cancels ----

struct CancelCase {
    const char* name;
    // Empty means that the cancel comes right after the login call returns, without waiting for a
    // text.
    const char* atStatus;  // the login is cancelled when the page is shown this text
};

class LoginCancel : public LoginTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(LoginCancel, LosesNothingOfTheUsersEarlierData) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    FinishSignIn(Pupil());
    // Closes the databases first, so that the copy of the folder taken next holds their finished
    // files.
    session_->CloseDb();
    const auto before = FilesUnder(UserDir());
    // The next textbook download is slow, so the cancel meets it mid-way.
    service_->SetFault("/files/sounds/pep3a/pep3a_unit_00001_03.mp3",
                       service::Fault::Delay(std::chrono::milliseconds(300)));
    fs::remove(UserDir() / "book.db");  // the content is fetched again
    auto expected = before;
    // The test removed this file itself, so its absence is no loss to report.
    expected.erase("book.db");

    const std::string at = GetParam().atStatus;
    // Cancels from within the window's own message handling, as a page's button would. It is set
    // after the first sign-in, which has to run to its end.
    window_.onMessage = [&](const lexmora_test::RecordedMessage& m) {
        if (m.msg == kLoginStatus && m.text == at) session_->LoginCancel();
    };
    // The first sign-in's end message would otherwise be found by the check that a cancelled login
    // reports none.
    window_.messages.clear();
    session_->Login(kUser, kPassword);
    if (at.empty()) session_->LoginCancel();
    ASSERT_TRUE(WaitForLoginEnd());
    // Handles what is still queued, so a late end message would be seen by the next check.
    loop_->RunPending();

    EXPECT_FALSE(window_.Has(kLoginDone));
    EXPECT_TRUE(FileNamesUnder(TempDir()).empty());
    const auto after = FilesUnder(UserDir());
    for (const auto& [name, bytes] : expected) {
        ASSERT_TRUE(after.count(name)) << name;
        // Textbooks must be the same byte for byte. The databases have only to be there, since the
        // login may have written to them before the cancel.
        if (name.ends_with(".bok")) {
            EXPECT_EQ(after.at(name), bytes) << name;
        }
    }
}

// If a text here no longer matched one that is shown, no cancel would happen and the login would
// report its end, which fails the test.
INSTANTIATE_TEST_SUITE_P(Points, LoginCancel,
                         ::testing::Values(CancelCase{"atOnce", ""}, CancelCase{"afterTheMove", "正在更新用户信息..."},
                                           CancelCase{"whileWordsArrive", "正在获取生词本..."},
                                           CancelCase{"beforeTheTextbooks", "正在进行用户教材相关处理..."},
                                           CancelCase{"duringADownload", "正在下载小学英语三年级上册教材..."}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LoginTest, ACancelFollowedAtOnceByANewLoginEndsWithTheWholeData) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    const auto before = FilesUnder(UserDir() / "books");
    // Slows the textbook requests, so that the work of the cancelled login can overlap with that
    // of the new one.
    service_->SetFault("/getbook/", service::Fault::Delay(std::chrono::milliseconds(200)));

    session_->Login(kUser, kPassword);
    session_->LoginCancel();
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    // A cancelled login that still reported its end would make this two.
    EXPECT_EQ(window_.Count(kLoginDone), 1);
    EXPECT_EQ(FilesUnder(UserDir() / "books"), before);
    EXPECT_TRUE(fs::exists(UserDir() / "userbook.db"));
    EXPECT_TRUE(FileNamesUnder(TempDir()).empty());
}

TEST_F(LoginTest, FilesLeftInTempByAnEarlierRunAreBroughtBackNeverDeleted) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    // A run that died: one file only in "temp", one in both places.
    lexmora_test::WriteFile(TempDir() / "notes.txt", "only here");
    lexmora_test::WriteFile(TempDir() / "books" / "pep3a.bok", "the newer copy");

    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    EXPECT_EQ(ReadFile(UserDir() / "notes.txt"), "only here");
    bool kept = false;
    // The copy is looked for by its bytes and the start of its name, since the rest of the name is
    // not fixed here. The textbook itself existed in both places, so the copy from "temp" could
    // not simply take its name.
    for (const auto& [name, bytes] : FilesUnder(UserDir())) {
        if (name.starts_with(".kept-") && bytes == "the newer copy") kept = true;
    }
    EXPECT_TRUE(kept);
    EXPECT_TRUE(FileNamesUnder(TempDir()).empty());
}

// ---- The user's databases while the login work moves the folder ----

TEST_F(LoginTest, OpeningTheDatabasesDuringTheLoginNeverMakesEmptyOnesInUser) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    FinishSignIn(Pupil());
    const auto before = FilesUnder(UserDir());

    // A window that keeps asking for the databases, as pages do, while the
    // login work closes them, moves the folder and opens them again.
    std::atomic<bool> signedIn{false};
    std::thread window([&] {
        while (!signedIn) session_->OpenUserDbs("User");
    });
    // The result is kept and not asserted at once: leaving the test before join() would destroy a
    // running thread, which ends the whole program.
    const bool done = SignIn() && WaitForLoginEnd();
    signedIn = true;
    window.join();
    ASSERT_TRUE(done);

    EXPECT_TRUE(FileNamesUnder(TempDir()).empty()) << "a file could not go back: an empty one took its name";
    const auto after = FilesUnder(UserDir());
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name)) << name;
    // Closes and opens again, so the catalogue is read from the files now in the folder and not
    // through a connection from before.
    session_->CloseDb();
    session_->OpenUserDbs("User");
    std::map<std::string, std::string> catalogue;
    session_->GetAllBook(catalogue);
    EXPECT_EQ(catalogue.size(), 2u) << "the catalogue is the user's, not an empty new one";
}

TEST_F(LoginTest, AnOfflineStartAfterAKilledLoginBringsTheDataBackFirst) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    const auto before = FilesUnder(UserDir());
    // What a login killed with the process leaves: the user's files in "temp".
    ASSERT_EQ(CUser::MoveFolderFiles(UserDir().string(), TempDir().string()), 0);
    // Makes sure the start is as a killed login leaves it; with files still in place the test
    // would prove nothing.
    ASSERT_TRUE(FilesUnder(UserDir()).empty());

    PrivateInfo offline = Pupil();
    offline.offline = 1;
    session_->SetSignedInUser(offline);
    session_->OpenUserDbs("User");

    ASSERT_TRUE(session_->IsDbOpen());
    EXPECT_TRUE(FileNamesUnder(TempDir()).empty());
    EXPECT_EQ(FilesUnder(UserDir()).size(), before.size());
    for (const auto& [name, bytes] : before) {
        if (name.ends_with(".bok")) {
            // A missing textbook reads as empty text from this temporary map, so it fails the
            // comparison too.
            EXPECT_EQ(FilesUnder(UserDir())[name], bytes) << name;
        }
    }
    std::map<std::string, std::string> catalogue;
    session_->GetAllBook(catalogue);
    EXPECT_EQ(catalogue.size(), 2u);
}

// ---- A process killed in the middle of the login work ----

#ifdef LEXMORA_LOGIN_KILL_HELPER
TEST_F(LoginTest, AProcessKilledMidWayLosesNothingAndTheNextSignInFindsIt) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    const auto before = FilesUnder(UserDir());
    // The child works on the same folder, so this process gives up its session and its open
    // databases first.
    CUser::DestroyInstance();
    session_ = nullptr;

    const std::string slow = "/files/sounds/pep3a/pep3a_unit_00001_03.mp3";
    fs::remove(UserDir() / "book.db");  // so that the child fetches content again
    // Far longer than the test needs, so the child is still waiting for this sound when it is
    // killed.
    service_->SetFault(slow, service::Fault::Delay(std::chrono::seconds(30)));
    service_->ClearRequests();

    const std::string helper = LEXMORA_LOGIN_KILL_HELPER;
    // The order is the one the helper's main reads. It wants exactly five arguments after the
    // program name and exits with 2 otherwise.
    std::vector<std::string> args = {helper,   home_.string() + "/", service_->BaseUrl(), service_->FileUrl(), kUser,
                                     kPassword};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change or go away before the
    // spawn. The null added at the end marks the end of the list.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    // Returns an error number directly, with 0 for success.
    ASSERT_EQ(::posix_spawn(&child, helper.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    // The child is mid-way once it asks for the slow pronunciation.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The child's messages do not reach this process, so the service's request log is the one sign
    // of how far it has come.
    while (service_->RequestsTo(slow).empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(service_->RequestsTo(slow).empty());
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // True when the signal ended the child. A helper that had already exited, say with 1 after a
    // failed login, would fail here and not pass as killed.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(FileNamesUnder(TempDir()).empty());  // the data was in "temp" when it died
    // Otherwise the next sign-in would wait 30 seconds at the same sound.
    service_->ClearFaults();

    session_ = CUser::GetInstance();
    // The new session knows nothing of the window the destroyed one was given.
    session_->SetNotifyWindow(window_.Handle(), kTestLoginMessages);
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());

    const auto after = FilesUnder(UserDir());
    for (const auto& [name, bytes] : before) {
        EXPECT_TRUE(after.count(name)) << name;
        if (name.ends_with(".bok")) {
            EXPECT_EQ(after.at(name), bytes) << name;
        }
    }
    EXPECT_TRUE(FileNamesUnder(TempDir()).empty());
}
#endif

}  // namespace
