// The textbook-state cache file against golden files, its failures, and its
// upload to the local service.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/db/DBAccess.h"
#include "data/net/HttpRequest.h"
#include "data/userbook/UserBook.h"
#include "data/userbook/UserBookCache.h"
#include "data/userbook/UserBookUpload.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "tests/common/Files.h"
#include "tests/common/TestData.h"
#include "tests/data/service_fixture.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;

using lexmora_test::TestService;

// The members stand in the column order of BookInfo, because Store binds them by position. Dates
// are kept as text, and an empty string stands for a date that is not set.
struct BookRow {
    std::string code;
    int nState;
    int iscurrent;
    std::string last;
    std::string start;
    std::string end;
};

// One UnitInfo row. The unit code alone does not identify it: two textbooks may use the same code,
// and then book tells the rows apart, as in TwoBooks.
struct UnitRow {
    std::string code;
    int studied;
    int nState;
    int score;
    std::string test;
    std::string last;
    std::string book;
    std::string start;
    std::string end;
};

// A word names its unit but no textbook, so when two textbooks share a unit code, its word rows
// belong to both of them.
struct WordRow {
    std::string code;
    int nState;
    std::string unit;
    std::string day;
    int task;
};

// The order within each vector is the order of insertion, and therefore the table order that a
// golden file may depend on.
struct Seed {
    std::vector<BookRow> books;
    std::vector<UnitRow> units;
    std::vector<WordRow> words;
};

// Fills a database with rows that bypass CUserBook, so the writer is tested on known table
// contents. The connection is local and is gone before WriteCache opens the same path. An empty
// seed still leaves a database with its tables.
void Store(const std::string& dbPath, const Seed& seed) {
    CDBAccess db;
    db.OpenUserBookDb(dbPath);
    for (const BookRow& b : seed.books) {
        // The insert names no columns, so the six values must follow the table's own column order
        // and count.
        db.ExecDML("insert into BookInfo values(?,?,?,?,?,?)", {b.code, b.nState, b.iscurrent, b.last, b.start, b.end});
    }
    for (const UnitRow& u : seed.units) {
        db.ExecDML("insert into UnitInfo values(?,?,?,?,?,?,?,?,?)",
                   {u.code, u.studied, u.nState, u.score, u.test, u.last, u.book, u.start, u.end});
    }
    for (const WordRow& w : seed.words) {
        db.ExecDML("insert into WordInfo values(?,?,?,?,?)", {w.code, w.nState, w.unit, w.day, w.task});
    }
}

fs::path Golden(const std::string& name) {
    return lexmora_test::TestDataFolder() / "cache" / name;
}

// One textbook without a plan: a begun unit with words studied, not
// studied, studied, and a unit not begun.
Seed OneBook(const std::string& start, const std::string& end) {
    // The two dates go into the textbook row only; the units' plan days and the words' days stay
    // empty. Callers can thus vary the textbook's plan while the word states 1, 0, 1 and 0 remain
    // the same.
    return Seed{
        {{"pep3a", 0, 1, "2013-05-06 08:30:00", start, end}},
        {{"pep3a_unit_0001", 3, 1, 0, "", "2013-05-06 08:30:00", "pep3a", "", ""},
         {"pep3a_unit_0002", 0, 0, 0, "", "", "pep3a", "", ""}},
        {{"pep3a_w01", 1, "pep3a_unit_0001", "", 0},
         {"pep3a_w02", 0, "pep3a_unit_0001", "", 0},
         {"pep3a_w03", 1, "pep3a_unit_0001", "", 0},
         {"pep3a_w04", 0, "pep3a_unit_0002", "", 0}},
    };
}

// Both ends of the plan are set and the words carry their own days and task marks. The unstudied
// w02 and w04, the latter in a unit not begun, show whether a plan brings in words that have no
// progress yet.
Seed PlannedBook() {
    return Seed{
        {{"pep3a", 0, 1, "2013-05-07 19:05:00", "2013-05-06", "2013-05-15"}},
        {{"pep3a_unit_0001", 3, 1, 85, "2013-05-07 19:05:00", "2013-05-06 08:30:00", "pep3a", "2013-05-06",
          "2013-05-08"},
         {"pep3a_unit_0002", 0, 0, 0, "", "", "pep3a", "", ""}},
        {{"pep3a_w01", 1, "pep3a_unit_0001", "2013-05-06", 1},
         {"pep3a_w02", 0, "pep3a_unit_0001", "2013-05-06", 0},
         {"pep3a_w03", 1, "pep3a_unit_0001", "2013-05-07", 0},
         {"pep3a_w04", 0, "pep3a_unit_0002", "2013-05-08", 0}},
    };
}

