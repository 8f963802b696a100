// The unfamiliar-word page over a FakePage and the local service: the fill,
// memos from its worker (filled in place, the pupil's view kept), the memo
// panel, votes, deletion for each kind of user, the study and the tests
// over the book, and the worker's end before the page goes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/wordbook/UnfamiliarWords.h"
#include "pages/ReviewWindows.h"
#include "pages/StudyDlg.h"
#include "pages/UnfamiliarWordsDlg.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "tests/pages/page_functions.h"
#include "tests/pages/review_fixture.h"

namespace {

using namespace review_test;
using namespace std::chrono_literals;
using Args = std::vector<std::string>;

class UnfamiliarWordsDlgTest : public ReviewTest {
protected:
    // The openers are kept in the fixture and not set on page_, because some tests replace the
    // page; Open hands them to whichever page is current.
    void SetUp() override {
        ReviewTest::SetUp();
        windows_.studyUnfamiliarWords = [this](CUnfamiliarWords& words, platform::HWND page, platform::HWND main) {
            opened_.push_back({"study", Codes(words), page, main});
        };
        windows_.testUnfamiliarWords = [this](CUnfamiliarWords& words, pages::ReviewTest test, platform::HWND page) {
            opened_.push_back({test == pages::ReviewTest::Writing ? "writing" : "dictation", Codes(words), page, 0});
        };
    }

    // What an opener was given when the page called it; main stays 0 for the two tests, whose
    // opener gets no main window.
    struct Opened {
        std::string what;
        std::vector<std::string> codes;
        platform::HWND page = 0;
        platform::HWND main = 0;
    };

    static std::vector<std::string> Codes(const CUnfamiliarWords& words) {
        std::vector<std::string> codes;
        for (const WordRecordPtr& word : words.Words()) codes.push_back(word->Code);
        return codes;
    }

    // Memos the worker's fetch gives, by word code; a pass counts itself.
    std::vector<tagWordMemo> FetchMemos(const std::string& code) {
        // The worker's thread comes through here while the test's thread may be setting memos or
        // reading the counts.
        std::lock_guard lock(memosMutex_);
        // Counted before the lookup, so a request for a word without memos counts too.
        ++fetches_[code];
        const auto found = memos_.find(code);
        return found == memos_.end() ? std::vector<tagWordMemo>{} : found->second;
    }
    void SetMemos(const std::string& code, std::vector<tagWordMemo> memos) {
        std::lock_guard lock(memosMutex_);
        memos_[code] = std::move(memos);
    }
    // Reading by index adds a zero entry for a code that was never asked, so this gives 0 for it
    // instead of failing.
    int Fetches(const std::string& code) {
        std::lock_guard lock(memosMutex_);
        return fetches_[code];
    }

    // Created and loaded as the main window does it; the worker's passes
    // come every `interval` and ask FetchMemos.
    void Open(std::chrono::milliseconds interval = 1h) {
        // With the default of an hour no second pass comes during a test; tests that wait for
        // memos ask for 30 ms.
        MemoWorker::Options options;
        options.interval = interval;
        options.fetch = [this](const std::string& code, const std::atomic<bool>&) { return FetchMemos(code); };
        // Create starts the worker, so the options must be in place before it.
        page_->SetMemoWorkerOptions(options);
        page_->SetReviewWindows(windows_);
        ASSERT_TRUE(page_->Create(main_.Handle()));
        page_->NavigateLocal(CUnfamiliarWordsDlg::kPage);
        PageOf(*page_).FinishLoad();
    }

    std::vector<std::string> CallsSince(std::size_t from) { return CallNames(PageOf(*page_), from); }
    // Pass as from the size of ScriptCalls() noted before a step to see only what that step
    // caused; the default takes in every fill since the page was made.
    std::vector<Args> ArgsOf(const std::string& name, std::size_t from = 0) {
        std::vector<Args> found;
        for (const auto& call : testsupport::RowByRow(PageOf(*page_), from)) {
            if (call.name == name) found.push_back(call.args);
        }
        return found;
    }

