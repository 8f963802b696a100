// What the review pages make of their data, as tables: the fills of today's
// page and of the unfamiliar-word page, the memo-list reader and the memo
// panel, the vote arguments, and the deletion reply and who asks for one.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "pages/MemoVote.h"
#include "pages/TodayWordsFill.h"
#include "pages/UnfamiliarWordsFill.h"
#include "pages/WordDeletion.h"
#include "pages/WordMemo.h"
#include "platform/TimeZone.h"
#include "tests/common/HostileXml.h"
#include "tests/pages/row_calls.h"

namespace {

using pages::PageCall;
using pages::PageCalls;
using Args = std::vector<std::string>;

// The texts are derived from the code, so a test can work out an expected row from the code alone:
// Word("w0") spells "spell-w0" and has the profile "profile-w0". The meaning holds a <br>, which
// lets a test see whether a fill flattens it. AddDate is parsed as local time, so the helper
// belongs in tests that run under the fixture's time zone.
WordRecordPtr Word(const std::string& code, int flag = 0) {
    auto word = std::make_shared<WordRecord>();
    word->Code = code;
    word->Spell = "spell-" + code;
    word->Profile = "profile-" + code;
    word->Chinese = "意思" + code + "<br>又一义";
    word->Flag = flag;
    word->AddDate = ParseTime("2013-05-06 08:00:00");
    word->Hard_Count = 1;
    return word;
}

// The codes run from "w0" to "w(n-1)", and n = 0 gives an empty list. Each call makes new records,
// so a test may change one through its pointer without touching another call's list.
WordRecordList Words(int n, int flag = 0) {
    WordRecordList words;
    for (int i = 0; i < n; ++i) words.push_back(Word("w" + std::to_string(i), flag));
    return words;
}

std::vector<std::string> Names(const PageCalls& calls) {
    std::vector<std::string> names;
    for (const PageCall& call : calls) names.push_back(call.name);
    return names;
}

int CountOf(const PageCalls& calls, const std::string& name) {
    int n = 0;
    for (const PageCall& call : calls) n += call.name == name ? 1 : 0;
    return n;
}

// Gives the first call of that name, or nullptr. The pointer leads into the caller's list, so the
// list has to be a named variable that outlives it, not a temporary.
const PageCall* Find(const PageCalls& calls, const std::string& name) {
    for (const PageCall& call : calls) {
        if (call.name == name) return &call;
    }
    return nullptr;
}

class ReviewTables : public ::testing::Test {
protected:
    // In the POSIX form the sign is reversed: "CST-8" lies eight hours east of UTC. As a fixture
    // member it is in force before a test body parses its first time and until the body has ended.
    platform::ScopedTimeZone timeZone_{"CST-8"};
};

// ---- Today's page ----

struct TodayFillCase {
    // Size of the list handed to the fill; the same number, as text, is the expected argument of
    // wordcount.
    int words;
    bool wordcount;
    // Number of addRow calls; the table shows no upper limit at eight, as twelve words give twelve
    // rows.
    int rows;
    const char* spaceRows;  // nullptr: no addSpaceRow
    bool blank;
};

// Short lists are padded to eight rows: 3 words need addSpaceRow("5"), 0 words need "8", and 8 or
// 12 words need no padding call at all. An empty list also drops wordcount and ends with
// dispBlank.
TEST_F(ReviewTables, TodayFillForEachListSize) {
    const TodayFillCase cases[] = {
        {0, false, 0, "8", true},
        {3, true, 3, "5", false},
        {8, true, 8, nullptr, false},
        {12, true, 12, nullptr, false},
    };
    for (const TodayFillCase& c : cases) {
        SCOPED_TRACE(c.words);
        const PageCalls calls = pages::TodayWordsFill(Words(c.words));
        const PageCall* count = Find(calls, "wordcount");
        // Compares presence with expectation, so a call that should be absent fails just as a
        // missing one does. Being an ASSERT, a mismatch ends the whole test and the later sizes
        // are not tried.
        ASSERT_EQ(count != nullptr, c.wordcount);
        if (count) {
            EXPECT_EQ(count->args, Args{std::to_string(c.words)});
            // Position matters as well as content: the count comes before the rows, and dispBlank
            // below has to be the last call.
            EXPECT_EQ(calls.front().name, "wordcount");
        }
        EXPECT_EQ(CountOf(calls, "addRow"), c.rows);
        const PageCall* space = Find(calls, "addSpaceRow");
        ASSERT_EQ(space != nullptr, c.spaceRows != nullptr);
        if (space) {
            EXPECT_EQ(space->args, Args{c.spaceRows});
        }
        const PageCall* blank = Find(calls, "dispBlank");
        ASSERT_EQ(blank != nullptr, c.blank);
        if (blank) {
            EXPECT_EQ(blank->args, Args{"0"});
            EXPECT_EQ(calls.back().name, "dispBlank");
        }
    }
}

TEST_F(ReviewTables, TodayRowsCarrySpellingProfileOneLineMeaningAndTheLocalDay) {
    WordRecordList words = Words(2);
    // Parsed in the fixture's zone; the expected row keeps 2013-05-06.
    words[1]->AddDate = ParseTime("2013-05-06 23:30:00");  // late in the evening, local time
    // Two breaks, one of them at the very end: both vanish without leaving a space or a separator.
    words[1]->Chinese = "n. 尺子<br>v. 统治<br>";
    const PageCalls calls = pages::TodayWordsFill(words);
    // The checks below index calls[1] and calls[2], so the test has to stop here if the sequence
    // is different.
    ASSERT_EQ(Names(calls), (std::vector<std::string>{"wordcount", "addRow", "addRow", "addSpaceRow"}));
    EXPECT_EQ(calls[1].args, (Args{"spell-w0", "profile-w0", "意思w0又一义", "2013-05-06"}));
    EXPECT_EQ(calls[2].args, (Args{"spell-w1", "profile-w1", "n. 尺子v. 统治", "2013-05-06"}));
}

TEST_F(ReviewTables, TodayRowDateIsTheLocalCalendarDay) {
    // 23:30 local time is 15:30 UTC: the day shown is the local one.
    EXPECT_EQ(pages::TodayRowDate(ParseTime("2013-05-06 23:30:00")), "2013-05-06");
    // Local midnight is 16:00 UTC on the 6th, so a date taken in UTC would read 2013-05-06 here.
    EXPECT_EQ(pages::TodayRowDate(ParseTime("2013-05-07 00:00:00")), "2013-05-07");
}

// ---- The unfamiliar-word page ----

struct BookFillCase {
    const char* name;
    WordRecordList words;
    // Names of the expected calls in order, which fixes the number of rows and the presence of the
    // padding call together.
    std::vector<std::string> names;
};

TEST_F(ReviewTables, BookFillShowsOnlyWordsUnderReview) {
    WordRecordList three = Words(3);
    // The record with flag 2 goes between w0 and w1, so the fill has to pass over it in mid-list
    // and carry on with the rows behind it.
    three.insert(three.begin() + 1, Word("gone", 2));
    std::vector<std::string> threeNames = {"setUnfamiliarWordsCount", "addRow", "addRow", "addRow", "addSpaceRow"};
    std::vector<std::string> eightNames = {"setUnfamiliarWordsCount"};
    // Eight rows need no padding, so this sequence has no addSpaceRow after the rows; the same
    // holds for twelve.
    eightNames.insert(eightNames.end(), 8, "addRow");
    std::vector<std::string> twelveNames = {"setUnfamiliarWordsCount"};
    twelveNames.insert(twelveNames.end(), 12, "addRow");
    const BookFillCase cases[] = {
        {"no rows", {}, {"dispBlank"}},
        {"every row gone", Words(4, 2), {"dispBlank"}},
        {"three under review and one gone", three, threeNames},
        {"eight", Words(8), eightNames},
        {"twelve", Words(12), twelveNames},
    };
    for (const BookFillCase& c : cases) {
        SCOPED_TRACE(c.name);
        // No memo lookup is passed here; the fill has to work without one, and the rows then carry
        // the memo flag "0".
        const PageCalls calls = pages::UnfamiliarWordsFill(c.words, nullptr);
        EXPECT_EQ(Names(calls), c.names);
        // With nothing to show, dispBlank is the sole call and its argument is empty, where
        // today's page passes "0".
        if (c.names.front() == "dispBlank") {
            EXPECT_EQ(calls.front().args, Args{""});
        }
    }
    const PageCalls calls = pages::UnfamiliarWordsFill(three, nullptr);
    // Three of the four records are counted, and the date is written with Chinese year, month and
    // day signs.
    EXPECT_EQ(calls.front().args, (Args{"3", "2013年05月06日"}));
    // Padding follows the rows shown, not the records given: 8 - 3 = 5, although the list holds
    // four.
    EXPECT_EQ(calls.back().args, Args{"5"});
    // The loop above has already fixed the number of rows at three, so a set of three codes also
    // proves that no word is shown twice.
    std::set<std::string> shown;
    for (const PageCall& call : calls) {
        if (call.name == "addRow") shown.insert(call.args[0]);
    }
    EXPECT_EQ(shown, (std::set<std::string>{"w0", "w1", "w2"}));
}

// The earliest day sits in the middle of the list, so taking the first or the last record's date
// would fail. It is also one minute before midnight, which shows that the local day is used.
TEST_F(ReviewTables, BookDateIsTheEarliestDayAmongWordsUnderReview) {
    WordRecordList words = Words(3);
    words[0]->AddDate = ParseTime("2013-05-06 08:00:00");
    words[1]->AddDate = ParseTime("2013-04-30 23:59:00");
    words[2]->AddDate = ParseTime("2013-05-01 00:00:00");
    WordRecordPtr gone = Word("gone", 2);
    gone->AddDate = ParseTime("2012-01-01 08:00:00");  // not under review: not counted
    words.push_back(gone);
    const PageCalls calls = pages::UnfamiliarWordsFill(words, nullptr);
    EXPECT_EQ(calls.front().args, (Args{"3", "2013年04月30日"}));
}

// One word's stored counts and the texts its row should show. The study count is the sum of the
// two stored ones, 2 + 3 = "5". A hard count from 1 to 10000 is shown as it is, and one outside
// that range becomes "1", at the top end too: 10001 gives "1", not "10000".
struct CountCase {
    int studyCount;
    int localStudyCount;
    int hardCount;
    const char* shownStudy;
    const char* shownHard;
};

TEST_F(ReviewTables, BookRowsShowCountsWithTheHardCountClamped) {
    const CountCase cases[] = {
        {2, 3, 0, "5", "1"},         {0, 0, -1, "0", "1"},  {1, 0, 10001, "1", "1"},
        {0, 1, 10000, "1", "10000"}, {7, 0, 37, "7", "37"}, {0, 0, 1, "0", "1"},
    };
    for (const CountCase& c : cases) {
        // The hard count differs in every case, so it is enough to tell the cases apart in a
        // failure message.
        SCOPED_TRACE(c.hardCount);
        WordRecordPtr word = Word("w");
        word->Study_Count = c.studyCount;
        word->Local_Study_Count = c.localStudyCount;
        word->Hard_Count = c.hardCount;
        const PageCalls calls = pages::UnfamiliarWordsFill({word}, nullptr);
        // One word gives the count, its row and the padding call; the row has to be there before
        // it is indexed.
        ASSERT_EQ(calls.size(), 3u);
        // Order of a book row: code, spelling, study count, hard count, memo flag.
        EXPECT_EQ(calls[1].args, (Args{"w", "spell-w", c.shownStudy, c.shownHard, "0"}));
    }
}

TEST_F(ReviewTables, BookRowsFlagTheWordsWithMemos) {
    const WordRecordList words = Words(3);
    // The lookup is asked by word code, not by spelling; only the middle word answers yes, so a
    // flag put on the wrong row would show.
    const PageCalls calls = pages::UnfamiliarWordsFill(words, [](const std::string& code) { return code == "w1"; });
    std::vector<std::string> flags;
    for (const PageCall& call : calls) {
        if (call.name == "addRow") flags.push_back(call.args[4]);
    }
    EXPECT_EQ(flags, (std::vector<std::string>{"0", "1", "0"}));
}

// ---- Memo replies and the memo panel ----

struct MemoReplyCase {
    const char* name;
    std::string reply;
    // The values are positional: user id, nick, picture path, bad, good, memo id, text. Bad comes
    // before good, so in the first case bad="1" good="12" is written "1", "12".
    std::vector<tagWordMemo> memos;
};

// Attributes are matched by name and entities are decoded once, so "&lt;b&gt;" arrives as "<b>".
// An empty, broken or refused reply gives an empty list, the same result as a reply that holds no
// memos.
TEST_F(ReviewTables, MemoReplyReader) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";
    const MemoReplyCase cases[] = {
        {"one memo with every attribute",
         declaration + "<words><word userid=\"7\" nick=\"小红\" phoneurl=\"/a/7.png\" bad=\"1\" good=\"12\" "
                       "method=\"像哈喽\" id=\"m1\"></word></words>",
         {{"7", "小红", "/a/7.png", "1", "12", "m1", "像哈喽"}}},
        {"attributes in any order, unknown ones ignored, missing ones empty",
         "<words><word id=\"m2\" colour=\"red\" method=\"记住它\"/><word nick=\"Tom\"/></words>",
         {{"", "", "", "", "", "m2", "记住它"}, {"", "Tom", "", "", "", "", ""}}},
        {"every top-level words element, in reply order",
         "<words><word id=\"a\"/></words><other><word id=\"x\"/></other><words><word id=\"b\"/></words>",
         {{"", "", "", "", "", "a", ""}, {"", "", "", "", "", "b", ""}}},
        {"only word children count",
         "<words><memo id=\"no\"/><word id=\"yes\"/><words><word id=\"nested\"/></words></words>",
         {{"", "", "", "", "", "yes", ""}}},
        {"markup and script in a memo stay its text",
         "<words><word id=\"m3\" nick=\"&lt;b&gt;Bob&lt;/b&gt;\" "
         "method=\"&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x onerror=alert(2)&gt;\"/></words>",
         {{"", "<b>Bob</b>", "", "", "", "m3", "<script>alert(1)</script><img src=x onerror=alert(2)>"}}},
        {"an empty reply", "", {}},
        {"a reply that is no XML", "<html><body>Server error", {}},
        {"a refusal", "<error>no such word</error>", {}},
    };
    for (const MemoReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pages::ParseWordMemos(c.reply), c.memos);
    }
}

