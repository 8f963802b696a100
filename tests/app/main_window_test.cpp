// The main window headless: its parts, pages and panels, what a click on
// each part does, and what each message of the pages does.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/LexmoraDlg.h"
#include "app/ProgramRestart.h"
#include "app/UrlOpener.h"
#include "data/app/PathConfig.h"
#include "data/common/Settings.h"
#include "pages/WindowMessages.h"
#include "platform/Control.h"
#include "platform/FakePage.h"
#include "platform/Image.h"
#include "platform/InputMessages.h"
#include "platform/MessageBox.h"
#include "platform/PopupMenu.h"
#include "platform/UiLoop.h"
#include "tests/app/main_window_fixture.h"
#include "ui/FrameMessages.h"
#include "ui/SkinFolder.h"

namespace {

namespace mw = app::mainwindow;
using mw::Part;
using Tab = CLexmoraDlg::Tab;

constexpr Tab kTabs[] = {Tab::Book, Tab::UnfamiliarWords, Tab::TodayWords, Tab::Log};

PrivateInfo Pupil() {
    PrivateInfo info;
    info.user = "pupil";
    info.nickname = "小明";
    info.id = "1001";
    info.password = "lexmora";
    return info;
}

class MainWindowTest : public ::testing::Test {
protected:
    // The main window made modeless, with its posted set-up run.
    CLexmoraDlg& Open(PrivateInfo info = Pupil()) {
        main_ = std::make_unique<CLexmoraDlg>(MainWindowSession{std::move(info), "guest-7", nullptr});
        EXPECT_TRUE(main_->Create());
        main_->ShowWindow(true);  // as its modal run does
        loop->RunPending();
        return *main_;
    }

    CLexmoraDlg& Main() { return *main_; }

    // Which page shows, and which tabs are drawn pressed.
    std::vector<Tab> VisiblePages() {
        std::vector<Tab> shown;
        for (Tab tab : kTabs) {
            if (Main().GetPage(tab)->IsWindowVisible()) shown.push_back(tab);
        }
        return shown;
    }
    std::set<Part> PressedTabs() {
        std::set<Part> pressed;
        for (Part tab : {Part::Books, Part::UnWords, Part::TodayWords, Part::Log}) {
            if (Main().GetPart(tab).IsPressed()) pressed.insert(tab);
        }
        return pressed;
    }

    void Click(int index) {
        platform::PostMessage(Main().Handle(), WM_PNGBTN_DOWN, index, 0);
        loop->RunPending();
    }
    void Send(unsigned msg, platform::Param w = {}, platform::Param l = {}) {
        platform::SendMessage(Main().Handle(), msg, std::move(w), std::move(l));
        loop->RunPending();
    }