    // Guards memos_ and fetches_, which the worker's thread and the test's thread share; use
    // FetchMemos, SetMemos and Fetches instead of the maps.
    std::mutex memosMutex_;
    std::map<std::string, std::vector<tagWordMemo>> memos_;
    std::map<std::string, int> fetches_;
    std::vector<Opened> opened_;
    // The openers each page of the test is handed: they record what opens.
    pages::ReviewWindows windows_;
    // Must stay the last member. It is destroyed first, and its worker ends with it; the worker's
    // fetch uses the mutex and the maps above, which have to be alive until then. A pointer, so
    // that a test can put another page in its place.
    std::unique_ptr<CUnfamiliarWordsDlg> page_ = std::make_unique<CUnfamiliarWordsDlg>();
};

// A page that counts the worker's passes it has handled.
class CountingPage : public CUnfamiliarWordsDlg {
public:
    // The base class handles the message first, so once the count reaches n the page has finished
    // with n passes and their effect can be checked.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        const platform::LRESULT result = CUnfamiliarWordsDlg::OnMessage(msg, w, l);
        if (msg == kMemoPassDone) ++passes;
        return result;
    }
    int passes = 0;
};

// For tests that must know how many of the worker's passes the page has handled, not merely how
// often a word was fetched.
class MemoPassTest : public UnfamiliarWordsDlgTest {
protected:
    // Replaces the plain page before SetUp and Open, so the page that gets its window is the
    // counting one.
    MemoPassTest() { page_ = std::make_unique<CountingPage>(); }
    // The cast holds only while page_ is a CountingPage; a test of this fixture must not replace
    // it with the plain class.
    int Passes() { return static_cast<CountingPage&>(*page_).passes; }
    bool WaitForPass(int n) {
        // The passes reach the page as messages, so the loop has to run while waiting; sleeping
        // would wait for nothing. The count changes on this same thread and needs no lock.
        return loop_->RunUntil([&] { return Passes() >= n; }, 10s);
    }
};

// Two memos made with the same id and method are equal in all fields, so a test can compare what
// the page stored with what it set.
tagWordMemo Memo(const std::string& id, const std::string& method) {
    return {"7", "小红", "/avatars/1.png", "1", "12", id, method};
}

TEST_F(UnfamiliarWordsDlgTest, TheFillListsTheWordsUnderReviewWithTheirCounts) {
    // The third column adds both study counts, 2 + 3 = 5, and a hard count of 0 is shown as 1.
    AddWord({.code = "w1", .addDate = "2013-05-06 08:00:00", .studyCount = 2, .localStudyCount = 3, .hardCount = 0});
    AddWord({.code = "gone", .flag = 2});
    // One above the largest hard count shown: 10001 falls back to 1, while the 10000 of w3 is
    // kept.
    AddWord({.code = "w2", .addDate = "2013-05-01 09:00:00", .hardCount = 10001});
    AddWord({.code = "w3", .hardCount = 10000});
    Open();
    EXPECT_EQ(CallsSince(0),
              (std::vector<std::string>{"setUnfamiliarWordsCount", "addRow", "addRow", "addRow", "addSpaceRow"}));
    EXPECT_EQ(RawCallNames(PageOf(*page_)),
              (std::vector<std::string>{"setUnfamiliarWordsCount", "addRows", "addSpaceRow"}));
    // The count leaves out the word with Flag 2, and the date is the earliest among the listed
    // words: that of w2, though w1 comes first in the book.
    EXPECT_EQ(ArgsOf("setUnfamiliarWordsCount"), (std::vector<Args>{{"3", "2013年05月01日"}}));
    EXPECT_EQ(ArgsOf("addRow"), (std::vector<Args>{{"w1", "spell-w1", "5", "1", "0"},
                                                   {"w2", "spell-w2", "0", "1", "0"},
                                                   {"w3", "spell-w3", "0", "10000", "0"}}));
    EXPECT_EQ(ArgsOf("addSpaceRow"), (std::vector<Args>{{"5"}}));
    // The page's list holds every row of the book, the gone one too.
    EXPECT_EQ(page_->WordCount(), 4);
}

// A row with Flag 2 does not count as content: the page gets dispBlank alone, with no count, rows
// or blank rows.
TEST_F(UnfamiliarWordsDlgTest, ABookWithNothingUnderReviewShowsItsEmptyState) {
    AddWord({.code = "gone", .flag = 2});
    Open();
    EXPECT_EQ(CallsSince(0), (std::vector<std::string>{"dispBlank"}));
    EXPECT_EQ(ArgsOf("dispBlank"), (std::vector<Args>{{""}}));
}