// The states say that pep3a has a begun unit, yet no date is filled in anywhere; wy7a has a unit
// with count 0 and state 0. Empty dates and a textbook without begun units are thus covered in one
// file.
Seed NoDates() {
    return Seed{
        {{"pep3a", 0, 1, "", "", ""}, {"wy7a", 0, 0, "", "", ""}},
        {{"pep3a_unit_0001", 1, 1, 0, "", "", "pep3a", "", ""}, {"wy7a_unit_0001", 0, 0, 0, "", "", "wy7a", "", ""}},
        {{"pep3a_w01", 1, "pep3a_unit_0001", "", 0},
         {"pep3a_w02", 0, "pep3a_unit_0001", "", 0},
         {"wy7a_w01", 0, "wy7a_unit_0001", "", 0}},
    };
}

// The later code first in the table, and a unit code that both textbooks use.
Seed TwoBooks() {
    // The code shared_unit_001 has two unit rows, with score 95 for wy7a and 0 for pep3a, but a
    // single word row, shared_w01. A writer that looked up units by code alone would mix up the
    // two scores.
    return Seed{
        {{"wy7a", 2, 0, "2013-04-01 10:00:00", "", ""}, {"pep3a", 0, 1, "2013-05-06 08:30:00", "", ""}},
        {{"wy7a_unit_0002", 1, 2, 0, "", "2013-04-01 10:00:00", "wy7a", "", ""},
         {"wy7a_unit_0001", 1, 2, 0, "", "2013-04-01 10:00:00", "wy7a", "", ""},
         {"shared_unit_001", 1, 2, 95, "2013-04-01 10:20:00", "2013-04-01 10:00:00", "wy7a", "", ""},
         {"shared_unit_001", 1, 1, 0, "", "2013-05-06 08:30:00", "pep3a", "", ""},
         {"pep3a_unit_0001", 1, 1, 0, "", "2013-05-06 08:30:00", "pep3a", "", ""}},
        {{"wy7a_w02", 1, "wy7a_unit_0002", "", 0},
         {"wy7a_w01", 1, "wy7a_unit_0001", "", 0},
         {"shared_w01", 1, "shared_unit_001", "", 0},
         {"pep3a_w01", 1, "pep3a_unit_0001", "", 0}},
    };
}

// Gives each test its own folder for the database and the cache, and collects what the code
// reports. WriteUserBookCacheFile returns nothing that the tests use, so they judge it by the
// cache file, the reports and the files left behind.
class UserBookCacheTest : public ::testing::Test {
protected:
    UserBookCacheTest() : folder_(TestService::NewFolder()) {}
    ~UserBookCacheTest() override {
        // The installed reporter holds this fixture's address. It is cleared before the members
        // are destroyed, since a later report would otherwise lock a dead mutex.
        SetErrorReporter({});
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void SetUp() override {
        SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(mutex_);
            reports_.emplace_back(func, text);
        });
    }

    std::string DbPath() const { return (folder_ / "userbook.db").string(); }
    std::string CachePath() const { return (folder_ / kUserBookCacheFileName).string(); }

    // Returns a copy made under the lock, so a test can look through the reports while another
    // thread may still add one.
    std::vector<std::pair<std::string, std::string>> Reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

    // Each call uses a fresh CUserBook with no database opened beforehand; the writer gets the
    // database path as an argument.
    void WriteCache() { CUserBook().WriteUserBookCacheFile(CachePath(), DbPath(), "1001"); }

    // Files of the folder other than the database and the cache.
    std::vector<std::string> StrayFiles() const {
        // The writer creates a file beside the cache first, as its error text in the
        // missing-folder test shows. An empty list here means that no such file was left over.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            const std::string name = entry.path().filename().string();
            if (name != "userbook.db" && name != kUserBookCacheFileName) names.push_back(name);
        }
        return names;
    }

    // In POSIX notation the sign counts westward, so CST-8 is eight hours ahead of UTC: 08:30 here
    // is 00:30 UTC. Fixing the zone keeps local times independent of the machine.
    platform::ScopedTimeZone tz_{"CST-8"};
    platform::ScopedMessageBoxRecorder boxes_;
    fs::path folder_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> reports_;
};