    platform::ScopedUiLoop loop;
    ui::ScopedSkinFolder skin{CPathConfig::GetInstance().GetSkinDir()};
    lexmora_test::TestPages pages;
    pages::ScopedMainWindowPages makers{pages.Makers()};
    app::ScopedUrlRecorder browser;
    platform::ScopedMessageBoxRecorder boxes;
    std::unique_ptr<CLexmoraDlg> main_;
};

TEST_F(MainWindowTest, OpensWithItsPartsPagesAndPanels) {
    CLexmoraDlg& main = Open();
    EXPECT_EQ(main.GetWindowText(), "Quorvel");
    EXPECT_EQ(platform::FindWindow("Quorvel"), main.Handle());
    EXPECT_EQ(main.GetWindowRect(), (platform::Rect{0, 0, 802, 502}));
    EXPECT_EQ(main.GetLayeredContent().Width(), 802);
    EXPECT_GT(main.GetLayeredContent().AlphaAt(400, 300), 0) << "bg1.png was not drawn";

    // Every part at its place, as large as its image, and shown.
    for (Part part : mw::kParts) {
        const CPngBtn& window = main.GetPart(part);
        const mw::PartLook look = mw::LookOf(part);
        EXPECT_TRUE(window.IsCreated()) << look.image;
        EXPECT_TRUE(window.IsWindowVisible()) << look.image;
        EXPECT_EQ(window.GetWindowRect(), mw::RectOf(part)) << look.image;
        EXPECT_FALSE(window.GetLayeredContent().IsEmpty()) << look.image;
        EXPECT_EQ(window.GetIndex(), look.index) << look.image;
    }
    EXPECT_EQ(main.UserText(), "用户:小明       >联机");
    EXPECT_EQ(main.GetPart(Part::Logo).GetCursor(), platform::Cursor::Default);

    // The textbook page shows; the other pages wait hidden at the same place.
    EXPECT_EQ(VisiblePages(), std::vector<Tab>{Tab::Book});
    for (Tab tab : kTabs) EXPECT_EQ(main.GetPage(tab)->GetWindowRect(), mw::kPageRect);
    EXPECT_EQ(pages.book->books, std::vector<std::string>{""});  // no session: no textbook
    EXPECT_EQ(pages.book->GetMainWnd(), main.Handle());
    EXPECT_EQ(pages.unfamiliarWords->Page().CurrentUrl(), CDHtmlDialog::LocalPageUrl("MyUnfamiliarWords.html"));
    EXPECT_EQ(pages.todayWords->Page().CurrentUrl(), CDHtmlDialog::LocalPageUrl("TodayUnfamiliarWords.html"));

    EXPECT_TRUE(main.GetHelpPanel().IsWindowVisible());
    EXPECT_EQ(main.GetHelpPanel().GetWindowRect(), mw::kHelpPanelRect);
    EXPECT_EQ(main.GetHelpPanel().GetCurrentUrl(), CDHtmlDialog::LocalPageUrl("RightPage.htm"));
    ASSERT_NE(pages.planView, nullptr);
    EXPECT_TRUE(pages.planView->IsWindowVisible());
    EXPECT_EQ(pages.planView->GetWindowRect(), mw::kPlanViewRect);
    EXPECT_EQ(pages.planView->GetMainWnd(), main.Handle());
    EXPECT_EQ(pages.planView->calls, std::vector<std::string>{"move 202x198"});
}

TEST_F(MainWindowTest, TheUserLineSaysHowTheUserSignedIn) {
    PrivateInfo offline = Pupil();
    offline.offline = 1;
    offline.nickname = "abcdefghijkl";
    EXPECT_EQ(Open(offline).UserText(), "用户:abcdefghijkl>本地");
}

// What a click on each part does.
TEST_F(MainWindowTest, PartClicks) {
    const std::string site = Settings::ProductSiteUrl();
    struct Case {
        const char* what;
        int index;
        std::vector<Tab> shown;
        std::set<Part> pressed;
        std::vector<std::string> urls = {};
        int unfamiliarRefreshes = 0;
        int todayRefreshes = 0;
    };
    const Case cases[] = {
        {"textbook tab", mw::kBooksIndex, {Tab::Book}, {Part::Books}, {}},
        {"unfamiliar-word tab", mw::kUnWordsIndex, {Tab::UnfamiliarWords}, {Part::UnWords}, {}, 1, 0},
        {"today tab", mw::kTodayWordsIndex, {Tab::TodayWords}, {Part::TodayWords}, {}, 0, 1},
        {"study-log tab", mw::kLogIndex, {Tab::Log}, {Part::Log}, {}},
        {"logo", mw::kLogoIndex, {Tab::Book}, {}, {site}},
        {"status line", mw::kStatusIndex, {Tab::Book}, {}, {site}},
        {"help", mw::kHelpIndex, {Tab::Book}, {}, {site + "/help/"}},
        {"user line: nothing", mw::kUserIndex, {Tab::Book}, {}, {}},
        {"version line: nothing", mw::kVersionIndex, {Tab::Book}, {}, {}},
        {"no such part", 99, {Tab::Book}, {}, {}},
    };
    for (const Case& c : cases) {
        Open();
        browser.Clear();
        Click(c.index);
        EXPECT_EQ(VisiblePages(), c.shown) << c.what;
        EXPECT_EQ(PressedTabs(), c.pressed) << c.what;
        EXPECT_EQ(browser.Urls(), c.urls) << c.what;
        EXPECT_EQ(pages.unfamiliarWords->refreshes, c.unfamiliarRefreshes) << c.what;
        EXPECT_EQ(pages.todayWords->refreshes, c.todayRefreshes) << c.what;
        EXPECT_FALSE(Main().IsClosing()) << c.what;
        EXPECT_FALSE(Main().GetPart(Part::Help).IsPressed()) << c.what;
    }
}

// "帮助", the logo and the status line on a machine where no browser can be
// started: the pupil is told, and the window goes on as before.
TEST_F(MainWindowTest, WithoutABrowserThePartsSaySo) {
    Open();
    browser.SetNoBrowser(true);
    for (const int index : {mw::kHelpIndex, mw::kLogoIndex, mw::kStatusIndex}) {
        boxes->Clear();
        Click(index);
        ASSERT_EQ(boxes->Requests().size(), 1u) << index;
        EXPECT_EQ(boxes->Requests()[0].text, app::kNoBrowser) << index;
        EXPECT_FALSE(Main().IsClosing()) << index;
        EXPECT_FALSE(Main().GetPart(Part::Help).IsPressed()) << index;
    }
}

TEST_F(MainWindowTest, MinimiseAndClose) {
    Open();
    Click(mw::kMinIndex);
    EXPECT_TRUE(Main().IsIconic());
    EXPECT_FALSE(Main().GetPart(Part::Min).IsPressed());
    Click(mw::kQuitIndex);
    EXPECT_TRUE(Main().IsClosing());
    EXPECT_FALSE(Main().IsWindowVisible());
    for (Part part : mw::kParts) EXPECT_FALSE(Main().GetPart(part).IsWindowVisible());
    EXPECT_FALSE(Main().GetHelpPanel().IsWindowVisible());
    EXPECT_FALSE(pages.planView->IsWindowVisible());
}

// Tab pages keep right-clicks, Esc and Enter to themselves; the main window
// does not end on either key.
TEST_F(MainWindowTest, PagesSwallowEscEnterAndTheRightButton) {
    Open();
    for (Tab tab : {Tab::UnfamiliarWords, Tab::TodayWords}) {
        platform::FakePage& page = dynamic_cast<lexmora_test::TestTabPage*>(Main().GetPage(tab))->Page();
        page.FinishLoad();
        EXPECT_TRUE(page.PressKey(platform::VK_ESCAPE));
        EXPECT_TRUE(page.PressKey(platform::VK_RETURN));
        EXPECT_TRUE(page.PressRightButton());
        EXPECT_FALSE(page.PressKey('A'));
    }
    Send(platform::WM_KEYDOWN, platform::VK_ESCAPE);
    Send(platform::WM_KEYDOWN, platform::VK_RETURN);
    EXPECT_TRUE(Main().IsWindowVisible());
    EXPECT_FALSE(Main().IsClosing());
}

// What each page message does, after the pupil chose today's tab.
TEST_F(MainWindowTest, PageMessages) {
    struct Case {
        const char* what;
        unsigned msg;
        platform::Param w;
        platform::Param l;
        std::vector<Tab> shown;
        std::set<Part> pressed;
        std::vector<std::string> planView = {};
        std::vector<std::string> books = {};
        std::vector<std::string> boxes = {};
    };
    const Case cases[] = {
        {"show the textbook page, the tabs stay", WM_SHOWBOOKPAGE, {}, {}, {Tab::Book}, {Part::TodayWords}},
        {"go to the textbook page", WM_GOTOBOOKPAGE, {}, {}, {Tab::Book}, {Part::Books}},
        {"go to today's page", WM_GOTOTODAYPAGE, {}, {}, {Tab::TodayWords}, {Part::TodayWords}},
        {"a word's result",
         WM_WORD_RESULT,
         "pep3a_unit_00001_02",
         3,
         {Tab::TodayWords},
         {Part::TodayWords},
         {"item pep3a_unit_00001_02 3"}},
        {"a word's result without a code text", WM_WORD_RESULT, 12345, 2, {Tab::TodayWords}, {Part::TodayWords}},
        {"a unit's plan",
         WM_SHOWUNITPLAN,
         "pep3a_unit_00002",
         {},
         {Tab::TodayWords},
         {Part::TodayWords},
         {"unit 'pep3a_unit_00002'"}},
        {"redraw the plan", WM_REDRAWPLAN, {}, {}, {Tab::TodayWords}, {Part::TodayWords}, {"redraw"}},
        {"a textbook downloaded", WM_BOOKDOWNLOADED, "pep4b", {}, {Tab::TodayWords}, {Part::TodayWords}, {}, {"pep4b"}},
        {"a download without a code",
         WM_BOOKDOWNLOADED,
         "",
         {},
         {Tab::TodayWords},
         {Part::TodayWords},
         {},
         {},
         {"下载教材编码为空!"}},
        {"a download whose code is no text",
         WM_BOOKDOWNLOADED,
         7,
         {},
         {Tab::TodayWords},
         {Part::TodayWords},
         {},
         {},
         {"下载教材编码为空!"}},
        {"a plan for a user without a textbook",
         WM_CREATEPLAN,
         "创建计划",
         {},
         {Tab::TodayWords},
         {Part::TodayWords},
         {},
         {},
         {"没有教材，无法创建学习计划，请下载教材"}},
    };
    for (const Case& c : cases) {
        Open();
        Click(mw::kTodayWordsIndex);
        pages.planView->calls.clear();
        pages.book->books.clear();
        boxes->Clear();
        Send(c.msg, c.w, c.l);
        EXPECT_EQ(VisiblePages(), c.shown) << c.what;
        EXPECT_EQ(PressedTabs(), c.pressed) << c.what;
        EXPECT_EQ(pages.planView->calls, c.planView) << c.what;
        EXPECT_EQ(pages.book->books, c.books) << c.what;
        std::vector<std::string> texts;
        for (const auto& box : boxes->Requests()) texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes) << c.what;
        EXPECT_EQ(pages.planEditorRuns, 0) << c.what;
    }
}