TEST_F(ReviewTables, MemoPanelShowsMemosWithAnAuthorOrAText) {
    // The picture address is this base followed by the memo's path. A memo with no path therefore
    // gets the bare base, as the first shown row expects.
    ScopedSetting media(Setting::MediaUrl, "http://127.0.0.1:9/media");
    // userid, nick, phoneurl, bad, good, id, method
    const std::vector<tagWordMemo> memos = {
        {"", "无名", "/a/0.png", "0", "0", "skip", ""},     // no author, no text: not shown
        {"", "", "", "1", "2", "text", "只有内容"},         // no author but a text: shown
        {"9", "小明", "/a/9.png", "3", "4", "author", ""},  // an author without text: shown
        {"8", "<i>x</i>", "/a/8.png", "5", "6", "a_b", "<b>粗</b>"},
    };
    const PageCalls calls = pages::MemoPanelCalls("pep3a_01", memos);
    // Four memos go in and three loadinfo calls come out; the caption follows the rows.
    ASSERT_EQ(Names(calls),
              (std::vector<std::string>{"InitUnfamiliarWords", "loadinfo", "loadinfo", "loadinfo", "loadcaption"}));
    EXPECT_EQ(calls[0].args, Args{""});
    // The call takes good before bad, the reverse of the record: bad "1" and good "2" arrive as
    // "2", "1". The last two arguments are element ids made from the memo id.
    EXPECT_EQ(calls[1].args, (Args{"", "http://127.0.0.1:9/media", "只有内容", "2", "1", "text_good", "text_bad"}));
    EXPECT_EQ(calls[2].args,
              (Args{"小明", "http://127.0.0.1:9/media/a/9.png", "", "4", "3", "author_good", "author_bad"}));
    // Markup in a nick or a text reaches the page call unchanged, and an id with an underscore
    // just gets the suffix added.
    EXPECT_EQ(calls[3].args,
              (Args{"<i>x</i>", "http://127.0.0.1:9/media/a/8.png", "<b>粗</b>", "6", "5", "a_b_good", "a_b_bad"}));
    EXPECT_EQ(calls[4].args, Args{"巧计单词:<font color='0066cc'>pep3a_01</font>"});
}