// The seed is a plain function pointer, so a builder with arguments, such as OneBook, has to be
// wrapped in a lambda without captures.
struct GoldenCase {
    std::string name;
    Seed (*seed)();
    std::string golden;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << c.name;
}

class UserBookCacheGoldenTest : public UserBookCacheTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(UserBookCacheGoldenTest, WritesTheTextbookStateAsTheGoldenFileShows) {
    Store(DbPath(), GetParam().seed());
    WriteCache();
    const fs::path golden = Golden(GetParam().golden);
    // Stops here with the path if the golden file is absent, so that a wrong data folder is not
    // mistaken for a wrong cache.
    ASSERT_TRUE(fs::exists(golden)) << golden;
    // The whole text is compared, so a change in element order, indentation or line ends fails as
    // much as a wrong value.
    EXPECT_EQ(ReadFile(CachePath()), ReadFile(golden));
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(StrayFiles().empty());
}

// The last argument turns the case name into part of the test name, so names must be unique and
// use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Plans, UserBookCacheGoldenTest,
    ::testing::Values(GoldenCase{"NoPlanWritesStudiedWords", [] { return OneBook("", ""); }, "userbook_no_plan.xml"},
                      GoldenCase{"PlanWritesEveryWord", PlannedBook, "userbook_plan.xml"},
                      GoldenCase{"StartDayOnlyWritesNoWord", [] { return OneBook("2013-05-06", ""); },
                                 "userbook_start_only.xml"},
                      GoldenCase{"EmptyDatesAndABookWithoutBegunUnits", NoDates, "userbook_empty_dates.xml"},
                      GoldenCase{"TwoBooksInTableOrder", TwoBooks, "userbook_two_books.xml"},
                      GoldenCase{"NoBook", [] { return Seed{}; }, "userbook_no_book.xml"}),
    [](const ::testing::TestParamInfo<GoldenCase>& param) { return param.param.name; });

// The failure has to come before the older file is replaced: its text survives, exactly one report
// is made, and nothing is left beside it.
TEST_F(UserBookCacheTest, AnUnreadableDatabaseKeepsTheOlderCache) {
    std::ofstream(CachePath()) << "older cache";
    std::ofstream(DbPath()) << "this is not a database, only some text long enough to be read as a header";
    WriteCache();
    EXPECT_EQ(ReadFile(CachePath()), "older cache");
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, "void CUserBook::WriteUserBookCacheFile");
    EXPECT_EQ(reports[0].second, "error=26: SQLITE_NOTADB[26]: file is not a database");
    EXPECT_TRUE(StrayFiles().empty());
}

// The folder "gone" is not created by the test and must not be created by the writer either. The
// database is sound here, so error 2, no such file or directory, can come only from the output
// side.
TEST_F(UserBookCacheTest, AMissingCacheFolderIsReportedAndWritesNothing) {
    Store(DbPath(), OneBook("", ""));
    const fs::path missing = folder_ / "gone" / kUserBookCacheFileName;
    CUserBook().WriteUserBookCacheFile(missing.string(), DbPath(), "1001");
    EXPECT_FALSE(fs::exists(missing.parent_path()));
    const auto reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second,
              "error=2: cannot create a file beside " + missing.string() + ": No such file or directory");
}

// Comparing with the golden file also shows that the new text replaces the old one and is not
// appended to it.
TEST_F(UserBookCacheTest, ANewCacheReplacesTheOlderOne) {
    std::ofstream(CachePath()) << "older cache";
    Store(DbPath(), OneBook("", ""));
    WriteCache();
    EXPECT_EQ(ReadFile(CachePath()), ReadFile(Golden("userbook_no_plan.xml")));
}

// A state file kept aside as damaged leaves a new one without textbooks: the
// older file still holds progress that only an online sign-in can send.
TEST_F(UserBookCacheTest, AStateWithoutTextbooksLeavesTheOlderCache) {
    std::ofstream(CachePath()) << "older cache";
    // The tables exist but are empty. With no older cache the same state does write a file, as the
    // NoBook case shows; here the existing file is what holds the writer back.
    Store(DbPath(), Seed{});
    WriteCache();
    EXPECT_EQ(ReadFile(CachePath()), "older cache");
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(StrayFiles().empty());
}

// ---- Upload ----

struct UploadCase {
    std::string name;
    // The reply forced on the upload path; without a value the service answers as usual.
    std::optional<service::Fault> fault;
    bool serviceDown;
    // Stands for two expectations at once: the return value of UploadUserBookCache and the
    // disappearance of the file.
    bool deleted;
};

