// The study-log page over a FakePage: the service's page of the signed-in
// user, the local error page once, methods that do nothing; and the
// service's side of the review pages: memos, votes, deletions and the log
// page that shows the rows it was sent.

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/net/HttpRequest.h"
#include "pages/LearningPages.h"
#include "pages/LogDlg.h"
#include "pages/StudyLogCache.h"
#include "pages/TodayWordsDlg.h"
#include "pages/UnfamiliarWordsDlg.h"
#include "pages/WordMemo.h"
#include "platform/InputMessages.h"
#include "service/SampleData.h"
#include "tests/common/Files.h"
#include "tests/common/HostileXml.h"
#include "tests/common/TempDir.h"
#include "tests/pages/review_fixture.h"

namespace {

using namespace review_test;

// The page is a member of the derived fixture, so it is destroyed before the base fixture's
// members, among them the window it was created under.
class LogDlgTest : public ReviewTest {
protected:
    // Kept apart from construction so that a test can change the signed-in user first. It returns
    // void because ASSERT_TRUE can only be used in such a function.
    void Open() { ASSERT_TRUE(page_.Create(main_.Handle())); }

    CLogDlg page_;
};

TEST_F(LogDlgTest, ShowsTheServicesLogPageOfTheSignedInUser) {
    Open();
    // Comparing the whole list also proves that creating the page navigates exactly once.
    EXPECT_EQ(PageOf(page_).Navigations(),
              std::vector<std::string>{service_->BaseUrl() + "/book/studylog/?id=" + kUserId});
    EXPECT_FALSE(PageOf(page_).Flags().noScrollBars);
    EXPECT_TRUE(PageOf(page_).Flags().noContextMenu);
    PageOf(page_).FinishLoad();
    // The service's page is bridged and its two methods do nothing.
    EXPECT_TRUE(PageOf(page_).CallExternal("downloadbook", {"pep3a"}));
    EXPECT_TRUE(PageOf(page_).CallExternal("studybook", {"pep3a"}));
    EXPECT_TRUE(PageOf(page_).PressKey(platform::VK_RETURN));
    EXPECT_TRUE(PageOf(page_).PressRightButton());
    // Neither the two methods nor the key and the right button may leave an error report or send
    // the main window a message.
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(main_.Messages(), std::vector<unsigned>{});
}

TEST_F(LogDlgTest, AGuestsPageIsTheGuestAccounts) {
    // The sign-in has to come before Open, because creating the page already builds the address
    // from the current user's id, which is -1 for a guest.
    SignInAs(SignIn::Guest);
    Open();
    EXPECT_EQ(PageOf(page_).Navigations(), std::vector<std::string>{service_->BaseUrl() + "/book/studylog/?id=-1"});
}

TEST_F(LogDlgTest, TheErrorPageShowsOnceInThePagesLife) {
    Open();
    // The failed log page is navigation one and the local error page it brings up is number two.
    PageOf(page_).FailLoad("connection refused");
    ASSERT_EQ(PageOf(page_).Navigations().size(), 2u);
    EXPECT_EQ(PageOf(page_).Navigations()[1], CDHtmlDialog::LocalPageUrl("NetError.htm"));
    // The error page's own failure, and any later one, shows the browser's page.
    PageOf(page_).FailLoad("no such file");
    // This explicit navigation is the third and last: the count stays at 3 after both later
    // failures, so a new address does not make the error page available again.
    page_.Navigate(CLogDlg::LogPageUrl(kUserId));
    PageOf(page_).FailLoad("connection refused");
    EXPECT_EQ(PageOf(page_).Navigations().size(), 3u);
}

TEST_F(LogDlgTest, TheServicesLogPageShowsTheRowsItWasSent) {
    {
        CDBAccess db;
        db.OpenLogDb(UserFile("log.db"));
        db.InsertStudyLog(1001, ParseTime("2013-05-07 08:00:00"), 125, 0, 5);
        db.InsertTestLog(1001, ParseTime("2013-05-07 08:10:00"), 300, "pep3a", "<b>unit</b>", 95);
    }
    const std::string cache = UserFile("studylog_cache.xml");
    ASSERT_TRUE(page_.WriteCacheFile(cache, UserFile("log.db"), kUserId));
    ASSERT_TRUE(page_.UpdateCacheOfServer(cache));
    const std::string html = CHttpRequest().Get(CLogDlg::LogPageUrl(kUserId)).value;
    EXPECT_NE(html.find("2013-05-07 08:00:00"), std::string::npos);
    EXPECT_NE(html.find("2分5秒"), std::string::npos);
    EXPECT_NE(html.find("初学"), std::string::npos);
    EXPECT_NE(html.find("2013-05-07 08:10:00"), std::string::npos);
    EXPECT_NE(html.find("&lt;b&gt;unit&lt;/b&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<b>unit</b>"), std::string::npos);
    EXPECT_NE(html.find("95分"), std::string::npos);
    // Another user's page holds none of it.
    const std::string other = CHttpRequest().Get(CLogDlg::LogPageUrl("2002")).value;
    EXPECT_EQ(other.find("2013-05-07"), std::string::npos);
    EXPECT_NE(other.find("还没有学习记录"), std::string::npos);
}

// The main window's slots of the review pages: each tab's refresh and the
// study-log page's cache at the close.
TEST_F(LogDlgTest, TheMainWindowsSlotsOfTheReviewPages) {
    const pages::MainWindowPages makers = pages::LearningPages();
    pages::TabPageSlot today = makers.todayWordsPage();
    pages::TabPageSlot book = makers.unfamiliarWordsPage();
    pages::TabPageSlot log = makers.logPage();
    ASSERT_NE(dynamic_cast<CTodayWordsDlg*>(today.get()), nullptr);
    ASSERT_NE(dynamic_cast<CUnfamiliarWordsDlg*>(book.get()), nullptr);
    ASSERT_NE(dynamic_cast<CLogDlg*>(log.get()), nullptr);
    ASSERT_TRUE(today.refresh && book.refresh && log.writeCacheFile && log.updateCacheOfServer);
    EXPECT_FALSE(log.refresh);

    ASSERT_TRUE(today.window->Create(main_.Handle()));
    today.refresh();
    EXPECT_EQ(PageOf(*today.window).Navigations(),
              std::vector<std::string>{CDHtmlDialog::LocalPageUrl("TodayUnfamiliarWords.html")});
    ASSERT_TRUE(book.window->Create(main_.Handle()));
    book.refresh();
    EXPECT_EQ(PageOf(*book.window).Navigations(),
              std::vector<std::string>{CDHtmlDialog::LocalPageUrl("MyUnfamiliarWords.html")});

    {
        CDBAccess db;
        db.OpenLogDb(UserFile("log.db"));
        db.InsertStudyLog(1001, ParseTime("2013-05-07 08:00:00"), 125, 0, 5);
    }
    log.writeCacheFile(UserFile("studylog_cache.xml"), UserFile("log.db"), kUserId, "guest-1");
    ASSERT_TRUE(fs::exists(UserFile("studylog_cache.xml")));
    log.updateCacheOfServer(UserFile("studylog_cache.xml"));
    EXPECT_FALSE(fs::exists(UserFile("studylog_cache.xml")));
    EXPECT_EQ(service_->Uploads().Bodies("/poststudylog/").size(), 1u);
}

// A guest's cache names the installation by the guest id the main window
// hands the slot; the page reads it from nowhere else.
TEST_F(LogDlgTest, AGuestsCacheCarriesTheGuestIdHandedToTheSlot) {
    pages::TabPageSlot log = pages::LearningPages().logPage();
    {
        CDBAccess db;
        db.OpenLogDb(UserFile("log.db"));
        db.InsertStudyLog(1001, ParseTime("2013-05-07 08:00:00"), 125, 0, 5);
    }
    log.writeCacheFile(UserFile("studylog_cache.xml"), UserFile("log.db"), "-1", "guest-3f2a");
    const std::string cache = testsupport::ReadFile(UserFile("studylog_cache.xml"));
    EXPECT_NE(cache.find("<user id=\"guest-3f2a\""), std::string::npos) << cache;
}

// ---- The service's side ----

TEST(ReviewEndpoints, TheLogPageListsAUsersRowsNewestFirstWithNames) {
    // The lengths sit on both sides of a minute: 59 must show as seconds only, 60 as 1分 without
    // seconds, and 600 as 10分.
    const std::string older =
        "<xml><user id=\"7\"></user><studylog starttime=\"2013-05-06 08:00:00\" studytimelen=\"59\" type=\"2\" "
        "wordcount=\"3\"></studylog><testlog starttime=\"2013-05-06 09:00:00\" testtimelen=\"600\" bookcode=\"pep3a\" "
        "unitcode=\"pep3a_unit_00001\" score=\"80\"></testlog></xml>";
    const std::string newer =
        "<xml><user id=\"7\"></user><studylog starttime=\"2013-05-07 08:00:00\" studytimelen=\"60\" type=\"4\" "
        "wordcount=\"1\"></studylog></xml>";
    const std::string someoneElse =
        "<xml><user id=\"8\"></user><studylog starttime=\"2013-05-07 10:00:00\" studytimelen=\"1\" type=\"0\" "
        "wordcount=\"1\"></studylog></xml>";
    service::StudyLogNames names;
    // Both lookups answer an empty text for a code they do not know; the names checked below can
    // only come from here, as the uploads hold codes.
    names.book = [](const std::string& code) { return code == "pep3a" ? "小学英语三年级上册" : ""; };
    names.unit = [](const std::string&, const std::string& unit) { return unit == "pep3a_unit_00001" ? "Unit 1" : ""; };
    // The uploads are handed over oldest first, with a text that is no XML and another user's log
    // between them. The page must therefore sort by time itself, pass over what it cannot parse
    // and keep only the rows of user 7.
    const std::string html = service::StudyLogPage({older, "not xml", someoneElse, newer}, "7", names);
    const std::size_t newest = html.find("2013-05-07 08:00:00");
    const std::size_t oldest = html.find("2013-05-06 08:00:00");
    ASSERT_NE(newest, std::string::npos);
    ASSERT_NE(oldest, std::string::npos);
    // find gives character offsets, so a smaller one means higher up on the page.
    EXPECT_LT(newest, oldest);
    EXPECT_EQ(html.find("2013-05-07 10:00:00"), std::string::npos);
    // The first text sums over both of the user's uploads: two study rows and one test row.
    for (const char* text : {"共学习 2 次，测试 1 次", "今日任务", "生词熟记", "59秒", "1分", "10分",
                             "小学英语三年级上册", "Unit 1", "80分"}) {
        EXPECT_NE(html.find(text), std::string::npos) << text;
    }
}

// An upload nested deeper than the XML reader can go, beside good ones: the
// page shows the good ones, and the service lives on.
TEST(ReviewEndpoints, AnUploadNestedTooDeepIsLeftOutOfTheLogPage) {
    const std::string good =
        "<xml><user id=\"7\"></user><studylog starttime=\"2013-05-07 08:00:00\" studytimelen=\"60\" type=\"4\" "
        "wordcount=\"1\"></studylog></xml>";
    const std::string deep = "<xml><user id=\"7\"></user>" + lexmora_test::Nested(200000) + "</xml>";
    const std::string html = service::StudyLogPage({deep, good}, "7", {});
    EXPECT_NE(html.find("共学习 1 次，测试 0 次"), std::string::npos);
}

TEST(ReviewEndpoints, AMemoFileNestedTooDeepIsRefusedWithItsName) {
    testsupport::TempDir folder;
    const fs::path file = folder.Path() / "memos.xml";
    std::ofstream(file, std::ios::binary)
        << "<memos><word code=\"w\">" + lexmora_test::Nested(200000) + "</word></memos>";
    service::WordMemoStore memos;
    try {
        memos.Load(file);
        ADD_FAILURE() << "a memo file nested 200,000 deep was loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("memos.xml"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("nested deeper"), std::string::npos) << error.what();
    }
    EXPECT_TRUE(memos.Of("w").empty());
}

TEST(ReviewEndpoints, MemoListsAndVotes) {
    service::WordMemoStore memos;
    // The memo's text holds quotes and an angle bracket, so the comparison below also checks that
    // the reply escapes them and the parser restores them.
    memos.Add("w1", {"m1", "7", "小红", "/avatars/1.png", "像\"哈喽\"<b>", 12, 1});
    const std::string reply = service::MemoListReply(memos.Of("w1"));
    const std::vector<tagWordMemo> parsed = pages::ParseWordMemos(reply);
    ASSERT_EQ(parsed.size(), 1u);
    // The parsed memo holds its numbers as text and in another order: the bad votes "1" come
    // before the good votes "12".
    EXPECT_EQ(parsed[0], (tagWordMemo{"7", "小红", "/avatars/1.png", "1", "12", "m1", "像\"哈喽\"<b>"}));
    EXPECT_TRUE(pages::ParseWordMemos(service::MemoListReply(memos.Of("none"))).empty());
    // A true vote raises good from 12 to 13 and a false one raises bad from 1 to 2; a vote for an
    // unknown memo id returns false.
    EXPECT_TRUE(memos.Vote("m1", true));
    EXPECT_TRUE(memos.Vote("m1", false));
    EXPECT_FALSE(memos.Vote("m2", true));
    EXPECT_EQ(memos.Find("m1")->good, 13);
    EXPECT_EQ(memos.Find("m1")->bad, 2);
}

TEST(ReviewEndpoints, TheSampleDataSetsMemosLoad) {
    service::WordMemoStore memos;
    memos.Load(service::SampleData::BuiltInFolder() / "memos.xml");
    const std::vector<service::WordMemoRecord> hello = memos.Of("pep3a_unit_00001_01");
    ASSERT_EQ(hello.size(), 2u);
    EXPECT_EQ(hello[0].nick, "小红");
    EXPECT_EQ(hello[0].phoneurl, "/avatars/1.png");
    EXPECT_GT(hello[0].good, 0);
    EXPECT_TRUE(fs::exists(service::SampleData::BuiltInFolder() / "files/media/avatars/1.png"));
}

}  // namespace