TEST_F(ReviewTables, MemoPanelOfAWordWithoutMemos) {
    // Without memos the panel is still set up and captioned; just the loadinfo rows are missing.
    EXPECT_EQ(pages::MemoPanelCalls("w", {}),
              (PageCalls{{"InitUnfamiliarWords", {""}}, {"loadcaption", {"巧计单词:<font color='0066cc'>w</font>"}}}));
    // After an offline login the panel is told why there may be none.
    EXPECT_EQ(pages::MemoPanelCalls("w", {}, true).front(), (PageCall{"InitUnfamiliarWords", {"offline"}}));
}

// ---- A list's rows in one call ----

struct RowsInOneCallCase {
    const char* name;
    PageCalls calls;
    // A run of the same row function becomes one call of its list function, whose single argument
    // is the JSON text of the rows.
    PageCalls expected;
};

// A run ends at any call with another name, another row function included. That keeps the page's
// order: rows before and after a wordcount stay in two separate calls instead of moving together.
TEST_F(ReviewTables, EachRunOfRowsBecomesOneCallOfItsListFunction) {
    const RowsInOneCallCase cases[] = {
        {"a fill of today's page",
         {{"wordcount", {"2"}},
          {"addRow", {"a", "p", "m", "d"}},
          {"addRow", {"b", "q", "n", "e"}},
          {"addSpaceRow", {"6"}}},
         {{"wordcount", {"2"}}, {"addRows", {R"([["a","p","m","d"],["b","q","n","e"]])"}}, {"addSpaceRow", {"6"}}}},
        {"no rows", {{"addSpaceRow", {"8"}}, {"dispBlank", {"0"}}}, {{"addSpaceRow", {"8"}}, {"dispBlank", {"0"}}}},
        {"one row is a list of one", {{"loadinfo", {"n", "p"}}}, {{"loadinfos", {R"([["n","p"]])"}}}},
        {"rows apart stay apart, in their order",
         {{"addRow", {"1"}}, {"wordcount", {"1"}}, {"addRow", {"2"}}, {"addRow", {"3"}}},
         {{"addRows", {R"([["1"]])"}}, {"wordcount", {"1"}}, {"addRows", {R"([["2"],["3"]])"}}}},
        {"two row functions one after the other",
         {{"showWrodsList", {"a"}}, {"showSecWrodsList", {"b"}}},
         {{"showWrodsLists", {R"([["a"]])"}}, {"showSecWrodsLists", {R"([["b"]])"}}}},
        {"a row without arguments", {{"addRow", {}}}, {{"addRows", {"[[]]"}}}},
    };
    for (const RowsInOneCallCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pages::WithRowsInOneCall(c.calls), c.expected);
    }
}