// A guest gets the registration message even without a textbook.
TEST_F(MainWindowTest, AGuestMakesNoPlan) {
    PrivateInfo guest;
    guest.user = "guest";
    guest.id = "-1";
    guest.nickname = "游客";
    Open(guest);
    Send(WM_CREATEPLAN, "创建计划");
    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, "请注册Tulvex网账号，创建学习计划");
    EXPECT_EQ(boxes->Requests()[0].caption, "提示");
    EXPECT_EQ(pages.planEditorRuns, 0);
}

// The textbook choice opens over the main window; a close asked for while
// it runs is refused, and works once it has ended.
TEST_F(MainWindowTest, TheTextbookChoiceRunsOverTheWindow) {
    Open();
    bool closedInside = true;
    pages.book->onSelect = [&] {
        EXPECT_TRUE(Main().IsModalOpen());
        Send(platform::WM_CLOSE);
        Click(mw::kQuitIndex);
        closedInside = Main().IsClosing();
    };
    Send(WM_OPEN_BOOK_SELECT);
    ASSERT_EQ(pages.book->selections.size(), 1u);
    EXPECT_EQ(pages.book->selections[0], Main().GetWindowRect());
    EXPECT_FALSE(closedInside);
    EXPECT_FALSE(Main().IsModalOpen());
    Click(mw::kQuitIndex);
    EXPECT_TRUE(Main().IsClosing());
}