// New memos must change the rows without a new load, since a load would close the memo panel the
// pupil is reading.
TEST_F(MemoPassTest, MemosFillTheListAgainInPlaceAndLeaveWhatThePupilReads) {
    AddWord({.code = "w1"});
    AddWord({.code = "w2"});
    Open(30ms);
    const std::size_t filled = PageOf(*page_).ScriptCalls().size();
    // Passes that bring no memos leave the page alone.
    ASSERT_TRUE(WaitForPass(2));
    EXPECT_EQ(CallsSince(filled), std::vector<std::string>{});

    // w2's memos arrive: the rows again, w2 flagged, and no new load.
    SetMemos("w2", {Memo("m1", "像哈喽")});
    // Counts the rows of the whole test: 2 from the first fill and 2 from the second make 4. The
    // third fill below brings them to 6.
    ASSERT_TRUE(loop_->RunUntil([&] { return ArgsOf("addRow").size() >= 4; }, 10s));
    EXPECT_EQ(CallsSince(filled),
              (std::vector<std::string>{"setUnfamiliarWordsCount", "addRow", "addRow", "addSpaceRow"}));
    EXPECT_EQ(ArgsOf("addRow", filled),
              (std::vector<Args>{{"w1", "spell-w1", "0", "1", "0"}, {"w2", "spell-w2", "0", "1", "1"}}));
    // The single navigation is the one Open made.
    EXPECT_EQ(PageOf(*page_).Navigations().size(), 1u);

    // The pupil opens w2's memos; w1's arrive later: the list is filled
    // again and the memos shown stay open.
    ASSERT_TRUE(PageOf(*page_).CallExternal("memorizeword", {"w2"}));
    const std::size_t reading = PageOf(*page_).ScriptCalls().size();
    SetMemos("w1", {Memo("m2", "记住它")});
    ASSERT_TRUE(loop_->RunUntil([&] { return ArgsOf("addRow").size() >= 6; }, 10s));
    // None of the panel's calls is among these, which is how the test knows that the open memos
    // were left alone.
    EXPECT_EQ(CallsSince(reading),
              (std::vector<std::string>{"setUnfamiliarWordsCount", "addRow", "addRow", "addSpaceRow"}));
    EXPECT_EQ(ArgsOf("addRow", reading),
              (std::vector<Args>{{"w1", "spell-w1", "0", "1", "1"}, {"w2", "spell-w2", "0", "1", "1"}}));
    EXPECT_EQ(PageOf(*page_).Navigations().size(), 1u);
    // Every listed word is asked on every pass; a word's memos are stored once.
    SetMemos("w2", {Memo("m3", "换了")});
    const int seen = Passes();
    // Two more passes and not one, because the first may have asked for w2 before the new memos
    // were set.
    ASSERT_TRUE(WaitForPass(seen + 2));
    // The first memos stored for a word stay: m3 is fetched and not taken.
    EXPECT_EQ(page_->Memos().MemosOf("w2"), (std::vector<tagWordMemo>{Memo("m1", "像哈喽")}));
    EXPECT_GE(Fetches("w2"), 4);
}

TEST_F(MemoPassTest, ARefreshListsTheBookAnewAndTheWorkerAsksForItsWords) {
    AddWord({.code = "w1"});
    Open(30ms);
    ASSERT_TRUE(WaitForPass(1));
    AddWord({.code = "w2"});
    SetMemos("w2", {Memo("m1", "新的")});
    // The refresh has to reach the worker as well as the list: w2 was not in the book when the
    // worker was started.
    page_->RefreshDlg();
    EXPECT_EQ(PageOf(*page_).Navigations().size(), 2u);
    // Must come before the wait, as the page is filled only when its load has finished.
    PageOf(*page_).FinishLoad();
    // The fifth column turns to 1 once memos are stored for w2. Calling back() is allowed because
    // the first fill has already given a row for w1.
    ASSERT_TRUE(loop_->RunUntil([&] { return ArgsOf("addRow").back() == Args{"w2", "spell-w2", "0", "1", "1"}; }, 10s));
    EXPECT_GE(Fetches("w2"), 1);
}