TEST_F(ReviewTables, RowTextsTravelAsJsonStrings) {
    // The length is given because the literal would otherwise end at its zero byte. JsonRows
    // itself stops at that byte, so "a" is the text expected below.
    const std::string nul("a\0b", 3);
    EXPECT_EQ(pages::JsonRows(
                  {{"<b>\"x\"</b>", "C:\\dir", "一\n二\r\t", std::string("\x01\x1f", 2)}, {nul, "😀", "&#601;<br>"}}),
              R"([["<b>\"x\"</b>","C:\\dir","一\n二\r\t","\u0001\u001f"],["a","😀","&#601;<br>"]])");
    // No rows give "[]"; one row without texts would give "[[]]".
    EXPECT_EQ(pages::JsonRows({}), "[]");
    // The tests read the rows back the way the page does.
    const std::vector<std::vector<std::string>> rows = {{"<b>\"x\"</b>", "C:\\dir", "一\n二"}, {}, {"😀"}};
    // The reader returns an optional, so this also fails if the text cannot be read at all. The
    // empty row in the middle has to survive the round trip.
    EXPECT_EQ(testsupport::ParseJsonRows(pages::JsonRows(rows)), rows);
}

TEST_F(ReviewTables, MemoAndVoteAddressesEncodeTheirValues) {
    // This base ends with a slash, and the expected addresses hold a single slash at the join.
    ScopedSetting site(Setting::MakerSiteUrl, "http://127.0.0.1:9/");
    EXPECT_EQ(pages::MemoListUrl("pep3a_01"), "http://127.0.0.1:9/assignment/show_word_memo/?word=pep3a_01");
    // A space becomes %20 rather than a plus sign, and the characters that separate parameters are
    // encoded, so the word stays one value.
    EXPECT_EQ(pages::MemoListUrl("a b&c=d#e"), "http://127.0.0.1:9/assignment/show_word_memo/?word=a%20b%26c%3Dd%23e");
    EXPECT_EQ(pages::MemoVoteUrl("m1", true), "http://127.0.0.1:9/assignment/update_word_memo/?id=m1&good=1");
    // The id contains what looks like a second parameter; encoded, it remains part of the id, and
    // the real vote is the last "&bad=1".
    EXPECT_EQ(pages::MemoVoteUrl("a&bad=1", false),
              "http://127.0.0.1:9/assignment/update_word_memo/?id=a%26bad%3D1&bad=1");
}