// A study, test or feedback window makes the tabs, title-bar buttons, logo,
// help button and pages inactive; the lines, the help panel and the plan
// view stay as they are. Meanwhile the window does not close.
TEST_F(MainWindowTest, StudyWindowsMakeThePartsInactive) {
    Open();
    Send(WM_DISABLE_MAIN_CONTROLS);
    const std::vector<platform::MessageWindow*> controllable = Main().ControllableWindows();
    EXPECT_EQ(controllable.size(), 13u);
    for (platform::MessageWindow* window : controllable) EXPECT_FALSE(window->IsWindowEnabled());
    for (Part part : {Part::User, Part::Status, Part::Version}) EXPECT_TRUE(Main().GetPart(part).IsWindowEnabled());
    EXPECT_TRUE(Main().GetHelpPanel().IsWindowEnabled());
    EXPECT_TRUE(pages.planView->IsWindowEnabled());

    Send(platform::WM_CLOSE);
    EXPECT_FALSE(Main().IsClosing());
    Send(WM_SWITCHUSER);
    EXPECT_FALSE(Main().IsClosing());
    EXPECT_FALSE(Main().IsRestartChosen());

    Send(WM_ENABLE_MAIN_CONTROLS);
    for (platform::MessageWindow* window : controllable) EXPECT_TRUE(window->IsWindowEnabled());
    Send(platform::WM_CLOSE);
    EXPECT_TRUE(Main().IsClosing());
}