TEST_F(UnfamiliarWordsDlgTest, TheMemoPanelShowsTheWordsMemosAsTheyCame) {
    AddWord({.code = "w1"});
    // The first memo has no text and must give no loadinfo call, so the panel shows only m1.
    SetMemos("w1", {{"", "", "", "0", "0", "skip", ""},
                    {"7", "<b>Bob</b>", "/avatars/1.png", "1", "12", "m1", "<script>alert(1)</script>"}});
    // The memo carries only the path of the picture; the page puts this setting in front of it, as
    // the second argument of loadinfo shows.
    ScopedSetting media(Setting::MediaUrl, "http://127.0.0.1:9/media");
    Open(30ms);
    // The panel shows what is already stored, so the memos must have arrived before the click.
    ASSERT_TRUE(loop_->RunUntil([&] { return page_->Memos().Has("w1"); }, 10s));
    const std::size_t from = PageOf(*page_).ScriptCalls().size();
    ASSERT_TRUE(PageOf(*page_).CallExternal("memorizeword", {"w1"}));
    EXPECT_EQ(CallsSince(from), (std::vector<std::string>{"InitUnfamiliarWords", "loadinfo", "loadcaption"}));
    EXPECT_EQ(RawCallNames(PageOf(*page_), from),
              (std::vector<std::string>{"InitUnfamiliarWords", "loadinfos", "loadcaption"}));
    // Name and text are passed on with their markup unchanged. The last two arguments are the
    // memo's id with _good and _bad added, the form in which the vote methods take it.
    EXPECT_EQ(ArgsOf("loadinfo", from),
              (std::vector<Args>{{"<b>Bob</b>", "http://127.0.0.1:9/media/avatars/1.png", "<script>alert(1)</script>",
                                  "12", "1", "m1_good", "m1_bad"}}));
    const std::size_t other = PageOf(*page_).ScriptCalls().size();
    ASSERT_TRUE(PageOf(*page_).CallExternal("memorizeword", {"W1"}));  // codes are case-sensitive
    EXPECT_EQ(CallsSince(other), (std::vector<std::string>{"InitUnfamiliarWords", "loadcaption"}));
}

// After an offline login the panel is told so: a word without memos then
// says that memos cannot be loaded offline, not that it has none.
TEST_F(UnfamiliarWordsDlgTest, TheMemoPanelKnowsAnOfflineLogin) {
    struct Case {
        SignIn how;
        std::string hint;
    };
    AddWord({.code = "w1"});
    for (const Case& c : {Case{SignIn::Online, ""}, Case{SignIn::Offline, "offline"}}) {
        // The sign-in comes first and a new page is made for each case, so nothing of the former
        // login is carried over.
        SignInAs(c.how);
        page_ = std::make_unique<CUnfamiliarWordsDlg>();
        Open();
        const std::size_t from = PageOf(*page_).ScriptCalls().size();
        ASSERT_TRUE(PageOf(*page_).CallExternal("memorizeword", {"w1"}));
        EXPECT_EQ(ArgsOf("InitUnfamiliarWords", from), (std::vector<Args>{{c.hint}})) << c.hint;
    }
}

// One click on a vote. The fields memo and good are looked at only if votes is true.
struct VoteCase {
    const char* method;
    std::string argument;
    bool votes;
    std::string memo;
    bool good;
};

TEST_F(UnfamiliarWordsDlgTest, VotesCountAtTheSiteAndOnThePage) {
    endpoints_.memos->Add("w1", {"m1", "7", "小红", "", "像哈喽", 12, 1});
    // An id with an underscore of its own: a_b_bad must be split at the last underscore into a_b
    // and bad, and not after the first letter.
    endpoints_.memos->Add("w1", {"a_b", "8", "Tom", "", "记住它", 0, 0});
    Open();
    // A vote needs a suffix that fits the method, _good for satisfy and _bad for unsatisfy, in
    // lower case; otherwise nothing is sent and the page is left alone.
    const VoteCase cases[] = {
        {"satisfy", "m1_good", true, "m1", true},   {"unsatisfy", "a_b_bad", true, "a_b", false},
        {"unsatisfy", "m1_good", false, "", false}, {"satisfy", "m1_bad", false, "", false},
        {"satisfy", "m1_GOOD", false, "", false},
    };
    for (const VoteCase& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.argument);
        // Cleared for each case, so that one request means one vote and none means that this case
        // sent nothing.
        service_->ClearRequests();
        const std::size_t from = PageOf(*page_).ScriptCalls().size();
        ASSERT_TRUE(PageOf(*page_).CallExternal(c.method, {c.argument}));
        const auto requests = service_->RequestsTo(service::kMemoVotePath);
        if (!c.votes) {
            EXPECT_TRUE(requests.empty());
            EXPECT_EQ(CallsSince(from), std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].Param("id"), c.memo);
        EXPECT_EQ(requests[0].Param(c.good ? "good" : "bad"), "1");
        EXPECT_EQ(CallsSince(from), (std::vector<std::string>{"setCountValue", "setvalue"}));
        EXPECT_EQ(ArgsOf("setCountValue", from), (std::vector<Args>{{c.argument}}));
        // The page is told to add 1 to the counter named after the argument, so m1_good changes
        // m1_good_count.
        EXPECT_EQ(ArgsOf("setvalue", from), (std::vector<Args>{{c.argument, c.argument + "_count", "1"}}));
    }
    // Only the two valid votes reached the site: 12 + 1 good for m1, and 0 + 1 bad for a_b.
    EXPECT_EQ(endpoints_.memos->Find("m1")->good, 13);
    EXPECT_EQ(endpoints_.memos->Find("a_b")->bad, 1);
}