void PrintTo(const UploadCase& c, std::ostream* os) {
    *os << c.name;
}

// Each case starts its own service, so the recorded uploads and requests begin empty and can be
// counted exactly.
class UserBookUploadTest : public UserBookCacheTest, public ::testing::WithParamInterface<UploadCase> {
protected:
    TestService service_;
};

TEST_P(UserBookUploadTest, DeletesTheFileOnlyWhenTheServiceTookIt) {
    ASSERT_TRUE(service_.Started());
    Store(DbPath(), TwoBooks());
    WriteCache();
    // Kept to prove later that a failed upload leaves the file unchanged, not merely present.
    const std::string bytes = ReadFile(CachePath());
    ASSERT_FALSE(bytes.empty());
    if (GetParam().fault) service_->SetFault(kUpdateUserBookPath, *GetParam().fault);
    // The optional keeps the changed address in force until the end of the test, but only in the
    // case that needs it. A port nobody listens on makes the connection itself fail.
    std::optional<ScopedSetting> down;
    if (GetParam().serviceDown) {
        down.emplace(Setting::ServiceUrl, "http://127.0.0.1:" + std::to_string(TestService::UnusedPort()));
    }

    CHttpRequest http;
    EXPECT_EQ(UploadUserBookCache(http, CachePath()), GetParam().deleted);

    EXPECT_EQ(fs::exists(CachePath()), !GetParam().deleted);
    if (GetParam().deleted) {
        const auto bodies = service_->Uploads().Bodies(kUpdateUserBookPath);
        ASSERT_EQ(bodies.size(), 1u);
        EXPECT_EQ(bodies[0].find('\n'), std::string::npos) << "the lines are joined";
        EXPECT_EQ(bodies[0].find("    "), std::string::npos) << "the indentation is gone";
    } else {
        EXPECT_EQ(ReadFile(CachePath()), bytes);
    }
    // Never tried again: at most the probe and one POST.
    int posts = 0;
    // Adds 1 for each POST and 0 for other methods, so a probe does not count. With the service
    // down nothing reaches service_, and the sum is 0.
    for (const auto& request : service_->RequestsTo(kUpdateUserBookPath)) posts += request.method == "POST";
    EXPECT_LE(posts, 1);
}

// Status and body must both agree: 200 with an error body keeps the file, and so does 500 with an
// ok body.
INSTANTIATE_TEST_SUITE_P(
    Replies, UserBookUploadTest,
    ::testing::Values(UploadCase{"Ok", std::nullopt, false, true},
                      UploadCase{"OkStatusOtherBody", service::Fault::Answer(200, "<result>error</result>"), false,
                                 false},
                      UploadCase{"ErrorStatusOkBody", service::Fault::Answer(500, "<result>ok</result>"), false, false},
                      UploadCase{"DroppedConnection", service::Fault::Drop(), false, false},
                      UploadCase{"ServiceDown", std::nullopt, true, false}),
    [](const ::testing::TestParamInfo<UploadCase>& param) { return param.param.name; });

TEST_F(UserBookCacheTest, TheUploadSendsEveryLineTrimmedOfBlanksAndTheLinesJoined) {
    TestService service;
    ASSERT_TRUE(service.Started());
    // Only spaces are trimmed at the ends of a line: "  <xml>  " becomes "<xml>", while the tab
    // before <user> stays. The space inside "b 1" stays too, and the empty line adds nothing.
    testsupport::WriteFile(CachePath(),
                           "<?xml version=\"1.0\" ?>\n  <xml>  \n\t<user id=\"1\"></user>\n"
                           "    <book code=\"b 1\" state=\"0\"></book>\n\n</xml>\n");
    CHttpRequest http;
    EXPECT_TRUE(UploadUserBookCache(http, CachePath()));
    const auto bodies = service->Uploads().Bodies(kUpdateUserBookPath);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0],
              "<?xml version=\"1.0\" ?><xml>\t<user id=\"1\"></user><book code=\"b 1\" state=\"0\"></book></xml>");
}

// A missing file ends the upload before the service is contacted at that path, so not even a probe
// is recorded.
TEST_F(UserBookCacheTest, UploadWithoutACacheFileSendsNothing) {
    TestService service;
    ASSERT_TRUE(service.Started());
    CHttpRequest http;
    EXPECT_FALSE(UploadUserBookCache(http, CachePath()));
    EXPECT_TRUE(service->RequestsTo(kUpdateUserBookPath).empty());
}

}  // namespace