// ---- Votes ----

struct VoteCase {
    std::string argument;
    // The memo id and the vote word, split at the last underscore.
    pages::VoteArgument parts;
    // An empty text is not the same as nullopt: "good" alone is a vote on a memo whose id is
    // empty, while nullopt means no such vote.
    std::optional<std::string> good;  // the memo satisfy votes on
    std::optional<std::string> bad;   // the memo unsatisfy votes on
};

// Memo ids may hold underscores themselves, so the last one divides: "a_b_bad" gives "a_b" and
// "bad". For the same reason "m1_good_" gives "m1_good" and an empty vote, which counts for
// neither side. The vote word is matched with its case, so "GOOD" is no vote.
TEST_F(ReviewTables, VoteArguments) {
    const VoteCase cases[] = {
        {"m1_good", {"m1", "good"}, "m1", std::nullopt},
        {"m1_bad", {"m1", "bad"}, std::nullopt, "m1"},
        {"a_b_bad", {"a_b", "bad"}, std::nullopt, "a_b"},
        {"a_b_good", {"a_b", "good"}, "a_b", std::nullopt},
        {"good", {"", "good"}, "", std::nullopt},
        {"bad", {"", "bad"}, std::nullopt, ""},
        {"m1_GOOD", {"m1", "GOOD"}, std::nullopt, std::nullopt},
        {"m1_good_", {"m1_good", ""}, std::nullopt, std::nullopt},
        {"_bad", {"", "bad"}, std::nullopt, ""},
        {"", {"", ""}, std::nullopt, std::nullopt},
    };
    for (const VoteCase& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(pages::SplitVoteArgument(c.argument), c.parts);
        EXPECT_EQ(pages::VotedMemo(c.argument, pages::MemoVote::Good), c.good);
        EXPECT_EQ(pages::VotedMemo(c.argument, pages::MemoVote::Bad), c.bad);
    }
    // The whole argument gets the suffix, so the vote word stays in the target's name.
    EXPECT_EQ(pages::VoteCountTarget("a_b_bad"), "a_b_bad_count");
}

