// Textbook-state synchronisation: the state reader, the check of a state
// against its textbook file, and the state's way up (cache upload) and down
// (the textbook reply at login) against the local service.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/book/Book.h"
#include "data/common/PlanDays.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/userbook/UserBookCache.h"
#include "data/userbook/UserBookStateReply.h"
#include "platform/Clock.h"
#include "platform/TimeZone.h"
#include "tests/data/session_service_fixture.h"

namespace {

using lexmora_test::SessionServiceTest;
namespace fs = std::filesystem;

// ---- The state reader ----

TEST(UserBookStateReply, ReadsBooksUnitsAndWordsWithTheirDefaults) {
    // The date texts carry no zone, so the zone is pinned for this test: the reader and the
    // ParseTime calls below work under the same one. CST-8 is POSIX notation for eight hours ahead
    // of UTC.
    platform::ScopedTimeZone tz("CST-8");
    const UserBookStates read = ReadUserBookStates(
        "<xml><book code=\"b\" state=\"1\" iscurrent=\"1\" last_study_date=\"2027-03-04 18:30:00\" "
        "start_date=\"2027-03-01\" end_date=\"2027-04-30\">"
        "<unit code=\"b_u1\" nhasstudycount=\"2\" nstate=\"1\" nscore=\"95\" test_date=\"2027-03-02 19:05:00\">"
        "<word nstate=\"1\">b_u1_1</word><word>b_u1_2</word></unit><unit code=\"b_u2\"/></book>"
        "<book code=\"bare\"/><other/></xml>");

    ASSERT_EQ(read.books.size(), 2u);
    const tagUserBook& b = read.books.at("b");
    EXPECT_EQ(b.nState, 1);
    EXPECT_EQ(b.iscurrent, 1);
    EXPECT_EQ(b.last_study_date, ParseTime("2027-03-04 18:30:00"));
    EXPECT_EQ(b.startdate, "2027-03-01");
    EXPECT_EQ(b.enddate, "2027-04-30");
    ASSERT_EQ(b.units.size(), 2u);
    const CUserUnit& u1 = *b.units.at("b_u1");
    EXPECT_EQ(u1.bookcode, "b");
    EXPECT_EQ(u1.nhasstudycount, 2);
    EXPECT_EQ(u1.nScore, 95);
    EXPECT_EQ(u1.test_date, ParseTime("2027-03-02 19:05:00"));
    // The unit has no last_study_date attribute. A missing time reads as -1, whereas a missing
    // state reads as 0, as the second word and the bare book show.
    EXPECT_EQ(u1.last_study_date, -1);
    ASSERT_EQ(u1.words.size(), 2u);
    EXPECT_EQ(u1.words[0].code, "b_u1_1");
    EXPECT_EQ(u1.words[0].nState, 1);
    EXPECT_EQ(u1.words[1].nState, 0);
    const tagUserBook& bare = read.books.at("bare");
    EXPECT_EQ(bare.nState, 0);
    EXPECT_EQ(bare.last_study_date, -1);
    EXPECT_TRUE(bare.units.empty());
}

TEST(UserBookStateReply, KeepsTheFirstOfACodeAndRefusesWholeBooksItCannotRead) {
    // The second b is dropped although its state differs, so nState stays 1. The unreadable
    // test_date sits on a unit, yet it costs the whole of book d: a state is not stored in part.
    const UserBookStates read = ReadUserBookStates(
        "<xml><book code=\"b\" state=\"1\"/><book code=\"b\" state=\"2\"/><book code=\"../x\"/>"
        "<book code=\"d\"><unit code=\"d_u\" test_date=\"soon\"/></book></xml>");
    ASSERT_EQ(read.books.size(), 1u);
    EXPECT_EQ(read.books.at("b").nState, 1);
    EXPECT_EQ(read.refused.size(), 2u);
}

// A view of a plan walks its days one by one, so a plan from the service is
// taken only with readable days and a length a school year can have.
struct PlanCase {
    const char* name;
    const char* book;  // attributes of the book element
    const char* unit;  // attributes of its unit element
    bool stored;
};

class PlanDates : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanDates, AreCheckedBeforeTheStateIsTaken) {
    const PlanCase& c = GetParam();
    const UserBookStates read = ReadUserBookStates(std::string("<xml><book code=\"b\" ") + c.book +
                                                   "><unit code=\"b_u1\" " + c.unit + "/></book></xml>");
    EXPECT_EQ(read.books.count("b"), c.stored ? 1u : 0u);
    EXPECT_EQ(read.refused.size(), c.stored ? 0u : 1u);
    // EXPECT lets the test go on after a failure, so the list is checked again before its first
    // entry is read.
    if (!c.stored && !read.refused.empty()) {
        EXPECT_NE(read.refused[0].find("\"b\""), std::string::npos) << read.refused[0];
    }
}