// The site answers with status 500, yet the page gets the same two calls as for a counted vote,
// and nothing is reported.
TEST_F(UnfamiliarWordsDlgTest, AVoteTheSiteRefusesStillShowsOnThePage) {
    Open();
    service_->SetFault(service::kMemoVotePath, service::Fault::Answer(500, "<error/>"));
    ASSERT_TRUE(PageOf(*page_).CallExternal("satisfy", {"m9_good"}));
    // Looks at the last two calls only, since the fill made by Open comes before them.
    EXPECT_EQ(CallNames(PageOf(*page_), PageOf(*page_).ScriptCalls().size() - 2),
              (std::vector<std::string>{"setCountValue", "setvalue"}));
    EXPECT_TRUE(Reports().empty());
}

// One deletion: asks tells whether the site must get a request, rowGoes whether the row must leave
// the book's table or stay there marked.
struct DeletionCase {
    const char* name;
    SignIn who;
    std::string reply;
    bool asks;
    bool rowGoes;
};

// The word leaves the page in each case; the reply decides only about the row. Results 1 and -1
// remove it. Any other reply, or no request at all, leaves it with Flag 2 and nSign 2.
TEST_F(UnfamiliarWordsDlgTest, DeletionForGuestOfflineAndOnlineUsers) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const DeletionCase cases[] = {
        {"online, deleted", SignIn::Online, xml + "<result>1</result>", true, true},
        {"online, never held", SignIn::Online, xml + "<result>-1</result>", true, true},
        {"online, refused", SignIn::Online, xml + "<result>0</result>", true, false},
        {"online, no result", SignIn::Online, xml + "<error>busy</error>", true, false},
        {"online, empty reply", SignIn::Online, "", true, false},
        {"offline", SignIn::Offline, xml + "<result>1</result>", false, false},
        {"guest", SignIn::Guest, xml + "<result>1</result>", false, false},
    };
    for (const DeletionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The page goes before the login changes and the book's file is removed, so no page of the
        // former case is still using either.
        page_.reset();
        SignInAs(c.who);
        // Each case starts from a new book; otherwise the marked rows of the case before would be
        // counted too.
        fs::remove(UserFile("UnfamiliarWordsInfo.db"));
        AddWord({.code = "w1"});
        AddWord({.code = "w2"});
        // Also set for the offline user and the guest, where it must have no effect because no
        // request is made.
        endpoints_.deletions->SetReply(c.reply);
        service_->ClearRequests();
        page_ = std::make_unique<CUnfamiliarWordsDlg>();
        Open();

        ASSERT_TRUE(PageOf(*page_).CallExternal("deleteword", {"w1"}));
        // Marked at once, and gone from the page, which loads the book again.
        EXPECT_EQ(PageOf(*page_).Navigations().size(), 2u);
        PageOf(*page_).FinishLoad();
        // Only w2 is left in the list, in the refused cases too, as the row of w1 is marked before
        // the page loads again.
        EXPECT_EQ(ArgsOf("setUnfamiliarWordsCount").back(), (Args{"1", "2013年05月06日"}));
        const auto requests = service_->RequestsTo(service::kDeleteUnfamiliarWordPath);
        ASSERT_EQ(requests.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            EXPECT_EQ(requests[0].Param("user"), kUserId);
            EXPECT_EQ(requests[0].Param("code"), "w1");
        }
        EXPECT_EQ(CountRows("select count(*) from UnfamiliarWords where Code='w1'"), c.rowGoes ? 0 : 1);
        if (!c.rowGoes) {
            EXPECT_EQ(CountRows("select count(*) from UnfamiliarWords where Code='w1' and Flag=2 and nSign=2"), 1);
        }
        // The other word must come through untouched, whatever the site answered for w1.
        EXPECT_EQ(CountRows("select count(*) from UnfamiliarWords where Code='w2' and Flag=0"), 1);
    }
}

