// The feedback window and the help panel that opens it.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "app/FeedbackReport.h"
#include "app/QuestionDlg.h"
#include "app/RightDlg.h"
#include "app/UrlOpener.h"
#include "pages/WindowMessages.h"
#include "platform/FakePage.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "tests/app/actor_fixture.h"
#include "tests/data/service_fixture.h"
#include "tests/ui/skin_fixture.h"

namespace {

using platform::FakePage;

// A missing child and a child without text both give "", so an expected "" does not prove that the
// element is there.
std::string ChildText(const TiXmlElement& root, const char* name) {
    const TiXmlElement* child = root.FirstChildElement(name);
    return child && child->GetText() ? child->GetText() : "";
}

// Markup in the pupil's text stays text: the report reads back as written.
TEST(FeedbackReportTest, ValuesAreEscaped) {
    const std::string description = "单词 <b>不会</b> & \"读\" 'x'";
    const std::string body = app::FeedbackReportBody("-1", "其他", "a@b.c <me>", description);
    // rfind with position 0 can match only at the very start, so this pins the declaration and the
    // first elements in their order.
    EXPECT_EQ(body.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?><xml><id>-1</id><type>", 0), 0u);
    TiXmlDocument document;
    document.Parse(body.c_str(), nullptr, TIXML_ENCODING_UTF8);
    // Has to stop the test on a parse error, since the next line dereferences the root element.
    ASSERT_FALSE(document.Error()) << body;
    const TiXmlElement& root = *document.RootElement();
    EXPECT_EQ(ChildText(root, "id"), "-1");
    EXPECT_EQ(ChildText(root, "type"), "其他");
    EXPECT_EQ(ChildText(root, "contact"), "a@b.c <me>");
    EXPECT_EQ(ChildText(root, "description"), description);
    // No element follows description, so nothing in the pupil's text broke out into a sibling of
    // its own.
    EXPECT_EQ(root.FirstChildElement("description")->NextSiblingElement(), nullptr);
}

// Runs the feedback window against the local service with a fake page, recorded message boxes and
// a log that counts what the main window is sent. Members are built in the order below and
// destroyed in reverse, so loop is there before the windows declared after it and outlives them.
class FeedbackTest : public lexmora_test::ServiceTest {
protected:
    // The cast is to a reference, so a page of another type throws std::bad_cast instead of giving
    // a null to go on with.
    FakePage& PageOf(CDHtmlDialog& window) { return dynamic_cast<FakePage&>(*window.GetPage()); }

    // Runs the feedback window; act plays the pupil once the window has
    // set itself up (its posts went out) and its page has loaded.
    void RunFeedback(CQuestionDlg& question, std::function<void(CQuestionDlg&)> act) {
        // Queued before DoModal, so the outer step runs in the modal loop. It queues the inner
        // step behind the posts already waiting, which is why act finds a window that has set
        // itself up.
        actor.Later([&, act] {
            actor.Later([&, act] {
                PageOf(question).FinishLoad();
                act(question);
            });
        });
        // Returns only when the window has closed, so act has to bring that about. RunPending then
        // delivers what is still queued, and the tests count messages after that.
        question.DoModal();
        loop->RunPending();
    }

    // Holds only what the service took: a try answered with a fault adds nothing, as the failure
    // test below relies on.
    std::vector<std::string> Reports() { return service_->Uploads().Bodies(app::kFeedbackPath); }

    platform::ScopedUiLoop loop;
    lexmora_test::TempSkin skin;
    platform::ScopedMessageBoxRecorder boxes;
    lexmora_test::MessageLog mainWindow{"Quorvel"};
    lexmora_test::Actor actor;
};

// Every way out makes the main window's parts active again, once; the
// window made them inactive as it opened.
TEST_F(FeedbackTest, EveryWayOutEnablesTheMainWindowAgain) {
    // leave takes one way out of the open window; reports is how many uploads must exist
    // afterwards, 1 for the sent report and 0 for the ways that give up.
    struct Way {
        const char* what;
        std::function<void(CQuestionDlg&, FakePage&)> leave;
        int reports;
    };
    const Way ways[] = {
        {"close element", [](CQuestionDlg&, FakePage& page) { page.ClickElement("CLOSE"); }, 0},
        {"cancel element", [](CQuestionDlg&, FakePage& page) { page.ClickElement("CANCEL"); }, 0},
        {"window manager's close",
         [](CQuestionDlg& q, FakePage&) { platform::SendMessage(q.Handle(), platform::WM_CLOSE); }, 0},
        {"report sent",
         [](CQuestionDlg&, FakePage& page) {
             page.CallExternal("ClickReterBtn", {"建议", "me@example.com", "多一些单词"});
         },
         1},
    };
    for (const Way& way : ways) {
        // The log and the service live through all passes. Without clearing, the second pass would
        // count the first pass's disable message too and find 2 instead of 1.
        mainWindow.entries.clear();
        service_->Uploads().Clear();
        CQuestionDlg question;
        question.SetUserId("1234");
        RunFeedback(question, [&](CQuestionDlg& q) {
            // Checked while the window is still up: no enable message has come yet, so the one
            // counted after the run can come only from the way out.
            EXPECT_EQ(mainWindow.Count(WM_DISABLE_MAIN_CONTROLS), 1) << way.what;
            EXPECT_EQ(mainWindow.Count(WM_ENABLE_MAIN_CONTROLS), 0) << way.what;
            way.leave(q, PageOf(q));
        });
        EXPECT_FALSE(question.IsCreated()) << way.what;
        EXPECT_EQ(mainWindow.Count(WM_ENABLE_MAIN_CONTROLS), 1) << way.what;
        EXPECT_EQ(static_cast<int>(Reports().size()), way.reports) << way.what;
    }
}

TEST_F(FeedbackTest, TheWindowShowsItsPageAtItsSize) {
    CQuestionDlg question;
    // The checks need a living window and so run inside act, which must end the dialog itself
    // because nothing else here closes it.
    RunFeedback(question, [&](CQuestionDlg& q) {
        EXPECT_EQ(q.GetWindowText(), "QuestionDlg");
        EXPECT_EQ(q.GetWindowRect().width, CQuestionDlg::kWidth);
        EXPECT_EQ(q.GetWindowRect().height, CQuestionDlg::kHeight);
        EXPECT_EQ(PageOf(q).CurrentUrl(), CDHtmlDialog::LocalPageUrl("QuestionPage.htm"));
        EXPECT_TRUE(PageOf(q).Flags().noScrollBars);
        q.EndDialog(platform::IDOK);
    });
}

TEST_F(FeedbackTest, TheReportCarriesTheUserAndTheAnswers) {
    CQuestionDlg question;
    // Covers the id "-1" and an empty contact: neither holds the report back, and both go out as
    // they are.
    question.SetUserId("-1");
    RunFeedback(question, [](CQuestionDlg& q) {
        // This lambda captures nothing, so it cannot call PageOf, a member of the fixture, and
        // casts the page itself.
        dynamic_cast<FakePage&>(*q.GetPage())
            .CallExternal("ClickReterBtn", {"教材问题", "", "第3单元 <没有> 声音 & 图片"});
    });
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], app::FeedbackReportBody("-1", "教材问题", "", "第3单元 <没有> 声音 & 图片"));
    // The CQuestionDlg object outlives its window, so the description can still be read after the
    // run.
    EXPECT_EQ(question.Description(), "第3单元 <没有> 声音 & 图片");
    ASSERT_EQ(boxes->Requests().size(), 1u) << "the pupil is thanked";
    EXPECT_EQ(boxes->Requests()[0].text, CQuestionDlg::kSent);
    EXPECT_EQ(boxes->Requests()[0].caption, "意见反馈");
}