// ---- Deletion ----

struct DeletionReplyCase {
    std::string reply;
    // nullopt means that the reply has no top-level result element; an element without a number
    // gives 0.
    std::optional<int> result;
    bool confirmed;
};

// Both 1 and -1 confirm a deletion. Numbers are read leniently, as " 1" and "1abc" both give 1.
// The first of several result elements decides, and one nested in another element is not read.
TEST_F(ReviewTables, DeletionReplies) {
    const DeletionReplyCase cases[] = {
        {"<result>1</result>", 1, true},
        {"<?xml version=\"1.0\"?><result>-1</result>", -1, true},
        {"<result>0</result>", 0, false},
        {"<result>2</result>", 2, false},
        {"<result> 1</result>", 1, true},
        {"<result>1abc</result>", 1, true},
        {"<result>abc</result>", 0, false},
        {"<result></result>", 0, false},
        {"<result/>", 0, false},
        {"<info/><result>1</result><result>0</result>", 1, true},
        {"<xml><result>1</result></xml>", std::nullopt, false},
        {"<error>unknown user</error>", std::nullopt, false},
        {"", std::nullopt, false},
        {"<html>502 Bad Gateway", std::nullopt, false},
    };
    for (const DeletionReplyCase& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(pages::DeletionResult(c.reply), c.result);
        EXPECT_EQ(pages::IsDeletionConfirmed(pages::DeletionResult(c.reply)), c.confirmed);
    }
}

