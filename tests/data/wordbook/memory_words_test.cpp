/*
 * Checks how words a pupil fails come back within a session, enter the book in SQLite at its end
 * and then get a difficulty count from a web service. The store under test writes through its own
 * connection, while the fixture reads the same file through a second one, so the checks see what
 * has reached the database. A fake clock drives due times, and a local test service answers
 * requests or plays out a fault. When a session asks for counts, a worker thread fetches them, so
 * a test has to wait for it before reading Hard_Count.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/app/PathConfig.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"
#include "data/wordbook/MemoryWords.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "platform/UiLoop.h"
#include "service/WordBookEndpoints.h"
#include "tests/common/Watchdog.h"
#include "tests/data/service_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lexmora_test::TestService;
using service::Fault;

constexpr std::time_t kDay = 86400;

// Derives the text fields from the code, so a check can name the expected value, such as
// "meaning-W" for "W". soundlen is taken before the vector is moved from; the other way round it
// would come out as 0.
std::unique_ptr<tagWord> Word(const std::string& code, std::vector<std::uint8_t> sound = {}) {
    auto word = std::make_unique<tagWord>();
    word->code = code;
    word->spell = "spell-" + code;
    word->pronunciation = "pron-" + code;
    word->phoneme = "phoneme-" + code;
    word->chinese = "meaning-" + code;
    word->profile = "profile-" + code;
    word->phonetic = "ph-" + code;
    word->soundlen = static_cast<std::int32_t>(sound.size());
    word->sound = std::move(sound);
    return word;
}

// Declaration order matters here: time zone and clock are in place before anything reads the time,
// and dbPath_ is built from folder_, so folder_ has to be declared before it.
class MemoryWordsTest : public ::testing::Test {
protected:
    MemoryWordsTest() : folder_(TestService::NewFolder()), dbPath_((folder_ / "UnfamiliarWordsInfo.db").string()) {
        // The reporter is process-wide, so the one it replaces is kept for the destructor to put
        // back. It may be called from the store's worker thread, hence the lock around reports_.
        previousReporter_ = SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(reportsMutex_);
            reports_.push_back(func + " | " + text);
        });
        clock_->Set(ParseTime("2013-05-07 08:00:00"));
        counts_ = service::RegisterWordBookEndpoints(service_.Service());
        store_.SetSignedInUser("42", false);
        store_.OpenDbFile(dbPath_);
        reader_.OpenUnfamiliarWordsDb(dbPath_);
    }
    // The order counts. The worker is waited for first, since it may still call the reporter,
    // which captures this fixture. Both connections close before the folder is removed, and the
    // error_code overload keeps a failed removal from throwing out of a destructor.
    ~MemoryWordsTest() override {
        store_.WaitForHardCounts();
        SetErrorReporter(previousReporter_);
        reader_.Close();
        store_.CloseDb();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Checked here and not in the constructor because a fatal ASSERT returns from its function,
    // which GoogleTest does not allow in a constructor.
    void SetUp() override { ASSERT_TRUE(service_.Started()); }

    // The column is pasted into the SQL because SQLite cannot bind a name. That also lets a caller
    // pass an expression such as length(Sound). The code is a value, so it is bound.
    std::string Text(const std::string& column, const std::string& code) {
        return reader_.Query("select " + column + " from UnfamiliarWords where Code=?", {code}).GetStringField(0);
    }
    int Int(const std::string& column, const std::string& code) {
        return reader_.Query("select " + column + " from UnfamiliarWords where Code=?", {code}).GetIntField(0);
    }
    // Does not filter on Flag, so a row that is still in the table counts whatever its Flag holds.
    // A result of 1 therefore also shows that a repeated store added no second row.
    int Rows(const std::string& code) {
        return reader_.Query("select count(*) from UnfamiliarWords where Code=?", {code}).GetIntField(0);
    }
    // Hands out a copy made under the lock, so a caller can walk through it while the worker is
    // still adding reports.
    std::vector<std::string> Reports() {
        std::lock_guard lock(reportsMutex_);
        return reports_;
    }
    bool HasReport(const std::string& text) {
        const auto reports = Reports();
        return std::any_of(reports.begin(), reports.end(),
                           [&](const std::string& report) { return report.find(text) != std::string::npos; });
    }

    // One session that fails these words and ends.
    void Session(const std::vector<std::string>& codes, bool askHardCounts) {
        // AddWord gets a raw pointer to a temporary that is destroyed at the end of this
        // statement, so the list has to hold its own copy of the word.
        for (const std::string& code : codes) store_.AddWord(Word(code).get(), "U1");
        store_.FinishSession(askHardCounts);
    }

    platform::ScopedTimeZone tz_{"CST-8"};
    std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>();
    platform::ScopedClock scopedClock_{clock_};
    platform::ScopedMessageBoxRecorder boxes_;
    TestService service_;
    // Shared with the registered endpoint: what a test seeds here is what the service answers
    // with.
    std::shared_ptr<service::WordHardCounts> counts_;
    fs::path folder_;
    std::string dbPath_;
    CDBAccess reader_;
    std::mutex reportsMutex_;
    std::vector<std::string> reports_;
    ErrorReporter previousReporter_;
    CMemoryWords store_;  // last: its workers end before the fixture's pieces go
};

// ---- the seconds ladder within a session ----

TEST_F(MemoryWordsTest, AnInstantWordComesBackOnTheSecondsLadderThenNeverAgain) {
    store_.AddWord(Word("W", {9, 0, 8}).get(), "U1");
    std::time_t shown = clock_->Now();
    // Seconds to wait before each showing, counted from the previous showing and not from when the
    // word was added. Added at T, the word is due at T+10, then at T+40, then at T+160.
    const int intervals[] = {10, 30, 120, 300, 600, 1800};
    // State after each showing is the next wait in seconds; 0 after the sixth marks the ladder as
    // finished.
    const int after[] = {30, 120, 300, 600, 1800, 0};
    for (int step = 0; step < 6; ++step) {
        // The early call must also leave the word untouched. If it moved State or AddDate, the
        // call one second later would find nothing due.
        clock_->Set(shown + intervals[step] - 1);
        EXPECT_EQ(store_.GetNextUnStudyWord(), nullptr) << "one second early for step " << step;
        clock_->Set(shown + intervals[step]);
        const std::unique_ptr<tagWord> word = store_.GetNextUnStudyWord();
        ASSERT_NE(word, nullptr) << "step " << step;
        EXPECT_EQ(word->code, "W");
        EXPECT_EQ(word->chinese, "meaning-W");
        EXPECT_EQ(word->sound, (std::vector<std::uint8_t>{9, 0, 8}));
        EXPECT_EQ(store_.Words()[0]->State, after[step]);
        // AddDate moves to the moment of showing, which is what the next wait is measured from.
        EXPECT_EQ(store_.Words()[0]->AddDate, clock_->Now());
        shown = clock_->Now();
    }
    // A day is longer than any step, so a null here shows that State 0 means finished and not "due
    // after 0 seconds".
    clock_->AdvanceSeconds(kDay);
    EXPECT_EQ(store_.GetNextUnStudyWord(), nullptr);
}

TEST_F(MemoryWordsTest, TheFirstDueWordInListOrderComesFirst) {
    store_.AddWord(Word("A").get(), "U1");
    clock_->AdvanceSeconds(5);
    store_.AddWord(Word("B").get(), "U1");
    // A was added at T and B at T+5, so at T+25 both are past their 10 seconds. Showing A puts it
    // on the 30 second step, which frees the next call to find B; after that neither is due.
    clock_->AdvanceSeconds(20);
    EXPECT_EQ(store_.GetNextUnStudyWord()->code, "A");
    EXPECT_EQ(store_.GetNextUnStudyWord()->code, "B");
    EXPECT_EQ(store_.GetNextUnStudyWord(), nullptr);
}

TEST_F(MemoryWordsTest, AWordFailedTwiceIsKeptOnceWithItsFirstUnit) {
    store_.AddWord(Word("W").get(), "U1");
    clock_->AdvanceSeconds(10);
    // Called for its effect on the list: the showing moves State from 10 to 30, so the second
    // AddWord would be caught if it reset the step.
    store_.GetNextUnStudyWord();
    store_.AddWord(Word("W").get(), "U2");

    ASSERT_EQ(store_.GetCount(), 1);
    EXPECT_EQ(store_.Words()[0]->UnitCode, "U1");
    EXPECT_EQ(store_.Words()[0]->State, 30);
    // A null word is refused with -1 and leaves the list as it was.
    EXPECT_EQ(store_.AddWord(nullptr, "U1"), -1);
    EXPECT_EQ(store_.GetCount(), 1);
}

TEST_F(MemoryWordsTest, AnInstantWordNeverClaimsMoreSoundThanTheWordHolds) {
    auto word = Word("W", {1, 2, 3});
    // soundlen now claims 5000 bytes while the vector holds 3. Copying by soundlen would read past
    // the end of the vector, so Size has to follow the bytes that are there.
    word->soundlen = 5000;
    store_.AddWord(word.get(), "U1");
    EXPECT_EQ(store_.Words()[0]->Size, 3);
    EXPECT_EQ(store_.Words()[0]->Sound, (std::vector<std::uint8_t>{1, 2, 3}));
}

// ---- storing in the book ----

TEST_F(MemoryWordsTest, ANewWordEntersTheBookAtOneDay) {
    const std::vector<std::uint8_t> sound(20000, 0x5A);
    store_.AddWord(Word("W", sound).get(), "U7");
    const std::time_t added = clock_->Now();

    store_.SaveWords();

    ASSERT_EQ(Rows("W"), 1);
    EXPECT_EQ(Text("UserId", "W"), "42");
    // In the book State counts days, unlike the seconds it holds in the session list. State 1
    // therefore goes with a NextReviewDate one day after AddDate.
    EXPECT_EQ(Int("State", "W"), 1);
    EXPECT_EQ(Int("Flag", "W"), 0);
    EXPECT_EQ(Int("nSign", "W"), 0);
    EXPECT_EQ(Int("Study_Count", "W"), 1);
    EXPECT_EQ(Int("Local_Study_Count", "W"), 0);
    EXPECT_EQ(Int("Hard_Count", "W"), 0);
    EXPECT_EQ(Text("AddDate", "W"), FormatTime(added));
    EXPECT_EQ(Text("NextReviewDate", "W"), FormatTime(added + kDay));
    EXPECT_EQ(Text("Spell", "W"), "spell-W");
    EXPECT_EQ(Text("Pronunciation", "W"), "pron-W");
    EXPECT_EQ(Text("Profile", "W"), "profile-W");
    EXPECT_EQ(Text("UnitCode", "W"), "U7");
    EXPECT_EQ(Text("phonetic", "W"), "ph-W");
    EXPECT_EQ(Int("Size", "W"), 20000);
    EXPECT_EQ(reader_.Query("select Sound from UnfamiliarWords").GetBlobField(0), sound);
    EXPECT_TRUE(boxes_->Requests().empty());
}

TEST_F(MemoryWordsTest, AWordFailedAgainInALaterSessionRestartsAtOneDay) {
    Session({"W"}, false);
    // Values a fresh row would not have, so an overwrite by the second session shows. State must
    // fall from 15 back to 1, while Study_Count and Hard_Count stay at 6 and 9. Local_Study_Count
    // is the one that goes up, from 0 to 1.
    reader_.ExecDML("update UnfamiliarWords set State=15, Study_Count=6, Hard_Count=9 where Code='W'");
    clock_->AdvanceSeconds(20 * kDay);

    Session({"W"}, false);

    ASSERT_EQ(Rows("W"), 1);
    EXPECT_EQ(Int("State", "W"), 1);
    EXPECT_EQ(Int("Study_Count", "W"), 6);
    EXPECT_EQ(Int("Hard_Count", "W"), 9);
    EXPECT_EQ(Int("Local_Study_Count", "W"), 1);
    EXPECT_EQ(Text("AddDate", "W"), FormatTime(clock_->Now()));
    EXPECT_EQ(Text("NextReviewDate", "W"), FormatTime(clock_->Now() + kDay));
    EXPECT_EQ(store_.GetCount(), 0) << "the session's end empties the list";
}

TEST_F(MemoryWordsTest, ADeletedWordFailedAgainComesBackIntoTheBook) {
    Session({"W"}, false);
    // The deletion goes through a separate object on the same file, so store_ learns of it from
    // the database and not from its own memory.
    CUnfamiliarWords(wordbook::BookLocation(dbPath_)).DelWord("W");

    Session({"W"}, false);

    EXPECT_EQ(Int("Flag", "W"), 0);
    EXPECT_EQ(Int("nSign", "W"), 0);
    EXPECT_EQ(Int("State", "W"), 1);
}

TEST_F(MemoryWordsTest, AWordWithoutSoundIsStoredWithoutOne) {
    Session({"W"}, false);
    EXPECT_EQ(Int("Size", "W"), 0);
    EXPECT_EQ(Int("length(Sound)", "W"), 0);
}

TEST_F(MemoryWordsTest, AWordThatCouldNotBeStoredStaysForTheNextStore) {
    platform::ScopedMessageBoxRecorder boxes;
    store_.AddWord(Word("A").get(), "U1");
    // Dropped through the reader's connection, which makes the store's next write fail while its
    // own connection stays open.
    reader_.ExecDML("drop table UnfamiliarWords");

    store_.FinishSession(false);

    EXPECT_EQ(store_.GetCount(), 1);  // not lost with the failed store
    reader_.Close();
    // Opening the book creates a missing table. The store can then write again without being
    // reopened, because both connections use the same file.
    reader_.OpenUnfamiliarWordsDb(dbPath_);  // the table is made again

    store_.FinishSession(false);

    EXPECT_EQ(store_.GetCount(), 0);
    EXPECT_EQ(Int("State", "A"), 1);
}

TEST_F(MemoryWordsTest, TheStoreOpensTheUsersBookByFolderWord) {
    const char* previous = std::getenv("LEXMORA_HOME");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // run.
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    ::setenv("LEXMORA_HOME", folder_.c_str(), 1);
    CPathConfig::GetInstance().SetUserName("pupil");
    fs::create_directories(folder_ / "User" / "pupil");
    CMemoryWords store;

    store.OpenDb("User");
    EXPECT_TRUE(fs::exists(folder_ / "User" / "pupil" / "UnfamiliarWordsInfo.db"));
    // Both parts of the path are checked. Here the folder word would lead out of the home folder;
    // below, the user name ".." would do so even with a plain folder word. Either one throws
    // before a book is opened.
    EXPECT_THROW(store.OpenDb("../elsewhere"), std::invalid_argument);
    CPathConfig::GetInstance().SetUserName("..");
    EXPECT_THROW(store.OpenDb("temp"), std::invalid_argument);

    // The path configuration is a singleton and the environment belongs to the process, so both
    // are put back for the tests that run after this one.
    CPathConfig::GetInstance().SetUserName(std::nullopt);
    if (saved)
        ::setenv("LEXMORA_HOME", saved->c_str(), 1);
    else
        ::unsetenv("LEXMORA_HOME");
}

// ---- difficulty counts ----

TEST_F(MemoryWordsTest, StoredWordsGetTheirDifficultyCountsFromTheService) {
    // B is not seeded, so the service leaves it out of its reply and its Hard_Count stays at the 0
    // it was stored with.
    counts_->Seed("A", 37);
    Session({"A", "B"}, true);
    store_.WaitForHardCounts();

    EXPECT_EQ(Int("Hard_Count", "A"), 37);
    EXPECT_EQ(Int("Hard_Count", "B"), 0) << "a word the reply leaves out keeps its count";
    const auto requests = service_->RequestsTo(service::kWordHardCountPath);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
    // The whole body is compared, so the declaration, the order in which the words were added and
    // the explicit closing tags are all fixed.
    EXPECT_EQ(requests.back().body,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><xml><word code=\"A\"></word>"
              "<word code=\"B\"></word></xml>");
    EXPECT_TRUE(Reports().empty());
    EXPECT_TRUE(boxes_->Requests().empty());
}

TEST_F(MemoryWordsTest, TheCountsAreAskedForOnlyOnceTheWordsAreStored) {
    std::vector<int> rowsAtRequest;
    std::mutex seen;
    const service::ServiceHandler answer = service::WordHardCountHandler(counts_);
    const std::string path = dbPath_;
    // Wraps the usual handler: while the request is being answered, it opens a connection of its
    // own and counts the rows already visible, then passes the request on so the worker gets a
    // normal reply.
    service_->Route(service::kWordHardCountPath, [&, answer, path](const service::ServiceRequest& request) {
        if (request.method == "POST") {
            CDBAccess look;
            look.OpenUnfamiliarWordsDb(path);
            std::lock_guard lock(seen);
            rowsAtRequest.push_back(look.GetUnfamiliarWordCount());
        }
        return answer(request);
    });

    Session({"A", "B", "C"}, true);
    store_.WaitForHardCounts();

    std::lock_guard lock(seen);
    // The braces make a list with the single element 3: exactly one POST came in, and all three
    // words were in the book by then.
    EXPECT_EQ(rowsAtRequest, std::vector<int>{3});
}

TEST_F(MemoryWordsTest, TheUploadedBooksOfOtherUsersMakeTheCount) {
    // User 7 uploads a book holding A; then user 42 fails A.
    const std::string otherBook = (folder_ / "other.db").string();
    {
        CMemoryWords other;
        other.SetSignedInUser("7", false);
        other.OpenDbFile(otherBook);
        other.AddWord(Word("A").get(), "U1");
        other.FinishSession(false);
    }
    CUnfamiliarWords book{wordbook::BookLocation(otherBook)};
    const std::string cache = (folder_ / "cache.xml").string();
    book.WriteCacheFile(cache, otherBook, "7");
    book.UpdateCacheOfServer(cache, otherBook);
    ASSERT_FALSE(fs::exists(cache));

    // Seeding after the upload must not wipe what the upload contributed: 10 seeded plus 1 for
    // user 7's book gives 11. User 42's own A is stored locally and not uploaded, so it adds
    // nothing.
    counts_->Seed("A", 10);
    Session({"A"}, true);
    store_.WaitForHardCounts();

    EXPECT_EQ(Int("Hard_Count", "A"), 11);
}

struct ReplyCase {
    const char* name;
    // An empty string is a different case from null: the attribute is then present but has no
    // value, and the count becomes 1 instead of staying at 0.
    const char* hardCount;  // null: no hard_count attribute
    int stored;
};

class HardCountReply : public MemoryWordsTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(HardCountReply, StoresTheCountOrOne) {
    const ReplyCase& c = GetParam();
    store_.AddWord(Word("A").get(), "U1");
    store_.SaveWords();
    const std::string attribute = c.hardCount ? std::string(" hard_count=\"") + c.hardCount + "\"" : "";
    service_->SetFault(service::kWordHardCountPath, Fault::Answer(200, "<?xml version=\"1.0\"?><xml><word code=\"A\"" +
                                                                           attribute + "></word></xml>"));

    // Called directly, so the request runs on the test's own thread and there is no worker to wait
    // for.
    store_.UpdateHardCount();

    EXPECT_EQ(Int("Hard_Count", "A"), c.stored);
}

// A number from 1 to 100000 is stored as it is, and any other attribute value becomes 1.
// "99999999999999999999" is all digits but does not fit in 64 bits, and "0000037" shows that the
// value decides and not the number of digits. The empty value passes IsNumber, so that check alone
// would not be enough to give 1.
INSTANTIATE_TEST_SUITE_P(Values, HardCountReply,
                         ::testing::Values(ReplyCase{"ThirtySeven", "37", 37}, ReplyCase{"Zero", "0", 1},
                                           ReplyCase{"Largest", "100000", 100000},
                                           ReplyCase{"AboveLargest", "100001", 1},
                                           ReplyCase{"HugeDigits", "99999999999999999999", 1},
                                           ReplyCase{"LeadingZeros", "0000037", 37}, ReplyCase{"Negative", "-5", 1},
                                           ReplyCase{"NotANumber", "abc", 1}, ReplyCase{"Empty", "", 1},
                                           ReplyCase{"Missing", nullptr, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MemoryWordsTest, OfflineNoRequestIsMadeAndEveryCountBecomesOne) {
    store_.SetSignedInUser("42", true);
    // The service would answer 37 if it were asked, so a stored 1 shows that the count was set
    // without it.
    counts_->Seed("A", 37);

    Session({"A", "B"}, true);
    store_.WaitForHardCounts();

    EXPECT_TRUE(service_->Requests().empty());
    EXPECT_EQ(Int("Hard_Count", "A"), 1);
    EXPECT_EQ(Int("Hard_Count", "B"), 1);
}

// The two kinds of failure end differently. With no usable answer the count becomes 1; with a 200
// whose body does not parse, the stored 0 stays.
struct FailureCase {
    const char* name;
    std::optional<Fault> fault;
    bool serviceDown;
    int stored;  // Hard_Count afterwards; stored new words start at 0
};

class HardCountFailure : public MemoryWordsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HardCountFailure, AFailedRequestGivesOneAndAReplyThatIsNoXmlChangesNothing) {
    const FailureCase& c = GetParam();
    if (c.fault) service_->SetFault(service::kWordHardCountPath, *c.fault);
    // Held in an optional so that the changed service address lasts to the end of the test, past
    // the wait for the worker, and is then undone by the destructor.
    std::optional<ScopedSetting> down;
    if (c.serviceDown)
        down.emplace(Setting::ServiceUrl, "http://127.0.0.1:" + std::to_string(TestService::UnusedPort()));

    Session({"A"}, true);
    store_.WaitForHardCounts();

    EXPECT_EQ(Int("Hard_Count", "A"), c.stored);
    EXPECT_TRUE(Reports().empty());
}

// The 500 reply carries well-formed XML and still gives 1, so the status counts before the body.
// The cut-off reply already contains hard_count="5", yet nothing is taken from a document that
// does not parse to its end.
INSTANTIATE_TEST_SUITE_P(Failures, HardCountFailure,
                         ::testing::Values(FailureCase{"ServerError", Fault::Answer(500, "<xml></xml>"), false, 1},
                                           FailureCase{"DroppedConnection", Fault::Drop(), false, 1},
                                           FailureCase{"ServiceDown", std::nullopt, true, 1},
                                           FailureCase{"NoXml", Fault::Answer(200, "plain text"), false, 0},
                                           FailureCase{"CutOffXml",
                                                       Fault::Answer(200, "<xml><word code=\"A\" hard_count=\"5\">"),
                                                       false, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// The window thread goes on storing while a slow service keeps the worker
// waiting; both use the store's one connection.
TEST_F(MemoryWordsTest, TheWorkerAndTheWindowThreadShareTheStoreWithoutClashing) {
    counts_->Seed("A", 5);
    counts_->Seed("C", 8);
    service_->SetFault(service::kWordHardCountPath, Fault::Delay(200ms));

    Session({"A", "B"}, true);
    for (int session = 0; session < 20; ++session) {
        clock_->AdvanceSeconds(60);
        // Sessions 0, 5, 10 and 15 ask for counts, so stores from this thread keep falling into
        // the time a worker spends waiting for its delayed reply.
        Session({"C", "D" + std::to_string(session)}, session % 5 == 0);
    }
    store_.WaitForHardCounts();

    EXPECT_EQ(Int("Hard_Count", "A"), 5);
    EXPECT_EQ(Int("Hard_Count", "C"), 8);
    // C is stored 20 times: the first store inserts it with 0 and the other 19 each add 1. A store
    // lost to a clash between the threads would leave a smaller number.
    EXPECT_EQ(Int("Local_Study_Count", "C"), 19);
    EXPECT_TRUE(boxes_->Requests().empty());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(MemoryWordsTest, ClosingTheStoreWaitsForItsWorker) {
    counts_->Seed("A", 3);
    // The delay makes it likely that the worker is still waiting for its reply when the store goes
    // out of scope. Without a wait in the destructor, the check after the block would find 0.
    service_->SetFault(service::kWordHardCountPath, Fault::Delay(100ms));
    {
        CMemoryWords store;
        store.SetSignedInUser("42", false);
        store.OpenDbFile(dbPath_);
        store.AddWord(Word("A").get(), "U1");
        store.FinishSession(true);
    }
    EXPECT_EQ(Int("Hard_Count", "A"), 3);
}

// A worker's statement error is shown on the window thread, which must not
// be stuck in the join meanwhile.
TEST_F(MemoryWordsTest, ClosingTheStoreWhileItsWorkerShowsAnErrorDoesNotHang) {
    // Declared before the store so that it is still active while the store's destructor runs,
    // which is where a hang would occur.
    testsupport::Watchdog watchdog;
    // The trigger fires on updates of Hard_Count and not on inserts, so the word itself goes in
    // and the worker's later update fails. SQLite returns SQLITE_CONSTRAINT, code 19, for
    // raise(abort).
    reader_.ExecDML(
        "create trigger no_counts before update of Hard_Count on UnfamiliarWords "
        "begin select raise(abort, 'no counts here'); end");
    // Lets this thread act as the window thread. It has to outlive the block below, since the
    // worker's message box is handled while the store is closing.
    platform::ScopedUiLoop loop;
    {
        CMemoryWords store;
        store.SetSignedInUser("42", true);  // offline: the worker sets the counts at once
        store.OpenDbFile(dbPath_);
        store.AddWord(Word("A").get(), "U1");
        store.FinishSession(true);
    }
    ASSERT_EQ(boxes_->Requests().size(), 1u);
    // The box shows the general message for the error code, while the report keeps SQLite's own
    // text.
    EXPECT_EQ(boxes_->Requests()[0].text, StatementErrorMessage(SQLITE_CONSTRAINT));
    EXPECT_TRUE(HasReport("SQLITE_CONSTRAINT[19]: no counts here"));
    EXPECT_EQ(Rows("A"), 1) << "the word itself is stored";
}

TEST_F(MemoryWordsTest, IsNumberAcceptsDigitsOnly) {
    // An empty string holds no character that is not a digit, so it passes. A caller that needs a
    // value has to test for empty itself; signs and spaces are refused.
    EXPECT_TRUE(CMemoryWords::IsNumber(""));
    EXPECT_TRUE(CMemoryWords::IsNumber("0123"));
    EXPECT_FALSE(CMemoryWords::IsNumber("12a"));
    EXPECT_FALSE(CMemoryWords::IsNumber("-1"));
    EXPECT_FALSE(CMemoryWords::IsNumber(" 1"));
}

}  // namespace