// Without a description the pupil is asked for one and the window stays,
// its parts still inactive; a description given then sends the report.
TEST_F(FeedbackTest, ADescriptionIsNeeded) {
    CQuestionDlg question;
    RunFeedback(question, [&](CQuestionDlg& q) {
        FakePage& page = PageOf(q);
        page.CallExternal("ClickReterBtn", {"使用问题", "me", ""});
        // Blanks and line breaks alone count as no description, so this call is answered like the
        // empty one before it.
        page.CallExternal("ClickReterBtn", {"使用问题", "me", "  \n "});
        EXPECT_TRUE(q.IsCreated());
        EXPECT_EQ(mainWindow.Count(WM_ENABLE_MAIN_CONTROLS), 0);
        // Counted before the third call, because a report that is sent brings a box of its own.
        ASSERT_EQ(boxes->Requests().size(), 2u);
        EXPECT_EQ(boxes->Requests()[0].text, "请填写问题描述！");
        page.CallExternal("ClickReterBtn", {"使用问题", "me", "听不到声音"});
    });
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(mainWindow.Count(WM_ENABLE_MAIN_CONTROLS), 1);
}

// A report the site does not take, or that cannot reach it, is said to
// have failed; the window stays with the pupil's text on its page, its
// parts still inactive, and a second try once the site answers sends it.
TEST_F(FeedbackTest, AFailedReportSaysSoAndKeepsTheWindowWithTheText) {
    // One server error with an empty body and one refusal with a page as its body: an answer that
    // carries text must not pass for success.
    const service::Fault failures[] = {service::Fault::Answer(500, ""), service::Fault::Answer(403, "<html>no</html>")};
    for (const service::Fault& failure : failures) {
        boxes->Clear();
        mainWindow.entries.clear();
        service_->Uploads().Clear();
        service_->SetFault(app::kFeedbackPath, failure);
        CQuestionDlg question;
        RunFeedback(question, [&](CQuestionDlg& q) {
            FakePage& page = PageOf(q);
            // The text is set on the page as well as passed to the call: the argument is what gets
            // sent, the element is what must still stand there after the failure.
            page.SetElement("description", "第2单元没有声音");
            page.CallExternal("ClickReterBtn", {"其他", "me", "第2单元没有声音"});
            EXPECT_TRUE(q.IsCreated());
            ASSERT_EQ(boxes->Requests().size(), 1u);
            EXPECT_EQ(boxes->Requests()[0].text, CQuestionDlg::kNotSent);
            EXPECT_EQ(boxes->Requests()[0].caption, "意见反馈");
            // The one navigation is the first load. Loading the page again to show the failure
            // would make it 2.
            EXPECT_EQ(page.Navigations().size(), 1u) << "the page is not loaded afresh";
            EXPECT_EQ(page.ElementValue("description"), "第2单元没有声音");
            EXPECT_EQ(mainWindow.Count(WM_ENABLE_MAIN_CONTROLS), 0);

            // Cleared while the same window is still up, so the second try shows that a failure
            // leaves it able to send.
            service_->ClearFault(app::kFeedbackPath);
            page.CallExternal("ClickReterBtn", {"其他", "me", "第2单元没有声音"});
        });
        EXPECT_FALSE(question.IsCreated());
        // Request 0 is the failure and request 1 the thanks; the single report below is the second
        // try's.
        ASSERT_EQ(boxes->Requests().size(), 2u);
        EXPECT_EQ(boxes->Requests()[1].text, CQuestionDlg::kSent);
        EXPECT_EQ(Reports().size(), 1u);
        EXPECT_EQ(mainWindow.Count(WM_ENABLE_MAIN_CONTROLS), 1);
    }
}

