/*
 * Runs CUnfamiliarWords and the cache upload against a real SQLite book in a temporary folder and
 * a test service. Rows written by SQL are loaded into shared records, handed out, marked or
 * deleted. WriteCacheFile then turns the table into an XML file, and UpdateCacheOfServer posts
 * that file. When the service accepts it, the file is removed and the deleted rows it carried are
 * purged from the book. The order matters: a deletion has to be written into the file before an
 * upload can clear it. Failures are observed through a replaced error reporter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/net/HttpRequest.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "data/wordbook/WordBookCacheFile.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "service/WordBookEndpoints.h"
#include "tests/common/Files.h"
#include "tests/common/TestData.h"
#include "tests/data/service_fixture.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

namespace fs = std::filesystem;
using lexmora_test::TestService;
using service::Fault;

// One UnfamiliarWords row as a test writes it straight into the book.
struct Row {
    std::string code;
    int state = 1;
    int flag = 0;
    // Dates are plain text here, unlike a time value, so that a test can store empty, odd or
    // unreadable ones.
    std::string addDate = "2013-05-07 08:00:00";
    std::string nextReviewDate = "2013-05-08 08:00:00";
    std::string unitCode = "U1";
    int nSign = 0;
    std::vector<std::uint8_t> sound = {};
    int localStudyCount = 0;
};

// Gives the same bytes for the same seed: seed 1 yields 1, 8, 15 and so on, wrapping at 256. As 7
// and 256 share no factor, each run of 256 bytes holds every value once, zero included, so a sound
// cut at a zero byte would not compare equal.
std::vector<std::uint8_t> SoundBytes(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);  // zeros included
    return bytes;
}

class WordBookTest : public ::testing::Test {
protected:
    // folder_ must be declared before dbPath_, which is made from it. Replacing the reporter comes
    // first so that trouble in opening the book is recorded.
    WordBookTest() : folder_(TestService::NewFolder()), dbPath_((folder_ / "UnfamiliarWordsInfo.db").string()) {
        previousReporter_ = SetErrorReporter(
            [this](const std::string& func, const std::string& text) { reports_.push_back(func + " | " + text); });
        db_.OpenUnfamiliarWordsDb(dbPath_);
    }
    // The reporter refers to this object and is put back before its members go; the book is closed
    // before the folder under it is deleted.
    ~WordBookTest() override {
        SetErrorReporter(previousReporter_);
        db_.Close();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Values are given by position, so they must keep the table's column order. Study_Count starts
    // at 2 for each row, which is the base for the counts checked later.
    void Insert(const Row& row) {
        db_.ExecDML("insert into UnfamiliarWords values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                    {std::string("1234"), row.code, std::int64_t{row.state}, std::int64_t{row.flag}, row.addDate,
                     row.nextReviewDate, "spell-" + row.code, "pron", "phoneme", "meaning-" + row.code, "profile",
                     row.unitCode, row.sound, static_cast<std::int64_t>(row.sound.size()), std::int64_t{2},
                     std::int64_t{0}, std::int64_t{row.nSign}, std::int64_t{row.localStudyCount}, "ph-" + row.code});
    }

    // The default condition "1" is true for each row and so counts the whole table. The condition
    // becomes part of the statement, so pass it literal text written in the test.
    int Count(const std::string& where = "1") {
        return db_.Query("select count(*) from UnfamiliarWords where " + where).GetIntField(0);
    }
    int Field(const std::string& column, const std::string& code) {
        return db_.Query("select " + column + " from UnfamiliarWords where Code=?", {code}).GetIntField(0);
    }

    std::vector<std::string> Codes(const WordRecordList& list) {
        std::vector<std::string> codes;
        for (const auto& word : list) codes.push_back(word->Code);
        return codes;
    }

    // Gives a new object with an empty list on each call. What two calls share is the database
    // file, so a test that relies on loaded records must keep one book in a variable.
    CUnfamiliarWords Book() { return CUnfamiliarWords(wordbook::BookLocation(dbPath_)); }
    std::string CachePath() const { return (folder_ / "unfamiliarWords_cache.xml").string(); }

    platform::ScopedTimeZone tz_{"CST-8"};
    platform::ScopedMessageBoxRecorder boxes_;
    fs::path folder_;
    std::string dbPath_;
    CDBAccess db_;
    std::vector<std::string> reports_;
    ErrorReporter previousReporter_;
};

// ---- loading, counting and handing out ----

TEST_F(WordBookTest, LoadsEveryRowInTableOrderWithoutHoldingSounds) {
    // B goes in before A, so that a list sorted by code would fail the comparison.
    Insert({.code = "B", .sound = SoundBytes(3000, 1)});
    // A deleted row is still loaded and still counted; leaving it out is the business of
    // GetNextWord.
    Insert({.code = "A", .flag = 2});
    CUnfamiliarWords book = Book();

    const WordRecordList list = book.GetUnfamiliarWordsInfo();

    EXPECT_EQ(Codes(list), (std::vector<std::string>{"B", "A"}));
    // The length comes with the record although the bytes do not. GetSound fetches them when
    // asked.
    EXPECT_EQ(list[0]->Size, 3000);
    EXPECT_TRUE(list[0]->Sound.empty());
    EXPECT_EQ(list[0]->Spell, "spell-B");
    EXPECT_EQ(list[0]->State, 1);
    EXPECT_EQ(list[1]->Size, 0);
    EXPECT_EQ(book.GetUnfamiliarWordsNum(), 2);
    EXPECT_EQ(book.GetSound(*list[0]), SoundBytes(3000, 1));
    // The list handed out shares the book's records.
    EXPECT_EQ(list[0].get(), book.Words()[0].get());
}

TEST_F(WordBookTest, NextWordSkipsGoneWordsAndBringsItsOwnSound) {
    Insert({.code = "GONE", .flag = 2, .sound = SoundBytes(10, 3)});
    Insert({.code = "W1", .sound = SoundBytes(20000, 5)});
    Insert({.code = "W2"});
    CUnfamiliarWords book = Book();
    EXPECT_EQ(book.GetNextWord(0), nullptr) << "a book never loaded has no words";
    book.GetUnfamiliarWordsInfo();

    // The index counts words that are not deleted. The table holds GONE, W1, W2, so index 0 is W1,
    // while in Words() the same word stands at 1.
    const std::unique_ptr<tagWord> first = book.GetNextWord(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->code, "W1");
    EXPECT_EQ(first->spell, "spell-W1");
    EXPECT_EQ(first->chinese, "meaning-W1");
    EXPECT_EQ(first->phonetic, "ph-W1");
    // The row does hold a pronunciation text, but the word is handed out without it; phonetic is
    // filled from the last column.
    EXPECT_TRUE(first->pronunciation.empty());
    EXPECT_EQ(first->soundlen, 20000);
    EXPECT_EQ(first->sound, SoundBytes(20000, 5));
    EXPECT_TRUE(book.Words()[1]->Sound.empty()) << "handing out does not keep the sound in the book";

    const std::unique_ptr<tagWord> second = book.GetNextWord(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->code, "W2");
    EXPECT_EQ(second->soundlen, 0);
    // Index 2 is already past the end: the book has three rows, but two that can be handed out.
    EXPECT_EQ(book.GetNextWord(2), nullptr);
    EXPECT_EQ(book.GetNextWord(-1), nullptr);
}

TEST_F(WordBookTest, AFailedLoadReportsAndKeepsTheListAsItStood) {
    Insert({.code = "A"});
    CUnfamiliarWords book = Book();
    book.GetUnfamiliarWordsInfo();
    // A single unreadable date makes the second load fail. The call reports it once and returns a
    // list rather than throwing.
    Insert({.code = "BAD", .addDate = "yesterday"});

    const WordRecordList list = book.GetUnfamiliarWordsInfo();

    EXPECT_EQ(Codes(list), (std::vector<std::string>{"A"}));
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0],
              "CTodayWords* CUnfamiliarWords::GetUnfamiliarWordsInfo | 获取生词出错: "
              "not a time text \"%Y-%m-%d %H:%M:%S\": \"yesterday\"");
}

// The local time of the six fields read with daylight saving on or off.
std::time_t LocalReading(int year, int month, int day, int hour, int minute, int second, int isDst) {
    // Struct tm counts years from 1900 and months from 0.
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // In the hour that occurs twice this flag picks the reading: 1 is daylight time and 0 is
    // standard time, one hour later.
    local.tm_isdst = isDst;
    return std::mktime(&local);
}

// Times are converted once per hour of the scan; across daylight-saving
// changes and in other forms they must still read as ParseTime reads them.
TEST_F(WordBookTest, ReviewTimesReadAsParseTimeReadsThem) {
    // Replaces the fixture's zone until the test ends. The rule moves the clocks forward on the
    // second Sunday of March and back on the first Sunday of November, which in 2013 are 10 March
    // and 3 November.
    platform::ScopedTimeZone dst("EST5EDT,M3.2.0,M11.1.0");
    // The first six stand around the two clock changes; 02:30 on 10 March does not exist on the
    // clock. The pair from 7 May shares one hour, where a conversion can be reused. After them
    // come single digits, a day that February lacks, and an empty text.
    const std::vector<std::string> texts = {
        "2013-03-10 01:59:59",
        "2013-03-10 02:30:00",
        "2013-03-10 03:00:00",
        "2013-03-10 03:00:01",
        "2013-11-03 00:59:59",
        "2013-11-03 02:00:00",
        "2013-05-07 08:00:00",
        "2013-05-07 08:59:59",
        "2013-5-7 8:1:2",
        "2013-02-30 10:15:00",
        "",
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        Insert({.code = "T" + std::to_string(i), .addDate = texts[i], .nextReviewDate = texts[i]});
    }

    const WordRecordList list = Book().GetUnfamiliarWordsInfo();

    ASSERT_EQ(list.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The expected value is ParseTime's own answer, so the test holds whatever that function
        // makes of a skipped hour or an impossible day.
        EXPECT_EQ(list[i]->AddDate, ParseTime(texts[i])) << texts[i];
        EXPECT_EQ(list[i]->NextReviewDate, ParseTime(texts[i])) << texts[i];
    }
}

// The hour that the clocks turn back happens twice: either reading is a
// time of that text, and one scan reads the whole hour the same way.
TEST_F(WordBookTest, TheRepeatedHourReadsOneWayWithinAScan) {
    platform::ScopedTimeZone dst("EST5EDT,M3.2.0,M11.1.0");
    Insert({.code = "A", .addDate = "2013-11-03 01:30:00"});
    Insert({.code = "B", .addDate = "2013-11-03 01:00:00"});

    const WordRecordList list = Book().GetUnfamiliarWordsInfo();

    const std::time_t summer = LocalReading(2013, 11, 3, 1, 30, 0, 1);
    const std::time_t winter = LocalReading(2013, 11, 3, 1, 30, 0, 0);
    ASSERT_EQ(winter - summer, 3600);
    EXPECT_TRUE(list[0]->AddDate == summer || list[0]->AddDate == winter);
    // If the two rows were read differently, the gap would be 90 minutes or minus 30 instead of
    // 30.
    EXPECT_EQ(list[0]->AddDate - list[1]->AddDate, 30 * 60);
}

TEST_F(WordBookTest, ABookThatCannotBeOpenedCountsNothingAndReports) {
    // SQLite creates a missing file but not a missing folder, so each opening fails. The calls
    // then answer zero or an empty list and leave one report each.
    CUnfamiliarWords book(wordbook::BookLocation((folder_ / "missing" / "UnfamiliarWordsInfo.db").string()));

    EXPECT_EQ(book.GetSecondWordsCount("U1"), 0);
    EXPECT_TRUE(book.GetUnitSecondWords("U1").empty());
    EXPECT_EQ(book.GetUnfamiliarWordsNum(), 0);
    const std::string kCantOpen = "SQLITE_CANTOPEN[14]: unable to open database file";

    EXPECT_EQ(
        reports_,
        (std::vector<std::string>{
            "int CUnfamiliarWords::GetSecondWordsCount | 生词出错: " + kCantOpen,
            "std::vector<tagMemoryUnfamiliarWordInfo*> CUnfamiliarWords::GetUnitSecondWords | 生词出错: " + kCantOpen,
            "CTodayWords* CUnfamiliarWords::GetUnfamiliarWordsNum | 获取生词出错: " + kCantOpen,
        }));
}

// ---- the second study pass, review counts and deletion ----

TEST_F(WordBookTest, SecondStudyMarksAndDeletionChangeOnlyThatWord) {
    Insert({.code = "A", .unitCode = "U1"});
    Insert({.code = "B", .unitCode = "U1"});
    Insert({.code = "C", .unitCode = "U1", .nSign = 1});
    Insert({.code = "D", .unitCode = "U2"});
    CUnfamiliarWords book = Book();
    // A and B count: C already has its mark and D belongs to another unit.
    ASSERT_EQ(book.GetSecondWordsCount("U1"), 2);

    book.UpdateSecondSign("A");
    EXPECT_EQ(book.GetSecondWordsCount("U1"), 1);
    // The list differs from the count: it keeps words that are already marked and leaves out
    // deleted ones.
    EXPECT_EQ(Codes(book.GetUnitSecondWords("U1")), (std::vector<std::string>{"A", "B", "C"}));

    book.DelWord("B");
    EXPECT_EQ(book.GetSecondWordsCount("U1"), 0);
    EXPECT_EQ(Codes(book.GetUnitSecondWords("U1")), (std::vector<std::string>{"A", "C"}));
    // Deleting only marks the row. It has to stay in the table until an upload has carried the
    // deletion to the service.
    EXPECT_EQ(Field("Flag", "B"), 2);
    EXPECT_EQ(Field("nSign", "B"), 2);
    EXPECT_EQ(Field("State", "B"), 3);

    book.UpdateStudyCount("C");
    EXPECT_EQ(Field("Study_Count", "C"), 3);
    EXPECT_EQ(Field("Study_Count", "A"), 2);

    // Codes are values, never statement text.
    book.DelWord("x' or '1'='1");
    book.UpdateSecondSign("NOPE");
    // Still B alone. Had the quoted text become part of the statement, its condition would have
    // matched all four rows.
    EXPECT_EQ(Count("Flag=2"), 1);
    EXPECT_EQ(book.GetSecondWordsCount("U2"), 1);
    EXPECT_TRUE(boxes_->Requests().empty());
    EXPECT_TRUE(reports_.empty());
}

TEST_F(WordBookTest, UnitSecondWordsComeWithTheirSounds) {
    Insert({.code = "A", .sound = SoundBytes(3000, 9)});
    const WordRecordList words = Book().GetUnitSecondWords("U1");
    ASSERT_EQ(words.size(), 1u);
    // Here the records do carry their bytes, unlike those from GetUnfamiliarWordsInfo.
    EXPECT_EQ(words[0]->Sound, SoundBytes(3000, 9));
}

TEST_F(WordBookTest, DateTextsRoundTripAndBadTextsGiveMinusOne) {
    const std::time_t t = CUnfamiliarWords::ParseDateTime("2013-05-07 08:00:00");
    EXPECT_EQ(CUnfamiliarWords::FormatDateTime(t), "2013-05-07 08:00:00");
    // A bad text is answered with -1 and not with an exception, so a caller has to compare the
    // result. A date without a time is bad as well, and so is a text far too long.
    EXPECT_EQ(CUnfamiliarWords::ParseDateTime(""), -1);
    EXPECT_EQ(CUnfamiliarWords::ParseDateTime("2013-05-07"), -1);
    EXPECT_EQ(CUnfamiliarWords::ParseDateTime(std::string(100, '9')), -1);
}

// ---- the cache file ----

TEST_F(WordBookTest, CacheOfOneWordIsTheFiveLineFile) {
    // The result is compared byte for byte with a stored file, so a change to these values or to
    // the fixed ones in Insert may need a change there.
    Insert({.code = "W001",
            .state = 2,
            .addDate = "2013-05-07 08:00:00",
            .nextReviewDate = "2013-05-09 08:00:00",
            .unitCode = "PEP7A-U101",
            .sound = SoundBytes(500, 1),
            .localStudyCount = 1});
    Book().WriteCacheFile(CachePath(), dbPath_, "1234");

    EXPECT_EQ(ReadFile(CachePath()),
              ReadFile(lexmora_test::TestDataFolder() / "cache" / "unfamiliarWords_five_lines.xml"));
    // No temporary file may stay beside the finished one.
    EXPECT_FALSE(fs::exists(CachePath() + ".tmp"));
}

TEST_F(WordBookTest, CacheCarriesGoneWordsAndEscapesTexts) {
    // The deleted row has to be in the file, since that is how the service learns of the deletion.
    // Its code and unit hold characters that would break an XML attribute if written as they are.
    Insert({.code = "A&\"<", .flag = 2, .unitCode = "U'1", .nSign = 2});
    Insert({.code = "B", .addDate = "2013-05-07 08:00:00", .nextReviewDate = ""});

    Book().WriteCacheFile(CachePath(), dbPath_, "7");

    const std::string text = ReadFile(CachePath());
    EXPECT_NE(text.find("A&amp;&quot;&lt;"), std::string::npos) << text;
    EXPECT_NE(text.find("U&apos;1"), std::string::npos) << text;
    EXPECT_EQ(text.find("A&\""), std::string::npos) << text;
    // An empty review date stays an empty attribute, and study_count is 0 although Insert puts 2
    // into Study_Count.
    EXPECT_NE(text.find("<word code=\"B\" nstate=\"1\" nflag=\"0\" unit_code=\"U1\" "
                        "tadddatetime=\"2013-05-07 08:00:00\" tnextreviewdate=\"\" study_count=\"0\" nsign=\"0\">"
                        "</word>"),
              std::string::npos)
        << text;
}

TEST_F(WordBookTest, NextReviewDateOfTimeZeroIsWrittenEmpty) {
    // 1970-01-01 08:00:00 in CST-8 is time 0.
    Insert({.code = "A", .nextReviewDate = "1970-01-01 08:00:00"});
    Book().WriteCacheFile(CachePath(), dbPath_, "7");
    // Time 0 is written like a missing date, so a row with this date cannot be told from one
    // without any.
    EXPECT_NE(ReadFile(CachePath()).find("tnextreviewdate=\"\""), std::string::npos);
}

TEST_F(WordBookTest, AnEmptyBookWritesNothingAndAnOlderFileStays) {
    WriteFile(CachePath(), "older");
    // With no rows the call returns without emptying, replacing or removing what is there.
    Book().WriteCacheFile(CachePath(), dbPath_, "7");
    EXPECT_EQ(ReadFile(CachePath()), "older");
}

TEST_F(WordBookTest, ACacheThatCannotBeWrittenIsReportedAndLeavesNoTemporaryFile) {
    Insert({.code = "A"});
    // The parent folder does not exist, and the writer is expected to report that rather than
    // create it.
    const fs::path target = folder_ / "no-such-folder" / "unfamiliarWords_cache.xml";

    Book().WriteCacheFile(target.string(), dbPath_, "7");

    EXPECT_FALSE(fs::exists(target.parent_path()));
    EXPECT_EQ(reports_,
              (std::vector<std::string>{"void CUnfamiliarWords::WriteCacheFile | 生词出错: cannot create a file "
                                        "beside " +
                                        target.string() + ": No such file or directory"}));
}

// ---- the upload ----

class UploadTest : public WordBookTest {
protected:
    // The assertions that end a test early cannot stand in a constructor, so this setup is done
    // here. The rows go in before the cache file is written, so the file carries both, GONE as a
    // deleted word.
    void SetUp() override {
        ASSERT_TRUE(service_.Started());
        service::RegisterWordBookEndpoints(service_.Service());
        Insert({.code = "GONE", .flag = 2, .nSign = 2});
        Insert({.code = "KEPT"});
        Book().WriteCacheFile(CachePath(), dbPath_, "1234");
        // Kept so that a refused upload can be shown to leave the file unchanged.
        fileBytes_ = ReadFile(CachePath());
        ASSERT_FALSE(fileBytes_.empty());
    }

    // Other methods on the same path are left out, so the number of entries is the number of times
    // the file was sent.
    std::vector<service::ServiceRequest> Posts() {
        std::vector<service::ServiceRequest> posts;
        for (auto& request : service_->RequestsTo(service::kUnfamiliarWordsUploadPath)) {
            if (request.method == "POST") posts.push_back(request);
        }
        return posts;
    }

    TestService service_;
    std::string fileBytes_;
};

TEST_F(UploadTest, AcceptedUploadSendsTheFileDeletesItAndPurgesTheGoneWords) {
    Book().UpdateCacheOfServer(CachePath(), dbPath_);

    const auto posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].body.find('\n'), std::string::npos) << "the lines are joined";
    EXPECT_EQ(posts[0].body.find("    "), std::string::npos) << "the indentation is gone";
    EXPECT_FALSE(fs::exists(CachePath()));
    // The purge takes the row marked as deleted; the other was sent too, but stays in the book.
    EXPECT_EQ(Count("Code='GONE'"), 0);
    EXPECT_EQ(Count("Code='KEPT'"), 1);
    EXPECT_TRUE(reports_.empty());
}

struct Outcome {
    const char* name;
    std::optional<Fault> fault;  // on the upload path
    bool serviceDown;
    // Decides both expectations at once: the file and the deleted row go together or stay
    // together.
    bool accepted;
};

class UploadOutcome : public UploadTest, public ::testing::WithParamInterface<Outcome> {};

TEST_P(UploadOutcome, OnlyAnOkReplyWithSuccessDeletesTheFileAndPurges) {
    const Outcome& outcome = GetParam();
    if (outcome.fault) service_->SetFault(service::kUnfamiliarWordsUploadPath, *outcome.fault);
    // Declared outside the if so that the changed address lasts through the upload. Inside the
    // block it would be restored before the call.
    std::optional<ScopedSetting> down;
    if (outcome.serviceDown) {
        down.emplace(Setting::ServiceUrl, "http://127.0.0.1:" + std::to_string(TestService::UnusedPort()));
    }

    Book().UpdateCacheOfServer(CachePath(), dbPath_);

    EXPECT_EQ(fs::exists(CachePath()), !outcome.accepted);
    EXPECT_EQ(Count("Code='GONE'"), outcome.accepted ? 0 : 1);
    EXPECT_EQ(Count("Code='KEPT'"), 1);
    if (!outcome.accepted) {
        // The file must be intact, since it is what a later attempt sends.
        EXPECT_EQ(ReadFile(CachePath()), fileBytes_);
    }
    // At most one and not exactly one, because with the service down no request arrives at all.
    EXPECT_LE(Posts().size(), 1u) << "never retried";
    EXPECT_TRUE(reports_.empty()) << "a failed upload is not reported";
}

// Acceptance needs status 200 and the lower-case text <result>ok</result> somewhere in the body.
// Capitals, another result, status 500 with the right text, a dropped connection and a refused one
// all count as failure.
INSTANTIATE_TEST_SUITE_P(
    Replies, UploadOutcome,
    ::testing::Values(Outcome{"OkInsideLongerText", Fault::Answer(200, "<xml><result>ok</result><n>1</n></xml>"), false,
                              true},
                      Outcome{"OkInCapitals", Fault::Answer(200, "<result>OK</result>"), false, false},
                      Outcome{"SuccessWithoutOk", Fault::Answer(200, "<result>fail</result>"), false, false},
                      Outcome{"ServerErrorWithOk", Fault::Answer(500, "<result>ok</result>"), false, false},
                      Outcome{"DroppedConnection", Fault::Drop(), false, false},
                      Outcome{"ServiceDown", std::nullopt, true, false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UploadTest, AWordDeletedAfterTheFileWasWrittenIsNotPurgedUnsent) {
    CUnfamiliarWords book = Book();
    // The file already on disk still lists KEPT with flag 0, while the row now has Flag 2. The
    // purge must go by the file; deleting each row with Flag 2 would lose this deletion before the
    // service knew of it.
    book.DelWord("KEPT");

    book.UpdateCacheOfServer(CachePath(), dbPath_);

    EXPECT_EQ(Count("Code='GONE'"), 0);
    EXPECT_EQ(Count("Code='KEPT' and Flag=2"), 1) << "the service has not heard of this deletion";

    // The next closing carries it, and then it goes.
    book.WriteCacheFile(CachePath(), dbPath_, "1234");
    // The new file lists KEPT as deleted, so this second upload removes the last row.
    book.UpdateCacheOfServer(CachePath(), dbPath_);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(Posts().size(), 2u);
}

TEST_F(UploadTest, AGoneWordTakenBackSinceTheFileWasWrittenStays) {
    // The reverse case: the file says deleted, the row no longer does. A row is purged when both
    // agree, so a word taken back after the file was written survives.
    db_.ExecDML("update UnfamiliarWords set Flag=0, nSign=0, State=1 where Code='GONE'");

    Book().UpdateCacheOfServer(CachePath(), dbPath_);

    EXPECT_FALSE(fs::exists(CachePath()));
    EXPECT_EQ(Count("Code='GONE'"), 1);
}

TEST_F(UploadTest, APurgeThatFailsAfterTheServiceTookTheFileIsReportedNotDone) {
    // The trigger makes each delete on the table fail, while the upload itself succeeds.
    db_.ExecDML("create trigger keep before delete on UnfamiliarWords begin select raise(abort, 'purge refused'); end");

    CHttpRequest http;
    // Called directly because UpdateCacheOfServer gives no result to look at here. PurgeFailed
    // tells an accepted file with a failed purge from a refused upload.
    EXPECT_EQ(wordbook::UploadCacheFile(CachePath(), dbPath_, http), wordbook::UploadResult::PurgeFailed);
    EXPECT_EQ(Count("Code='GONE' and Flag=2"), 1) << "still gone, so the next cache carries it again";
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("purge refused"), std::string::npos) << reports_[0];

    // Through the word book, the same.
    Book().WriteCacheFile(CachePath(), dbPath_, "1234");
    Book().UpdateCacheOfServer(CachePath(), dbPath_);
    EXPECT_EQ(reports_.size(), 2u);
    EXPECT_TRUE(boxes_->Requests().empty());
}

TEST_F(UploadTest, EveryLineGoesTrimmedOfBlanksAndTheLinesJoined) {
    WriteFile(CachePath(),
              "  <xml>\n    <user id=\"1234\"></user>   \n    <word code=\"GONE\" nflag=\"2\" "
              "unit_code=\"U 1\"></word>\n</xml>");

    Book().UpdateCacheOfServer(CachePath(), dbPath_);

    const auto posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    // Blanks go from both ends of a line and not from its middle, so the unit "U 1" keeps its
    // space. The lines are joined with nothing between them.
    EXPECT_EQ(posts[0].body,
              "<xml><user id=\"1234\"></user><word code=\"GONE\" nflag=\"2\" unit_code=\"U 1\"></word></xml>");
    EXPECT_EQ(Count("Code='GONE'"), 0) << "the joined text still carries the deletion";
}

TEST_F(UploadTest, AMissingFileSendsNothingAndDeletesNoRow) {
    fs::remove(CachePath());

    Book().UpdateCacheOfServer(CachePath(), dbPath_);

    // The call gives up before it contacts the service, so there is no request of any kind.
    EXPECT_TRUE(service_->Requests().empty());
    EXPECT_EQ(Count(), 2);
}

TEST_F(UploadTest, TheServiceRefusesAFileThatIsNoBookAndTheFileStays) {
    // The text breaks off inside a tag. It names GONE as deleted, yet the row must stay, because
    // the purge waits for the service to accept.
    WriteFile(CachePath(), "<xml><word code=\"GONE\" nflag=\"2\"");

    Book().UpdateCacheOfServer(CachePath(), dbPath_);

    EXPECT_EQ(Posts().size(), 1u);
    EXPECT_TRUE(fs::exists(CachePath()));
    EXPECT_EQ(Count(), 2);
}

}  // namespace