// FiveYears passes with 1826 days, both ends counted, while a unit spanning a century is refused.
// A plan with only one of its dates passes as well. NoSuchDay must be refused, not rolled over
// into March as mktime would do with 30 February. A bad date on the unit refuses the whole book,
// just like a bad date on the book itself.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanDates,
    ::testing::Values(PlanCase{"TenDays", "start_date=\"2013-05-06\" end_date=\"2013-05-15\"",
                               "start_date=\"2013-05-06\" end_date=\"2013-05-07\"", true},
                      PlanCase{"NoPlan", "", "", true},
                      PlanCase{"HalfAPlan", "start_date=\"2013-05-06\"", "end_date=\"2013-05-07\"", true},
                      PlanCase{"FiveYears", "start_date=\"2013-05-06\" end_date=\"2018-05-05\"", "", true},
                      PlanCase{"ThousandsOfYears", "start_date=\"2013-05-06\" end_date=\"9999-12-31\"", "", false},
                      PlanCase{"FromYearOne", "start_date=\"1-01-01\" end_date=\"2013-05-15\"", "", false},
                      PlanCase{"UnreadableStart", "start_date=\"tomorrow\" end_date=\"2013-05-15\"", "", false},
                      PlanCase{"NoSuchDay", "start_date=\"2013-02-30\" end_date=\"2013-05-15\"", "", false},
                      PlanCase{"UnitOfACentury", "", "start_date=\"2013-05-06\" end_date=\"2113-05-06\"", false},
                      PlanCase{"UnreadableUnitEnd", "", "start_date=\"2013-05-06\" end_date=\"5/7/2013\"", false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UserBookStateReply, ATopLevelErrorEndsTheReadingAfterItsChildren) {
    // The children of a top-level error are still read, so "inside" is found, but the reading ends
    // with that element, so "after" is not.
    const UserBookStates read = ReadUserBookStates(
        "<error><book code=\"inside\"/></error><xml><book code=\"after\"/></xml>");
    EXPECT_EQ(read.books.size(), 1u);
    EXPECT_TRUE(read.books.count("inside"));
    EXPECT_TRUE(ReadUserBookStates("").books.empty());
    EXPECT_TRUE(ReadUserBookStates("<xml><error>User matching query does not exist.</error></xml>").books.empty());
}

TEST(UserBookStateReply, AStopDropsTheBookJustReadAndEndsTheReading) {
    // The callback answers false after a and true after b. That answer discards b, although it was
    // already read, and c is not taken, so only a is left.
    int asked = 0;
    const UserBookStates read = ReadUserBookStates("<xml><book code=\"a\"/><book code=\"b\"/><book code=\"c\"/></xml>",
                                                   [&] { return ++asked == 2; });
    EXPECT_TRUE(read.stopped);
    EXPECT_EQ(read.books.size(), 1u);
    EXPECT_TRUE(read.books.count("a"));
}

// ---- Does a state fit its textbook file ----

struct FitCase {
    const char* name;
    std::vector<int> stateWords;  // words of each unit of the state
    int fileUnits;
    int fileWords;
    int fits;
};

class StateFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(StateFit, ComparesUnitAndWordCounts) {
    const FitCase& c = GetParam();
    UserUnitMap units;
    for (std::size_t i = 0; i < c.stateWords.size(); ++i) {
        auto unit = std::make_shared<CUserUnit>();
        unit->code = "u" + std::to_string(100 + i);
        for (int w = 0; w < c.stateWords[i]; ++w) {
            tagUnitWord word;
            // State words are coded like u100_0 and file words like w1000, so no word code matches
            // between the two sides. The case named same still expects a fit: words are compared
            // by number, not by code.
            word.code = unit->code + "_" + std::to_string(w);
            unit->words.push_back(word);
        }
        units.emplace(unit->code, unit);
    }
    CBook book;
    for (int i = 0; i < c.fileUnits; ++i)
        book.m_units.emplace("u" + std::to_string(100 + i), std::make_unique<tagBookUnit>());
    for (int i = 0; i < c.fileWords; ++i)
        book.m_words.emplace("w" + std::to_string(1000 + i), std::make_unique<tagWord>());
    EXPECT_EQ(StateFitsBook(units, book), c.fits);
}

// The case same sets 12 units of 25 words against 12 units and 300 words. In aUnitWithoutWords
// both totals agree (3 units, 3 + 0 + 3 = 6 words), yet one unit without words is enough for a
// misfit. fileWithoutWords fits although 1 unit stands against 5: a file with no words gives
// nothing to judge the state by.
INSTANTIATE_TEST_SUITE_P(Cases, StateFit,
                         ::testing::Values(FitCase{"same", std::vector<int>(12, 25), 12, 300, 1},
                                           FitCase{"oneUnitMore", std::vector<int>(12, 25), 13, 300, 0},
                                           FitCase{"fewerWords", std::vector<int>(12, 25), 12, 301, 0},
                                           FitCase{"aUnitWithoutWords", {3, 0, 3}, 3, 6, 0},
                                           FitCase{"fileWithoutWords", {3}, 5, 0, 1},
                                           FitCase{"noStateForAFile", {}, 2, 4, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Up and down against the local service ----

class SyncTest : public SessionServiceTest {
protected:
    static constexpr const char* kBook = "pep3a";
    static constexpr const char* kUnit = "pep3a_unit_00002";

    // Runs the login against the service, waits for its end and only then finishes the sign-in,
    // which must leave the user's database open for WithDb. Returns void because the ASSERT macros
    // need it.
    void SignInFully() {
        ASSERT_TRUE(SignIn());
        ASSERT_TRUE(WaitForLoginEnd());
        PrivateInfo info;
        info.user = kUser;
        info.password = kPassword;
        info.id = "1001";
        FinishSignIn(info);
        ASSERT_TRUE(session_->IsDbOpen());
    }

    // Every value of the textbook's state, as text.
    std::vector<std::string> State() {
        UserUnitMap units;
        session_->WithDb([&](CDBAccess& db) { db.LoadUserUnits(kBook, units); });
        std::vector<std::string> rows;
        for (const auto& [code, u] : units) {
            rows.push_back(code + " " + std::to_string(u->nhasstudycount) + " " + std::to_string(u->nState) + " " +
                           std::to_string(u->nScore) + " " + std::to_string(u->test_date) + " " +
                           std::to_string(u->last_study_date));
            for (const auto& w : u->words) rows.push_back("  " + w.code + "=" + std::to_string(w.nState));
        }
        return rows;
    }

    int Score() {
        UserUnitMap units;
        session_->WithDb([&](CDBAccess& db) { db.LoadUserUnits(kBook, units); });
        // -100 stands for a unit that is not in the state. No test here sets that score, so a
        // missing unit cannot pass for a kept one.
        return units.count(kUnit) ? units.at(kUnit)->nScore : -100;
    }

    // The login looks for a left-over cache at this same path, so a file written here and not
    // uploaded is sent at the next sign-in.
    fs::path CacheFile() const { return UserDir() / kUserBookCacheFileName; }

    // Each word of the textbook with its plan day and task state, by code.
    std::vector<std::string> PlanDays() {
        std::vector<std::string> rows;
        session_->WithDb([&](CDBAccess& db) {
            // The words are found through their units, because the book's code is matched in
            // UnitInfo. Ordering by code makes two readings comparable row by row.
            SqliteQuery query = db.Query(
                "select code, study_date, task_status from WordInfo where unitcode in "
                "(select code from UnitInfo where bookcode=?) order by code",
                {kBook});
            for (; !query.Eof(); query.NextRow()) {
                rows.push_back(query.GetStringField(0) + " " + query.GetStringField(1) + " " + query.GetStringField(2));
            }
        });
        return rows;
    }

    void WriteCache() {
        session_->UserBook().WriteUserBookCacheFile(CacheFile().string(), (UserDir() / "userbook.db").string(), "1001");
        ASSERT_TRUE(fs::exists(CacheFile()));
    }
};

TEST_F(SyncTest, TheStateGoesUpAndComesBackUnchanged) {
    SignInFully();
    session_->UserBook().SetScore(kUnit, 77);
    const std::vector<std::string> uploaded = State();
    WriteCache();
    ASSERT_TRUE(session_->UploadUserBookCache(CacheFile().string()));
    // A successful upload removes the cache file. If it stayed, the next sign-in would send it
    // again.
    EXPECT_FALSE(fs::exists(CacheFile()));
    session_->UserBook().SetScore(kUnit, 5);  // a change the service never heard of
    session_->CloseDb();

    SignInFully();

    // The second sign-in has to replace the local score of 5 with the 77 that went up.
    EXPECT_EQ(State(), uploaded);
}

// A plan made on this computer, the close's upload, and the next online
// sign-in: the service's state gives the plan back, and the words keep the
// days the plan gave them and what was done of them.
TEST_F(SyncTest, APlanGoesUpAndComesBackAtTheNextSignIn) {
    SignInFully();
    // The clock is read once, so the plan and the expected texts agree even if midnight passes
    // during the test. The plan covers today and the two days after it.
    const std::time_t now = platform::CurrentClock().Now();
    const std::string start = plandays::LocalDayText(now);
    const std::string end = plandays::PlanDayText(now, 2);
    ASSERT_EQ(session_->WithDb([&](CDBAccess& db) { return db.CreateBookPlan(kBook, now, now + 2 * 86400); }), 3);
    session_->WithDb([&](CDBAccess& db) {
        // Two words of the first plan day are marked, so the comparison at the end also covers a
        // task state that was changed by hand. The limit sits in a subselect because a standard
        // SQLite build accepts no LIMIT on the UPDATE itself.
        return db.ExecDML(
            "update WordInfo set task_status=1 where rowid in "
            "(select rowid from WordInfo where study_date=? limit 2)",
            {start});
    });
    const std::vector<std::string> planned = PlanDays();
    // Two empty lists would compare equal at the end, so the plan must have given rows here.
    ASSERT_FALSE(planned.empty());
    WriteCache();
    ASSERT_TRUE(session_->UploadUserBookCache(CacheFile().string()));
    session_->CloseDb();

    SignInFully();

    std::string storedStart, storedEnd;
    ASSERT_TRUE(session_->WithDb([&](CDBAccess& db) { return db.GetBookPlanDates(kBook, storedStart, storedEnd); }));
    EXPECT_EQ(storedStart, start);
    EXPECT_EQ(storedEnd, end);
    EXPECT_EQ(PlanDays(), planned);
}

TEST_F(SyncTest, ACacheLeftByAFailedUploadIsSentBeforeTheLoginStoresTheServicesState) {
    SignInFully();
    session_->UserBook().SetScore(kUnit, 66);
    WriteCache();
    session_->CloseDb();
    // Drops the first sign-in's requests, so the order checked below is that of the second one
    // alone.
    service_->ClearRequests();

    SignInFully();

    EXPECT_EQ(Score(), 66);
    EXPECT_FALSE(fs::exists(CacheFile()));
    const auto requests = service_->Requests();
    // Both searches run over one snapshot, so their positions can be compared. The upload has to
    // come first: a state fetched before it would still hold the old score and overwrite the local
    // 66.
    const auto upload = std::find_if(requests.begin(), requests.end(),
                                     [](const auto& r) { return r.method == "POST" && r.path == "/update_userbook/"; });
    const auto download = std::find_if(requests.begin(), requests.end(),
                                       [](const auto& r) { return r.path == "/getbook/"; });
    ASSERT_NE(upload, requests.end());
    EXPECT_LT(upload - requests.begin(), download - requests.begin());
}

TEST_F(SyncTest, ACacheTheServiceRefusesKeepsTheLocalStateAndTheFile) {
    SignInFully();
    session_->UserBook().SetScore(kUnit, 66);
    WriteCache();
    session_->CloseDb();
    // The body says ok but the status is 500, and the status decides.
    service_->SetFault("/update_userbook/", service::Fault::Answer(500, "<result>ok</result>"));

    SignInFully();

    // While the cache is unsent, the service's state is older than the local one and must not
    // replace it. The kept file gives the next sign-in another chance to send it.
    EXPECT_EQ(Score(), 66);
    EXPECT_TRUE(fs::exists(CacheFile()));
    for (const auto& r : service_->RequestsTo("/getbook/")) EXPECT_EQ(r.params.count("reset_type"), 0u);
}

TEST_F(SyncTest, AStateThatDoesNotFitTheTextbookFileIsResetOnTheService) {
    SignInFully();
    // An older edition of the same version on the disk: one unit more than the service's state.
    CBook book;
    ASSERT_EQ(book.read((UserDir() / "books" / "pep4b.bok").string()), CBook::kOk);
    auto unit = std::make_unique<tagBookUnit>();
    unit->code = "pep4b_unit_00099";
    unit->wordcount = 1;
    // One more unit with one more word puts both counts above the state's. std::move is only a
    // cast, so the pointer is still set when the code is read through it in the same call.
    book.m_units.emplace(unit->code, std::move(unit));
    auto word = std::make_unique<tagWord>();
    word->code = "pep4b_unit_00099_01";
    book.m_words.emplace(word->code, std::move(word));
    ASSERT_EQ(book.write((UserDir() / "books" / "pep4b.bok").string()), CBook::kOk);
    session_->CloseDb();
    service_->ClearRequests();

    SignInFully();

    // The presence of reset_type marks a reset and bookcode says whose. Only pep4b may appear,
    // since the other textbooks' files were not touched.
    std::vector<std::string> resets;
    for (const auto& r : service_->RequestsTo("/getbook/")) {
        if (r.params.count("reset_type")) resets.push_back(r.params.find("bookcode")->second);
    }
    EXPECT_EQ(resets, std::vector<std::string>{"pep4b"});
    EXPECT_TRUE(service_.RequestsUnder("/files/sounds/pep4b").empty());  // the content was not fetched again
}

}  // namespace