// With the site out of reach the report fails the same way.
TEST_F(FeedbackTest, AReportWithoutTheSiteSaysSo) {
    // Stands before the window, so the unreachable address holds for the whole run.
    ScopedSetting deadSite(Setting::ProductSiteUrl,
                           "http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()));
    CQuestionDlg question;
    RunFeedback(question, [&](CQuestionDlg& q) {
        PageOf(q).CallExternal("ClickReterBtn", {"其他", "", "x"});
        EXPECT_TRUE(q.IsCreated());
        // A failed report leaves the window open, so the test closes it here to let DoModal
        // return.
        q.EndDialog(platform::IDCANCEL);
    });
    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, CQuestionDlg::kNotSent);
}

TEST_F(FeedbackTest, HelpPanelOpensItsPagesInTheBrowser) {
    app::ScopedUrlRecorder browser;
    CRightDlg panel;
    ASSERT_TRUE(panel.Create());
    panel.NavigatePage(CRightDlg::kPage);
    FakePage& page = PageOf(panel);
    page.FinishLoad();
    EXPECT_EQ(page.CurrentUrl(), CDHtmlDialog::LocalPageUrl("RightPage.htm"));
    const std::string site = service_->BaseUrl();
    // Kept percent-encoded, since the address the browser gets is compared character by character.
    const std::string faq = site + "/help/index.php/FAQ/%e5%b8%b8%e8%a7%81%e9%97%ae%e9%a2%98";
    // Pairs each element's id with the full address it must open. The first four share one page
    // and differ only in the part after "#".
    const std::pair<const char*, std::string> links[] = {
        {"QUESTION1", faq + "#toc1"},
        {"QUESTION2", faq + "#toc4"},
        {"QUESTION3", faq + "#toc5"},
        {"QUESTION4", faq + "#toc6"},
        {"PRODUCTBLOG", site + "/blog/"},
        {"SINABLOG", Settings::MicroblogUrl()},
        {"QQBLOG", Settings::SecondMicroblogUrl()},
    };
    for (const auto& [id, url] : links) {
        // Emptied before each click, so equality with a one-item list shows that this click opened
        // its address once and nothing else.
        browser.Clear();
        EXPECT_TRUE(page.ClickElement(id)) << id;
        EXPECT_EQ(browser.Urls(), std::vector<std::string>{url}) << id;
    }
    // No box has appeared while the links opened, so a box in the next loop comes from the missing
    // browser.
    EXPECT_TRUE(boxes->Requests().empty());

    // Without a browser to start, each link says so.
    browser.SetNoBrowser(true);
    for (const auto& [id, url] : links) {
        boxes->Clear();
        EXPECT_TRUE(page.ClickElement(id)) << id;
        ASSERT_EQ(boxes->Requests().size(), 1u) << id;
        EXPECT_EQ(boxes->Requests()[0].text, app::kNoBrowser) << id;
    }
}