// Today's page says, as it sets itself up, where the pupil starts.
TEST_F(MainWindowTest, TodaysPageChoosesTheFirstPage) {
    pages.todayOnInit = [](lexmora_test::TestTabPage& page) {
        platform::SendMessage(page.GetMainWnd(), WM_GOTOTODAYPAGE);
    };
    Open();
    EXPECT_EQ(VisiblePages(), std::vector<Tab>{Tab::TodayWords});
    EXPECT_EQ(PressedTabs(), std::set<Part>{Part::TodayWords});
}

TEST_F(MainWindowTest, TheMenuCommands) {
    struct Case {
        const char* what;
        unsigned id;
        bool closing;
        bool restart;
    };
    const Case cases[] = {
        {"exit", CLexmoraDlg::kMenuExit, true, false},
        {"switch user", CLexmoraDlg::kMenuSwitchUser, true, true},
        {"no such command", 4711, false, false},
    };
    for (const Case& c : cases) {
        Open();
        Click(mw::kBooksIndex);
        Send(platform::WM_COMMAND, c.id);
        EXPECT_EQ(Main().IsClosing(), c.closing) << c.what;
        EXPECT_EQ(Main().IsRestartChosen(), c.restart) << c.what;
        if (c.id == CLexmoraDlg::kMenuExit) {
            EXPECT_TRUE(PressedTabs().empty()) << c.what;
        }
    }
    app::CancelRestartRequest();
}

// The menu part opens the menu under itself; a chosen item comes back as
// its command.
TEST_F(MainWindowTest, TheMenuPartOpensTheMenu) {
    platform::ScopedPopupMenuRecorder menus;
    Open();
    Main().MoveWindow(30, 40, 802, 502);
    menus->QueueChoice(std::nullopt);
    Click(mw::kMenuIndex);
    ASSERT_EQ(menus->Requests().size(), 1u);
    const platform::PopupMenuRequest& request = menus->Requests()[0];
    EXPECT_EQ(request.items, (platform::PopupMenu{
                                 platform::MenuItem::Command(32792, "我的主页"),
                                 platform::MenuItem::Command(32791, "我的班级"),
                                 platform::MenuItem::Separator(),
                                 platform::MenuItem::Command(32794, "切换用户"),
                                 platform::MenuItem::Command(1006, "退出"),
                             }));
    EXPECT_EQ(request.flags, platform::TPM_CENTERALIGN | platform::TPM_RIGHTBUTTON);
    EXPECT_EQ(request.at, (platform::Point{30 + 802 - 100, 40 + 19}));
    EXPECT_EQ(request.owner, Main().Handle());
    EXPECT_FALSE(Main().GetPart(Part::Menu).IsPressed());
    EXPECT_FALSE(Main().IsClosing());

    menus->QueueChoice(CLexmoraDlg::kMenuExit);
    Click(mw::kMenuIndex);
    EXPECT_TRUE(Main().IsClosing());
}

}  // namespace