// ---- Hostile replies ----

// A memo list from the maker site or a deletion answer made to crash or
// stall the XML reader: refused before the reader sees a byte of it, so
// the memo worker and the page live on, and nothing is read from it.
struct HostileCase {
    const char* name;
    std::string inside;  // what the reply's top element holds
};

TEST_F(ReviewTables, HostileMemoListsAndDeletionAnswersGiveNothing) {
    using lexmora_test::Attributes;
    using lexmora_test::Repeat;
    // The payloads carry a word element with an id and a 1, content that an accepted reply could
    // yield. The deep one is balanced, 200001 opening and 200001 closing tags, so it is its depth
    // that sets it apart.
    const HostileCase cases[] = {
        {"nested 200,000 deep", "<word id=\"m\">" + Repeat("<word>", 200000) + Repeat("</word>", 200001) + "1"},
        {"100,000 attributes on one element", "<word id=\"m\"" + Attributes(100000) + "/>1"},
        {"cut inside a UTF-8 sequence", "<word id=\"m\" nick=\"\xE5\"/>1"},
        {"a character reference that jumps over markup", "<word id=\"m\">&#</word>1&#5;"},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(pages::ParseWordMemos("<words>" + c.inside + "</words>").empty());
        // The expected value is nullopt, not 0: a refused answer has to look like no answer, not
        // like an answer without a number.
        EXPECT_EQ(pages::DeletionResult("<result>" + c.inside + "</result>"), std::nullopt);
    }
}

// The user id "-1" stands for a guest, and a non-zero offline value for an offline login. Both
// conditions have to be right before the service is asked.
struct AskCase {
    const char* name;
    std::string id;
    std::int32_t offline;
    bool asks;
};

TEST_F(ReviewTables, OnlyARegisteredUserOnlineAsksTheServiceToDelete) {
    const AskCase cases[] = {
        {"registered, online", "1001", 0, true},
        {"registered, offline", "1001", 1, false},
        {"guest, online", "-1", 0, false},
        {"guest, offline", "-1", 1, false},
    };
    for (const AskCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateInfo user;
        // The name is the same in all cases, so the outcome can depend on the id and the offline
        // value alone.
        user.user = "pupil";
        user.id = c.id;
        user.offline = c.offline;
        EXPECT_EQ(pages::AsksServiceToDelete(user), c.asks);
    }
}

TEST_F(ReviewTables, DeletionAddressEncodesItsValues) {
    // Unlike the maker site's base above, this one has no slash at its end; the address still
    // needs one before its path.
    ScopedSetting service(Setting::ServiceUrl, "http://127.0.0.1:9");
    EXPECT_EQ(pages::DeletionUrl("1001", "pep3a_01"),
              "http://127.0.0.1:9/del_unfamiliar_word/?user=1001&code=pep3a_01");
    EXPECT_EQ(pages::DeletionUrl("1&x=2", "a/b?c"),
              "http://127.0.0.1:9/del_unfamiliar_word/?user=1%26x%3D2&code=a%2Fb%3Fc");
}

}  // namespace