// The book does not exist when the page is set up and is made by AddWord afterwards. The deletion
// must find it then, and not rely on what was there at the start.
TEST_F(UnfamiliarWordsDlgTest, AConfirmedDeletionReachesABookMadeAfterThePageWasSetUp) {
    Open();  // no book yet: the pupil has not studied
    AddWord({.code = "w1"});
    page_->RefreshDlg();
    PageOf(*page_).FinishLoad();
    ASSERT_TRUE(PageOf(*page_).CallExternal("deleteword", {"w1"}));
    EXPECT_EQ(CountRows("select count(*) from UnfamiliarWords"), 0);
    // The missing book must not have led to a message box either.
    EXPECT_TRUE(boxes_->Requests().empty());
}

// The openers get the page's whole list, rows with Flag 2 included, though the page itself shows
// only w1.
TEST_F(UnfamiliarWordsDlgTest, StudyAndTestsRunOverACopyOfThePagesList) {
    AddWord({.code = "w1"});
    AddWord({.code = "gone", .flag = 2});
    Open();
    ASSERT_TRUE(PageOf(*page_).CallExternal("ClickStudy", {}));
    ASSERT_TRUE(PageOf(*page_).CallExternal("ClickTest", {}));
    ASSERT_TRUE(PageOf(*page_).CallExternal("ClickListenWrite", {}));
    ASSERT_EQ(opened_.size(), 3u);
    EXPECT_EQ(opened_[0].what, "study");
    EXPECT_EQ(opened_[0].page, page_->Handle());
    EXPECT_EQ(opened_[0].main, main_.Handle());
    EXPECT_EQ(opened_[1].what, "writing");
    EXPECT_EQ(opened_[2].what, "dictation");
    // The windows take the words with Flag 0 themselves.
    for (const Opened& window : opened_) EXPECT_EQ(window.codes, (std::vector<std::string>{"w1", "gone"}));
}

TEST_F(UnfamiliarWordsDlgTest, TheWayBackAndTheKeys) {
    Open();
    main_.entries.clear();
    ASSERT_TRUE(PageOf(*page_).CallExternal("ClickBack", {}));
    ASSERT_TRUE(PageOf(*page_).CallExternal("StudyNewWord", {}));
    // This method sends the main window nothing: the two messages below belong to the clicks
    // before it.
    ASSERT_TRUE(PageOf(*page_).CallExternal("sosword", {"w1"}));
    EXPECT_EQ(main_.Messages(), (std::vector<unsigned>{WM_SHOWBOOKPAGE, WM_GOTOBOOKPAGE}));
    page_->ShowWindow(true);
    EXPECT_TRUE(PageOf(*page_).ClickElement("ButtonOK"));
    EXPECT_TRUE(PageOf(*page_).ClickElement("ButtonCancel"));
    EXPECT_TRUE(PageOf(*page_).PressKey(platform::VK_ESCAPE));
    EXPECT_TRUE(PageOf(*page_).PressKey(platform::VK_RETURN));
    EXPECT_TRUE(PageOf(*page_).PressRightButton());
    // Lets a posted close take effect, if there were one, before the page is checked.
    loop_->RunPending();
    EXPECT_TRUE(page_->IsWindowVisible());
}