// "QUESTION" runs the feedback window over the panel; a second click while
// it is up opens no second one.
TEST_F(FeedbackTest, HelpPanelRunsOneFeedbackWindow) {
    CRightDlg panel;
    panel.SetUserId("1234");
    ASSERT_TRUE(panel.Create());
    panel.NavigatePage(CRightDlg::kPage);
    PageOf(panel).FinishLoad();
    // Shows that the step below really ran. Without it, the checks inside could be skipped and go
    // unnoticed.
    bool ran = false;
    // Queued before the click, because ClickElement("QUESTION") returns only after the feedback
    // window has closed; the step runs in that window's modal loop.
    actor.Later([&] {
        ran = true;
        EXPECT_TRUE(panel.IsFeedbackOpen());
        // The test did not make this window itself, so it looks it up by its title, the one
        // checked in TheWindowShowsItsPageAtItsSize.
        const platform::HWND question = platform::FindWindow("QuestionDlg");
        ASSERT_NE(question, 0u);
        PageOf(panel).ClickElement("QUESTION");  // nothing more
        auto* window = dynamic_cast<CQuestionDlg*>(platform::WindowFromHandle(question));
        ASSERT_NE(window, nullptr);
        // RunFeedback is not used here, so the step finishes the page load itself before it calls
        // the page.
        PageOf(*window).FinishLoad();
        PageOf(*window).CallExternal("ClickReterBtn", {"建议", "", "好用"});
    });
    PageOf(panel).ClickElement("QUESTION");
    EXPECT_TRUE(ran);
    EXPECT_FALSE(panel.IsFeedbackOpen());
    ASSERT_EQ(Reports().size(), 1u);
    // The id was given to the panel alone, so finding it in the report shows that the panel hands
    // it on to the feedback window.
    EXPECT_NE(Reports()[0].find("<id>1234</id>"), std::string::npos);
}

}  // namespace
