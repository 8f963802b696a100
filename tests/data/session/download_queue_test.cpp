// Textbook download: the content reader, the pronunciation addresses and
// the progress, and downloads for a guest and a registered user against the
// local service, with refusals, a dead service, failed pronunciations,
// stops and two downloads at once.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "data/book/Book.h"
#include "data/book/BookContentReply.h"
#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"
#include "data/net/HttpRequest.h"
#include "tests/common/Watchdog.h"
#include "tests/data/session_service_fixture.h"

namespace {

using lexmora_test::FilesUnder;
using lexmora_test::kDownloadFailed;
using lexmora_test::kDownloadProgress;
using lexmora_test::ReadFile;
using lexmora_test::SessionServiceTest;
namespace fs = std::filesystem;

// ---- The content reader ----

TEST(BookContentReply, ReadsTheFirstTextbookWithItsUnitsAndWords) {
    CBook book;
    // The reader gets the reply only after PrepareBookReply has gone over it. Together they leave
    // numeric character references as written: phonetic and pronunciation are expected to hold the
    // reference's own text, not the letter it stands for.
    const BookContent read = ReadBookContent(
        PrepareBookReply(
            "<xml><book_content ver=\"2\" name=\"N\" code=\"b\" grade=\"g\" pressname=\"p\" typename=\"t\" "
            "unitcount=\"9\">"
            "<unit code=\"b_u1\" wordcount=\"2\"><name>\n  Unit 1 \t</name>"
            "<word code=\"b_u1_1\" spell=\"this\" phonetic=\"[&#240;is]\" pronunciation=\"&#240;\" chinese=\"这\" "
            "soundurl=\"/s/1.mp3\"/>"
            "<word code=\"b_u1_1\" spell=\"again\"/><word code=\"b_u1_2\" soundurl=\"../../etc/passwd\"/></unit>"
            "<unit code=\"b_u2\"><word code=\"b_u2_1\"/></unit><unit code=\"b_u1\"><name>twice</name></unit>"
            "</book_content><book_content code=\"second\"><unit code=\"s_u1\"/></book_content></xml>"),
        book);

    ASSERT_TRUE(read.found);
    EXPECT_EQ(book.m_header.code, "b");
    EXPECT_EQ(book.m_header.ver, "2");
    EXPECT_EQ(book.m_header.typename_, "t");
    EXPECT_EQ(book.m_header.unitcount, 2);  // the units read, not what the reply says
    ASSERT_EQ(book.m_units.size(), 2u);
    // The line break, spaces and tab around the name are trimmed and the space inside is kept. The
    // later unit element with the same code does not rename this one.
    EXPECT_EQ(book.m_units.at("b_u1")->name, "Unit 1");
    EXPECT_EQ(book.m_units.at("b_u1")->wordcount, 2);
    EXPECT_EQ(book.m_units.at("b_u2")->name, "");
    // Four word elements, one of them with a repeated code, leave three records. One map holds the
    // words of the whole textbook, not one map for each unit.
    ASSERT_EQ(book.m_words.size(), 3u);
    const tagWord& first = *book.m_words.at("b_u1_1");
    EXPECT_EQ(first.spell, "this");  // a code met again keeps its first record
    EXPECT_EQ(first.phonetic, "[&#240;is]");
    EXPECT_EQ(first.pronunciation, "&#240;");
    EXPECT_EQ(first.chinese, "这");
    // A sound path that climbs out of its folder costs only the path; the word itself stays.
    EXPECT_TRUE(book.m_words.at("b_u1_2")->soundurl.empty());
    // The bad sound path, and the word and the unit met again, are each told.
    ASSERT_EQ(read.refused.size(), 3u);
    EXPECT_NE(read.refused[0].find("\"b_u1_1\" met again"), std::string::npos) << read.refused[0];
    EXPECT_NE(read.refused[2].find("\"b_u1\" met again"), std::string::npos) << read.refused[2];
}

TEST(BookContentReply, AReplyWithoutContentFindsNone) {
    // A reply cut off inside a tag and one with a book element, which is what the state reader
    // takes, count as no content just as an error reply does.
    for (const char* reply : {"", "<xml><error>User matching query does not exist.</error></xml>", "<xml><book",
                              "<xml><book code=\"b\"/></xml>"}) {
        CBook book;
        EXPECT_FALSE(ReadBookContent(PrepareBookReply(reply), book).found) << reply;
        EXPECT_TRUE(book.m_words.empty());
    }
}

TEST(BookContentReply, PronunciationAddresses) {
    const struct {
        const char* soundurl;
        const char* url;
    } cases[] = {
        {"/s/a.mp3", "http://f/s/a.mp3"},
        {"/s/a?1234", "http://f/s/a.mp3"},
        {"/s/a.wav", "http://f/s/a.wav"},
        {"/s/ab?123", "http://f/s/ab?123"},
    };
    // Both addresses with a question mark are nine characters long, yet only the one with four
    // characters after the mark has its tail replaced by .mp3. The one with three goes out as it
    // stands.
    for (const auto& c : cases) EXPECT_EQ(SoundFetchUrl("http://f", c.soundurl), c.url) << c.soundurl;
}

TEST(BookContentReply, ProgressIsTheTruncatedPercentOfTheWordsFetched) {
    const struct {
        int done, total, percent;
    } cases[] = {{1, 3, 33},  {2, 3, 66},  {3, 3, 100},     {1, 250, 0},
                 {2, 250, 0}, {3, 250, 1}, {250, 250, 100}, {0, 0, 0}};
    // The percent is cut, not rounded: 2 of 3 is 66.6 and gives 66, 2 of 250 is 0.8 and gives 0, 3
    // of 250 is 1.2 and gives 1. A total of 0 gives 0, where a plain division would have no
    // result.
    for (const auto& c : cases) EXPECT_EQ(ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

// ---- Downloads against the local service ----

class DownloadTest : public SessionServiceTest {
protected:
    static constexpr const char* kBook = "wy7a";  // a textbook the pupil does not own yet

    // Sets the user and opens the databases directly, without the login that SignIn goes through,
    // so a test starts from its own download.
    void SignInAs(const std::string& user, const std::string& id) {
        PrivateInfo info;
        info.user = user;
        info.id = id;
        session_->SetSignedInUser(info);
        session_->OpenUserDbs("User");
        ASSERT_TRUE(session_->IsDbOpen());
    }

    // The recorded messages are cleared first, so what Percents and ToldFailedBeforeTheEnd report
    // belongs to this download. True means only that the end was seen: a failed or stopped
    // download returns true as well.
    bool Download(const std::string& user, const std::string& id, const std::string& code = kBook) {
        window_.messages.clear();
        session_->DownLoadBook(CUser::ProgramFolder(), user, id, code);
        return WaitForProgressDone();
    }

    fs::path BookFile(const std::string& user, const std::string& code = kBook) const {
        return UserDir(user) / "books" / (code + ".bok");
    }

    UserUnitMap Units(const std::string& code = kBook) {
        UserUnitMap units;
        session_->WithDb([&](CDBAccess& db) { db.LoadUserUnits(code, units); });
        return units;
    }

    std::vector<std::string> Catalogue() {
        std::map<std::string, std::string> names;
        session_->GetAllBook(names);
        std::vector<std::string> codes;
        for (const auto& [code, name] : names) codes.push_back(code);
        return codes;
    }

    // The closing kDownloadDone travels as a progress number too, so it is the last entry here and
    // not a percent.
    std::vector<std::int64_t> Percents() { return window_.Numbers(kDownloadProgress); }

    // The window heard that the download brought no textbook, and then, as
    // after every download, the progress's end.
    bool ToldFailedBeforeTheEnd() const {
        // The order is what counts: a failure is accepted only if it was recorded before the first
        // kDownloadDone. Without an end the answer is false, even if a failure was told.
        bool failed = false;
        for (const auto& m : window_.messages) {
            if (m.msg == kDownloadFailed) failed = true;
            if (m.msg == kDownloadProgress && m.number == kDownloadDone) return failed;
        }
        return false;
    }

    int ResetRequests() {
        int n = 0;
        // A reset is an ordinary /getbook/ request that carries reset_type, so it is told apart by
        // that parameter alone.
        for (const auto& r : service_->RequestsTo("/getbook/")) n += r.params.count("reset_type") ? 1 : 0;
        return n;
    }
};

TEST_F(DownloadTest, AGuestGetsTheTextbookWithProgressAndAFreshState) {
    SignInAs("guest", "-1");
    ASSERT_TRUE(Download("guest", "-1"));

    const std::vector<std::int64_t> percents = Percents();
    const std::size_t words = service_.Data().FindTextbook(kBook)->words.size();
    // With n words there are n - 1 percents and then the end, which takes the place of the last
    // word's 100. A registered user's download does post 100 before the end.
    ASSERT_EQ(percents.size(), words);  // every word but the last, then 101
    EXPECT_EQ(percents.back(), kDownloadDone);
    EXPECT_LT(percents[percents.size() - 2], 100);
    // The end marker does not disturb the order, because 101 is greater than any percent.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(session_->IsDownloadFinished());

    CBook book;
    ASSERT_EQ(book.read(BookFile("guest").string()), CBook::kOk);
    EXPECT_EQ(book.m_words.size(), words);
    for (const auto& [code, word] : book.m_words) {
        // substr(1) drops the leading slash. With it the path would be absolute, and the path
        // operator would discard the files folder on its left. Comparing the bytes shows that each
        // word got its own sound and not a neighbour's.
        EXPECT_EQ(std::string(word->sound.begin(), word->sound.end()),
                  ReadFile(service_.Data().FilesFolder() / word->soundurl.substr(1)))
            << code;
    }
    const UserUnitMap units = Units();
    EXPECT_EQ(units.size(), book.m_units.size());
    std::size_t stateWords = 0;
    for (const auto& [code, unit] : units) {
        EXPECT_EQ(unit->nState, 0);
        for (const auto& w : unit->words) {
            // Word codes begin with their unit's code, which shows that the words were filed under
            // the right unit. The sum taken over the units then shows that none is missing or
            // counted twice.
            EXPECT_TRUE(w.code.starts_with(code));
            EXPECT_EQ(w.nState, 0);
        }
        stateWords += unit->words.size();
    }
    EXPECT_EQ(stateWords, words);
    EXPECT_EQ(Catalogue(), std::vector<std::string>{kBook});
    EXPECT_FALSE(window_.Has(kDownloadFailed));
}

TEST_F(DownloadTest, ARegisteredUserGetsTheTextbookWithTheServicesState) {
    SignInAs(kUser, "1001");
    ASSERT_TRUE(Download(kUser, "1001"));

    const std::vector<std::int64_t> percents = Percents();
    // The next line reads the entry before the last, so at least two are needed.
    ASSERT_GE(percents.size(), 2u);
    EXPECT_EQ(percents[percents.size() - 2], 100);
    EXPECT_EQ(percents.back(), kDownloadDone);
    CBook book;
    ASSERT_EQ(book.read(BookFile(kUser).string()), CBook::kOk);
    EXPECT_EQ(Units().size(), book.m_units.size());
    EXPECT_EQ(ResetRequests(), 0);  // the state fits the file
    EXPECT_FALSE(window_.Has(kDownloadFailed));
}

TEST_F(DownloadTest, AGuestTheServiceDoesNotKnowIsToldSo) {
    SignInAs("guest", "-1");
    // The status is 200, so the error can be recognised only from the body. Its text reaches the
    // message box without the closing full stop.
    service_->SetFault("/getbook/",
                       service::Fault::Answer(200, "<xml><error>User matching query does not exist.</error></xml>"));
    ASSERT_TRUE(Download("guest", "-1"));

    EXPECT_TRUE(window_.Has(kDownloadFailed));
    ASSERT_EQ(boxes_->Requests().size(), 1u);
    EXPECT_EQ(boxes_->Requests()[0].text, "教材下载出现异常 User matching query does not exist");
    boxes_->Clear();
    EXPECT_FALSE(fs::exists(BookFile("guest")));
}

struct FailureCase {
    const char* name;
    enum { Refusal, DeadService, DroppedReply } kind;
};

// The fixture comes from DownloadTest, so the parameter is added through WithParamInterface;
// TestWithParam would bring in a second Test base.
class DownloadFailure : public DownloadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailure, EndsWithoutATextbookAndKeepsTheUsersData) {
    SignInAs(kUser, "1001");
    // A first textbook is downloaded while the service still works, so that there is a file and a
    // state which the failing download could damage.
    ASSERT_TRUE(Download(kUser, "1001", "pep3a"));
    const auto before = FilesUnder(UserDir() / "books");
    const UserUnitMap stateBefore = Units("pep3a");

    switch (GetParam().kind) {
    case FailureCase::Refusal:
        service_->SetFault(
            "/getbook/", service::Fault::Answer(200, "<xml><error>Book matching query does not exist.</error></xml>"));
        break;
    case FailureCase::DeadService:
        // Only the service's address is moved to a port where nothing listens; the address for
        // files stays as it was.
        service_.PointSettingsAt("http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()),
                                 service_->FileUrl());
        break;
    case FailureCase::DroppedReply: service_->SetFault("/getbook/", service::Fault::Truncate()); break;
    }
    ASSERT_TRUE(Download(kUser, "1001"));

    // No word was fetched, so the end is the only number posted.
    EXPECT_EQ(Percents(), std::vector<std::int64_t>{kDownloadDone});
    EXPECT_TRUE(ToldFailedBeforeTheEnd());
    EXPECT_FALSE(fs::exists(BookFile(kUser)));
    // Comparing the whole folder also catches a partly written file left under some other name.
    EXPECT_EQ(FilesUnder(UserDir() / "books"), before);
    EXPECT_EQ(Units("pep3a").size(), stateBefore.size());
    EXPECT_TRUE(Units().empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, DownloadFailure,
                         ::testing::Values(FailureCase{"refusal", FailureCase::Refusal},
                                           FailureCase{"deadService", FailureCase::DeadService},
                                           FailureCase{"droppedReply", FailureCase::DroppedReply}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DownloadTest, APronunciationAnsweredWith500LeavesThatWordWithoutSound) {
    SignInAs(kUser, "1001");
    const service::Textbook* served = service_.Data().FindTextbook(kBook);
    // The first word's attributes are a list of name and value pairs, so its sound path is
    // searched for by name. The fault is then set on that one path, and the other sounds are
    // served as usual.
    const std::string failing = served->words.begin()->first;
    std::string soundurl;
    for (const auto& [name, value] : served->words.begin()->second) {
        if (name == "soundurl") soundurl = value;
    }
    service_->SetFault("/files" + soundurl, service::Fault::Answer(500, "<html>Internal Server Error</html>"));
    ASSERT_TRUE(Download(kUser, "1001"));

    CBook book;
    ASSERT_EQ(book.read(BookFile(kUser).string()), CBook::kOk);
    // The body of the 500 answer must not be stored as sound. One failed sound does not fail the
    // download: the file is written and the word in it has a length of 0.
    EXPECT_TRUE(book.m_words.at(failing)->sound.empty());
    EXPECT_EQ(book.m_words.at(failing)->soundlen, 0);
    for (const auto& [code, word] : book.m_words) {
        if (code != failing) {
            EXPECT_FALSE(word->sound.empty()) << code;
        }
    }
}

TEST_F(DownloadTest, AStoppedDownloadKeepsNothingAndTheNextOneRuns) {
    SignInAs(kUser, "1001");
    // Long enough that the end comes while this word is still on its way,
    // however busy the machine is.
    service_->SetFault("/files/sounds/wy7a/wy7a_unit_00001_02.mp3",
                       service::Fault::Delay(std::chrono::milliseconds(1500)));
    bool stopped = false;
    window_.onMessage = [&](const lexmora_test::RecordedMessage& m) {
        // The end arrives as a progress message too, so the flag keeps the stop to the first
        // message.
        if (m.msg == kDownloadProgress && !stopped) {
            stopped = true;
            session_->StopDownload();
        }
    };
    ASSERT_TRUE(Download(kUser, "1001"));
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(window_.Has(kDownloadFailed)) << "a stop is the pupil's, no failure";
    EXPECT_FALSE(fs::exists(BookFile(kUser)));
    EXPECT_TRUE(Units().empty());  // the per-user rows went too
    EXPECT_TRUE(Catalogue().empty());

    // The second run must meet neither the handler nor the delay, so that it shows whether the
    // stop itself left anything behind that blocks a new download.
    window_.onMessage = nullptr;
    service_->ClearFaults();
    ASSERT_TRUE(Download(kUser, "1001"));
    EXPECT_TRUE(fs::exists(BookFile(kUser)));
    EXPECT_FALSE(Units().empty());
}

// The state comes before the content: a download that ends between the two
// must not leave state rows that name a textbook the computer does not have.
struct EndCase {
    const char* name;
    // PageCancel ends the one download through RemoveDownload, LoginCancel ends it through the
    // session's LoginCancel. They need different waits, because only the first is followed by an
    // end message.
    enum { PageCancel, LoginCancel } how;
};

class DownloadEndedMidWay : public DownloadTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(DownloadEndedMidWay, LeavesNoStateWithoutItsTextbookFile) {
    SignInAs(kUser, "1001");
    // Long enough that the end comes while this word is still on its way,
    // however busy the machine is.
    service_->SetFault("/files/sounds/wy7a/wy7a_unit_00001_02.mp3",
                       service::Fault::Delay(std::chrono::milliseconds(1500)));
    bool ended = false;
    window_.onMessage = [&](const lexmora_test::RecordedMessage& m) {
        if (m.msg != kDownloadProgress || ended) return;
        ended = true;
        if (GetParam().how == EndCase::PageCancel) {
            session_->RemoveDownload(kBook);
        } else {
            session_->LoginCancel();
        }
    };
    window_.messages.clear();
    // Started directly and not through Download, which waits for an end message that LoginCancel
    // does not bring.
    session_->DownLoadBook(CUser::ProgramFolder(), kUser, "1001", kBook);
    if (GetParam().how == EndCase::PageCancel) {
        ASSERT_TRUE(WaitForProgressDone());
    } else {
        // A cancelled download posts no end: it is over once it is no longer listed.
        ASSERT_TRUE(loop_->RunUntil([&] { return ended && session_->IsNotDownloading(kBook) == 1; }, kLimit));
    }
    EXPECT_TRUE(ended);

    EXPECT_FALSE(fs::exists(BookFile(kUser)));
    EXPECT_TRUE(Units().empty());
    std::vector<tagUserBookInfo> books;
    // The list of the user's textbooks is read as well as the units: a row for the textbook itself
    // would also name a file that is not there.
    session_->WithDb([&](CDBAccess& db) { db.GetUserBooks(books); });
    for (const tagUserBookInfo& book : books) EXPECT_NE(book.code, kBook);
}

INSTANTIATE_TEST_SUITE_P(Ends, DownloadEndedMidWay,
                         ::testing::Values(EndCase{"ThePagesCancel", EndCase::PageCancel},
                                           EndCase{"ACancel", EndCase::LoginCancel}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DownloadTest, TwoDownloadsAtOnceEachWriteTheirOwnTextbook) {
    SignInAs(kUser, "1001");
    window_.messages.clear();
    session_->DownLoadBook(CUser::ProgramFolder(), kUser, "1001", "wy7a");
    session_->DownLoadBook(CUser::ProgramFolder(), kUser, "1001", "pep4b");
    // Both downloads post to the same window and their percents mix, so the wait counts two end
    // markers. Stopping at the first could read a file that is not written yet.
    ASSERT_TRUE(loop_->RunUntil(
        [&] {
            const std::vector<std::int64_t> percents = Percents();
            return std::count(percents.begin(), percents.end(), kDownloadDone) == 2;
        },
        kLimit));
    for (const char* code : {"wy7a", "pep4b"}) {
        CBook book;
        ASSERT_EQ(book.read(BookFile(kUser, code).string()), CBook::kOk) << code;
        // The code in the header shows that the file holds its own textbook and that the two
        // downloads did not mix their content.
        EXPECT_EQ(book.m_header.code, code);
        EXPECT_EQ(book.m_words.size(), service_.Data().FindTextbook(code)->words.size());
    }
}

TEST_F(DownloadTest, ContentOfAnotherTextbookIsNeverStoredUnderTheCodeAskedFor) {
    SignInAs("guest", "-1");
    // A genuine reply for pep3a is fetched before the fault is set, then served for the request
    // for wy7a. It is well-formed content, so only its code can give it away.
    const std::string other =
        CHttpRequest().Get(BuildUrl(service_->BaseUrl(), "/getbook/", {{"userid", "-1"}, {"bookcode", "pep3a"}})).value;
    // Without content in the reply the download would fail for another reason and the test would
    // prove nothing.
    ASSERT_NE(other.find("book_content"), std::string::npos);
    service_->SetFault("/getbook/", service::Fault::Answer(200, other));
    ASSERT_TRUE(Download("guest", "-1", "wy7a"));

    EXPECT_FALSE(fs::exists(BookFile("guest", "wy7a")));
    EXPECT_FALSE(fs::exists(BookFile("guest", "pep3a")));
    EXPECT_TRUE(Catalogue().empty());
    EXPECT_TRUE(ToldFailedBeforeTheEnd());
}

TEST_F(DownloadTest, ATextbookFileThatCannotBeWrittenIsNotCataloguedAndResetsNothing) {
    SignInAs(kUser, "1001");
    // The path is taken by a folder, so opening it as a file for writing fails. The missing file
    // must neither enter the catalogue nor be taken for a misfit that resets the state on the
    // service.
    fs::create_directories(BookFile(kUser));  // a folder in the file's place
    ASSERT_TRUE(Download(kUser, "1001"));

    EXPECT_TRUE(Catalogue().empty());
    EXPECT_EQ(ResetRequests(), 0);
    EXPECT_FALSE(Reports().empty());
    EXPECT_TRUE(ToldFailedBeforeTheEnd());
}

// The box of a catalogue statement error waits for the window thread, which
// may itself be waiting for the session's lock.
TEST_F(DownloadTest, TheCataloguesMessageBoxComesAfterTheSessionsLockIsFree) {
    // The failure looked for here is a deadlock, which hangs the test and which no EXPECT can
    // report.
    testsupport::Watchdog watchdog;
    SignInAs(kUser, "1001");
    {
        CDBAccess catalogue;
        catalogue.OpenBookDb((UserDir() / "book.db").string());
        // The trigger is stored in the database file, so it also acts on the session's own
        // connection after this object is gone. Its abort makes an insert into bookinfo fail with
        // SQLITE_CONSTRAINT.
        catalogue.ExecDML(
            "create trigger full before insert on bookinfo begin select raise(abort, 'catalogue full'); end");
    }
    // 99 differs from the 0 expected at the end, so a box that was never answered cannot pass for
    // one that saw an empty catalogue.
    std::size_t booksSeenByTheBox = 99;
    boxes_->SetResponder([&](const platform::MessageBoxRequest&) {
        std::map<std::string, std::string> names;
        session_->GetAllBook(names);  // takes the session's lock
        booksSeenByTheBox = names.size();
        return platform::IDOK;
    });
    ASSERT_TRUE(Download(kUser, "1001"));

    ASSERT_EQ(boxes_->Requests().size(), 1u);
    EXPECT_EQ(boxes_->Requests()[0].text, StatementErrorMessage(SQLITE_CONSTRAINT));
    const auto reports = Reports();
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const std::string& report) {
        return report.find("SQLITE_CONSTRAINT[19]: catalogue full") != std::string::npos;
    }));
    // The insert was aborted, so the box finds no textbook in the catalogue. That it got an answer
    // at all shows the lock was free.
    EXPECT_EQ(booksSeenByTheBox, 0u);
    boxes_->Clear();
}

TEST_F(DownloadTest, ACodeThatIsNoPlainNameIsRefused) {
    SignInAs(kUser, "1001");
    window_.messages.clear();
    // Joined to the books folder, this code would name a file outside it.
    session_->DownLoadBook(CUser::ProgramFolder(), kUser, "1001", "../wy7a");
    // Running the pending messages is enough: the refusal comes without a request to the service,
    // so there is no end to wait for.
    loop_->RunPending();
    EXPECT_TRUE(window_.Has(kDownloadFailed));
    EXPECT_TRUE(service_->RequestsTo("/getbook/").empty());
}

}  // namespace