// The hardest moment to stop: the worker is inside a fetch that returns only on the stop flag, so
// the page must raise the flag before it joins or the join would never end.
TEST_F(UnfamiliarWordsDlgTest, TheWorkerStopsAndJoinsBeforeThePageGoesEvenInTheMiddleOfAFetch) {
    AddWord({.code = "w1"});
    std::mutex mutex;
    std::condition_variable changed;
    bool fetching = false;
    MemoWorker::Options options;
    options.fetch = [&](const std::string&, const std::atomic<bool>& stop) {
        {
            // Set under the mutex that the waiting test holds while it looks at the flag, so the
            // wake-up cannot fall between its look and its wait.
            std::lock_guard lock(mutex);
            fetching = true;
        }
        changed.notify_all();
        // A slow site: only the stop ends the wait.
        while (!stop) std::this_thread::sleep_for(1ms);
        // Memos that come after the stop: by then the page is going and must not be handed them.
        return std::vector<tagWordMemo>{Memo("late", "太晚了")};
    };
    page_->SetMemoWorkerOptions(options);
    // No page is loaded here; creating the window is enough to start the worker.
    ASSERT_TRUE(page_->Create(main_.Handle()));
    {
        std::unique_lock lock(mutex);
        // The predicate covers a fetch that began before this wait, whose notification would
        // otherwise be missed; the limit keeps a worker that never starts from hanging the test.
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return fetching; }));
    }
    const auto start = std::chrono::steady_clock::now();
    // Returns only when the worker has been joined, so the mutex and the other locals the fetch
    // captured are no longer in use when the test ends.
    page_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    loop_->RunPending();  // a pass message after the page went reaches nothing
}

// Here the worker is idle between two passes. The stop has to wake it, or closing the page would
// last as long as the rest of the interval.
TEST_F(UnfamiliarWordsDlgTest, TheWorkersWaitBetweenPassesEndsAtOnce) {
    AddWord({.code = "w1"});
    Open(MemoWorker::kPassInterval);
    ASSERT_TRUE(loop_->RunUntil([&] { return Fetches("w1") >= 1; }, 10s));
    const auto start = std::chrono::steady_clock::now();
    // Destroys the window and keeps the page object, so the worker must end with the window and
    // not only with the destructor.
    page_->DestroyWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // Waking the worker must not start another pass: w1 was asked once and is not asked again.
    EXPECT_EQ(Fetches("w1"), 1);
}

// With the program's openers: the study window, in the unfamiliar-word
// mode, over the book's words still under review.
TEST_F(ReviewTest, TheStudyOfTheBookIsTheStudyWindowInTheUnfamiliarWordMode) {
    AddWord({.code = "gone", .flag = 2});
    AddWord({.code = "w1"});
    CUnfamiliarWordsDlg page;
    MemoWorker::Options quiet;
    // Answers at once with no memos, so the book's worker asks no site and changes nothing on the
    // page.
    quiet.fetch = [](const std::string&, const std::atomic<bool>&) { return std::vector<tagWordMemo>{}; };
    page.SetMemoWorkerOptions(quiet);
    ASSERT_TRUE(page.Create(main_.Handle()));
    page.NavigateLocal(CUnfamiliarWordsDlg::kPage);
    PageOf(page).FinishLoad();
    std::optional<StudyMode> mode;
    std::string firstWord;
    // Runs inside the study window's modal loop.
    class Inspect : public platform::MessageWindow {
    public:
        // Set after the window exists, so OnMessage checks it; a message that comes earlier does
        // nothing.
        std::function<void()> run;
        platform::LRESULT OnMessage(unsigned, const platform::Param&, const platform::Param&) override {
            if (run) run();
            return 0;
        }
    } inspect;
    inspect.run = [&] {
        auto* study = dynamic_cast<CStudyDlg*>(platform::WindowFromHandle(platform::FindWindow(CStudyDlg::kTitle)));
        ASSERT_NE(study, nullptr);
        mode = study->Mode();
        testsupport::FinishLoadWith(PageOf(*study), testsupport::kStudyPageFunctions);
        if (study->CurrentWord()) firstWord = study->CurrentWord()->code;
        // Closes the study window and with it the modal loop, so that ClickStudy below can return.
        PageOf(*study).ClickElement("CLOSE");
    };
    // Posted before the click, because ClickStudy blocks until the study window closes; the
    // message waits in the queue and is dispatched by that window's loop.
    platform::PostMessage(inspect.Handle(), platform::WM_USER + 1);
    ASSERT_TRUE(PageOf(page).CallExternal("ClickStudy", {}));
    EXPECT_EQ(mode, StudyMode::UnfamiliarWords);
    // "gone" is first in the book, but it has Flag 2 and the study passes over it to w1.
    EXPECT_EQ(firstWord, "w1");
    EXPECT_TRUE(Reports().empty());
}

}  // namespace
