// The review pages in WebKit on a real display, inside a frame drawn from
// the main window's background, against the local service, used as a pupil
// would with real clicks: today's words after a study session with its study
// and tests, the unfamiliar-word book with memos from the service, a vote
// and a deletion, and the study-log page with the service's log. The
// screenshots are left under artifacts/review/.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/app/PathConfig.h"
#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"
#include "data/wordbook/TodayWords.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "pages/LogDlg.h"
#include "pages/ReviewWindows.h"
#include "pages/StudyDlg.h"
#include "pages/TodayWordsDlg.h"
#include "pages/UnfamiliarWordsDlg.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/gtk/DisplayProbe.h"
#include "service/ReviewEndpoints.h"
#include "service/SampleData.h"
#include "service/UploadEndpoints.h"
#include "service/WordBookEndpoints.h"
#include "tests/common/Files.h"
#include "tests/common/LoopScript.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/data/service_fixture.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using lexmora_test::ClickAt;
using lexmora_test::WaitFor;

// The main window's size and its page rectangle.
constexpr platform::Rect kFrame{40, 40, 802, 502};
// This rectangle is relative to the frame, while kFrame is in screen coordinates, so a page point
// needs both offsets. The page's top left corner is at 40 + 6 = 46 and 40 + 85 = 125 on the
// screen.
constexpr platform::Rect kPage{6, 85, 584, 388};

// Stands in for the main window as the pages' parent. It notes the number of each message that
// reaches OnMessage, so a test can see what a page told it.
class MainFrame : public CCommonDlg {
public:
    MainFrame() : CCommonDlg(0, "Quorvel") {}
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("bg1.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        return true;
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        // Noted before the base class handles it, so a message sent during that handling comes
        // later in the list.
        messages.push_back(msg);
        return CCommonDlg::OnMessage(msg, w, l);
    }
    std::vector<unsigned> messages;
};

// Merges four folders of the real skin into the temporary one, replacing files of the same name. A
// missing source folder throws, because this form of fs::copy takes no error code.
void CopySkinInto(const lexmora_test::TempSkin& skin) {
    const fs::path real = CPathConfig::GetInstance().GetSkinDir();
    for (const char* folder : {"css", "js", "img", "html"}) {
        fs::copy(real / folder, fs::path(skin.Folder()) / folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
}

// The text of a script expression evaluated in the page (a test's probe).
std::string Eval(CDHtmlDialog& page, const std::string& expression) {
    // Runs the expression through the page's own eval. Results come back as text, so callers
    // compare with "3" or "true", and a failed call gives "<failed>", which fails the comparison
    // instead of throwing.
    return page.CallScriptArgs("eval", {expression}).value_or("<failed>");
}

// Sets up a signed-in pupil with a home folder of their own, a local service with sample data, and
// a frame on the display. The tests open pages inside that frame and act on them by screen
// position.
class ReviewPagesOnScreen : public ::testing::Test {
protected:
    static constexpr const char* kUserId = "1001";

    // env_ takes its value from home_, which works because home_ is declared first. The members
    // declared after env_ are built with LEXMORA_HOME already pointing at the temporary folder.
    ReviewPagesOnScreen() : env_("LEXMORA_HOME", home_.Path().string() + "/") {}

    void SetUp() override {
        ASSERT_TRUE(service_.Started());
        // The returned endpoints are kept because the tests reach into them: they add memos, read
        // vote counts and look at the deletion requests that arrived.
        reviewService_ = service::RegisterReviewEndpoints(
            service_.Service(), std::make_shared<const service::SampleData>(service::SampleData::BuiltInFolder()));
        service::RegisterWordBookEndpoints(service_.Service());
        for (const std::string& path : service::kUploadPaths) {
            // The unfamiliar-word upload path is left out of this loop, so it gets no plain
            // storing handler here.
            if (path != service::kUnfamiliarWordsUploadPath) {
                service_->Route(path, service::StoringHandler(service_->Uploads()));
            }
        }
        // The avatars go under media/avatars because MediaUrl is set to the service's /media
        // folder just below.
        for (const char* avatar : {"1.png", "2.png", "3.png"}) {
            service_.PutFile(
                std::string("media/avatars/") + avatar,
                testsupport::ReadFile(service::SampleData::BuiltInFolder() / "files/media/avatars" / avatar));
        }
        // Held by pointer because the value needs the address of the started service, which is not
        // known when the fixture's members are built.
        media_ = std::make_unique<ScopedSetting>(Setting::MediaUrl, service_->FileUrl() + "/media");
        // Checked before the copy, so that a skin without the page stops the set-up with a plain
        // assertion.
        ASSERT_TRUE(
            fs::is_regular_file(fs::path(CPathConfig::GetInstance().GetSkinDir()) / "html/MyUnfamiliarWords.html"));
        CopySkinInto(skin_);
        PrivateInfo info;
        info.user = "pupil";
        info.id = kUserId;
        info.nickname = "小明";
        CUser::GetInstance()->SetSignedInUser(info);
        // The folder bears the signed-in user's name, "pupil". UserFile builds its paths from the
        // same name, so the two must change together.
        fs::create_directories(home_.Path() / "User" / "pupil");
        ASSERT_TRUE(frame_.Create());
        frame_.ShowWindow(true);
        // The tests click at screen coordinates, so the frame has to be on the display before they
        // start.
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame_, 5s));
    }

    // The user object is shared by the whole process, so it is dropped after each test. TearDown
    // runs before the fixture's members are destroyed, so the temporary home folder still exists
    // at this point.
    void TearDown() override { CUser::DestroyInstance(); }

    std::string UserFile(const std::string& name) const { return (home_.Path() / "User" / "pupil" / name).string(); }

    // A study session that forgot these words, a day ago: they went into the
    // unfamiliar-word book as the study window stores them.
    void StudiedYesterday(const std::vector<std::pair<std::string, std::string>>& words) {
        // A day and two minutes back, 86520 seconds, so that a full day has passed with some
        // margin.
        const std::time_t yesterday = std::time(nullptr) - 86400 - 120;
        // The fake clock lasts until this function returns; after that the tests run on the real
        // time again. That gap is what makes the words due.
        platform::ScopedClock then(std::make_shared<platform::FakeClock>(yesterday));
        CMemoryWords& store = CUser::GetInstance()->MemoryWords();
        store.OpenDb("User");
        for (const auto& [code, spell] : words) {
            tagWord word;
            word.code = code;
            word.spell = spell;
            // The line break tag is part of the stored meaning. Read back as text content the tag
            // is gone, so hello shows as "词义 hello第二义".
            word.chinese = "词义 " + spell + "<br>第二义";
            word.profile = "例句 " + spell;
            store.AddWord(&word, "pep3a_unit_00001");
        }
        store.FinishSession(true);
        // Waits while the fake clock is still in place. Work left running after the return would
        // see the real time instead of yesterday's.
        store.WaitForHardCounts();
    }

    template <typename Page>
    void Show(Page& page) {
        // A failed assertion here leaves Show but not the test that called it; the test goes on to
        // its next line.
        ASSERT_TRUE(page.Create(frame_.Handle()));
        page.MoveWindow(kPage.x, kPage.y, kPage.width, kPage.height);
        page.ShowWindow(true);
    }

    // The page object may not exist yet, so it is looked up again on each poll. A ready document
    // need not have its rows yet, which is why callers then wait for the row count.
    bool Loaded(CDHtmlDialog& page) {
        return WaitFor([&] { return page.GetPage() && page.GetPage()->IsDocumentReady(); }, 10s);
    }

    // Clicks the middle of the first element the selector finds, as the pupil would.
    bool Click(CDHtmlDialog& page, const std::string& selector) {
        // The script answers with the centre as "x y" in the page's own coordinates. With no such
        // element it answers with an empty string, the read below fails, and Click returns false
        // without clicking.
        std::istringstream at(
            Eval(page, "(function(){var e=document.querySelector(" + Quoted(selector) +
                           ");if(!e)return '';var r=e.getBoundingClientRect();"
                           "return Math.round(r.left+r.width/2)+' '+Math.round(r.top+r.height/2);})()"));
        int x = 0;
        int y = 0;
        if (!(at >> x >> y)) return false;
        // Adds the frame's and the page's offsets: an element centred at 100, 50 in the page is
        // clicked at 40 + 6 + 100 = 146 and 40 + 85 + 50 = 175.
        return ClickAt(kFrame.x + kPage.x + x, kFrame.y + kPage.y + y);
    }

    // Makes a script string literal by escaping quotes and backslashes. Line breaks are passed
    // through as they are, so the text must be a single line.
    static std::string Quoted(const std::string& text) {
        std::string quoted = "\"";
        for (char c : text) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
        return quoted + "\"";
    }

    // "true" when the element shows whole: its box inside its cell's and the
    // list's box (both cut what leaves them), its text inside its box.
    std::string ShowsWhole(CDHtmlDialog& page, const std::string& selector, const std::string& box) {
        // Half a pixel of slack on each side keeps fractional layout positions from counting as
        // cut. A selector that finds nothing gives "no element", so the failure message tells the
        // two cases apart.
        return Eval(page, "(function(){var e=document.querySelector(" + Quoted(selector) +
                              ");if(!e)return 'no element';"
                              "function inside(a,o){return a.left>=o.left-0.5&&a.right<=o.right+0.5&&"
                              "a.top>=o.top-0.5&&a.bottom<=o.bottom+0.5;}"
                              "var r=e.getBoundingClientRect();"
                              "return String(inside(r,e.closest('td').getBoundingClientRect())&&"
                              "inside(r,document.querySelector(" +
                              Quoted(box) +
                              ").getBoundingClientRect())&&"
                              "e.scrollWidth<=e.clientWidth);})()");
    }

    std::string Count(CDHtmlDialog& page, const std::string& selector) {
        return Eval(page, "document.querySelectorAll(" + Quoted(selector) + ").length");
    }

    void Screenshot(const std::string& name) {
        const fs::path folder = lexmora_test::ArtifactFolder() / "review";
        fs::create_directories(folder);
        // Waits for the frame to be painted first, so the picture shows the page's latest state.
        // These are EXPECT checks: a failed picture is reported and the test continues.
        EXPECT_TRUE(platform::gtk::WaitUntilPainted(frame_, 5s)) << name;
        EXPECT_TRUE(platform::gtk::SaveScreenshot(frame_, (folder / name).string()));
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the frame goes first, and the media setting is put back before the service it
    // points to ends.
    testsupport::TempDir home_{"lexmora-review-gtk"};
    testsupport::ScopedEnv env_;
    lexmora_test::TempSkin skin_;
    lexmora_test::TestService service_;
    service::ReviewEndpoints reviewService_;
    std::unique_ptr<ScopedSetting> media_;
    MainFrame frame_;
};

// The study and test windows run modally, so the test cannot act between opening and closing them.
// It wraps the program's openers: each wrapper notes the opening, posts a step that will close the
// window, then calls the real opener, whose loop runs that step.
TEST_F(ReviewPagesOnScreen, TodaysPageListsTheWordsDueAfterAStudySessionAndRunsTheStudyAndBothTests) {
    StudiedYesterday(
        {{"pep3a_unit_00001_01", "hello"}, {"pep3a_unit_00001_02", "ruler"}, {"pep3a_unit_00001_04", "eraser"}});
    struct Opened {
        std::string what;
        int words;
    };
    std::vector<Opened> opened;
    std::string studyWord;
    testsupport::LoopScript driver;  // runs the test's steps inside the window's loop
    // Inside a window's modal run: the pupil looks at it and closes it.
    auto lookAndClose = [&](const char* title, const std::string& screenshot) {
        // Posted before the window exists, because the real opener returns after the window has
        // closed. The title and screenshot name are captured by value since lookAndClose has
        // returned by the time the step runs.
        driver.Post([&, title, screenshot] {
            CDHtmlDialog* window = nullptr;
            ASSERT_TRUE(WaitFor(
                [&] {
                    // Gives null while no window has this title, or if it is not an HTML dialog,
                    // and the wait then goes on polling.
                    window = dynamic_cast<CDHtmlDialog*>(platform::WindowFromHandle(platform::FindWindow(title)));
                    return window && window->GetPage() && window->GetPage()->IsDocumentReady();
                },
                10s));
            // The test windows fail this cast and skip the block. A study window may be ready
            // before its first word is chosen, so that is waited for separately.
            if (auto* study = dynamic_cast<CStudyDlg*>(window)) {
                ASSERT_TRUE(WaitFor([&] { return study->CurrentWord() != nullptr; }));
                studyWord = study->CurrentWord()->spell;
            }
            ASSERT_TRUE(platform::gtk::WaitUntilDrawn(*window, 5s));
            const fs::path folder = lexmora_test::ArtifactFolder() / "review";
            fs::create_directories(folder);
            EXPECT_TRUE(platform::gtk::SaveScreenshot(*window, (folder / screenshot).string()));
            // This window has a place of its own on the screen, so the frame and page offsets that
            // Click uses do not apply.
            const std::optional<platform::Rect> at = platform::gtk::ScreenRectOf(*window);
            ASSERT_TRUE(at);
            std::istringstream centre(Eval(*window,
                                           "(function(){var r=document.getElementById('CLOSE')"
                                           ".getBoundingClientRect();return Math.round(r.left+r.width/2)+' '+"
                                           "Math.round(r.top+r.height/2);})()"));
            int x = 0;
            int y = 0;
            ASSERT_TRUE(centre >> x >> y);
            ASSERT_TRUE(ClickAt(at->x + x, at->y + y));
        });
    };
    // The program's study and test windows, seen on their way.
    pages::ReviewWindows windows = pages::ProgramReviewWindows();
    // Copies of the real openers, taken before the members are replaced. A wrapper that called
    // through the member would call itself.
    const auto study = windows.studyTodayWords;
    const auto test = windows.testTodayWords;
    ASSERT_TRUE(study && test);
    windows.studyTodayWords = [&](CTodayWords& words, platform::HWND page, platform::HWND mainWindow) {
        opened.push_back({"study", words.GetCount()});
        lookAndClose(CStudyDlg::kTitle, "today_study.png");
        study(words, page, mainWindow);
    };
    windows.testTodayWords = [&](CTodayWords& words, pages::ReviewTest kind, platform::HWND page) {
        // Both kinds of test use the window title "TestDlg", so the kind is what tells the record
        // and the screenshot apart.
        const bool writing = kind == pages::ReviewTest::Writing;
        opened.push_back({writing ? "writing" : "dictation", words.GetCount()});
        lookAndClose("TestDlg", writing ? "today_test_writing.png" : "today_test_dictation.png");
        test(words, kind, page);
    };
    CTodayWordsDlg today;
    today.SetReviewWindows(std::move(windows));
    Show(today);
    // The list begins with the frame's creation, so this also checks that no other message reached
    // OnMessage earlier.
    EXPECT_EQ(frame_.messages.front(), WM_GOTOTODAYPAGE);
    today.NavigateLocal(CTodayWordsDlg::kPage);
    ASSERT_TRUE(Loaded(today));
    ASSERT_TRUE(WaitFor([&] { return Count(today, "#rows tr.word") == "3"; }, 10s));
    // Three word rows and five spacer rows fill a list of eight.
    EXPECT_EQ(Count(today, "#rows tr.space"), "5");
    EXPECT_EQ(Eval(today, "document.getElementById('count').textContent"), "3");
    EXPECT_EQ(Eval(today, "document.querySelector('#rows tr.word td.spell').textContent"), "hello");
    EXPECT_EQ(Eval(today, "document.querySelector('#rows tr.word td.meaning').textContent"), "词义 hello第二义");
    Screenshot("today_words.png");

    // The tip's close asks the host, which empties the tip's box.
    ASSERT_TRUE(Click(today, "#tipClose"));
    ASSERT_TRUE(WaitFor([&] { return Eval(today, "document.getElementById('tip').hidden") == "true"; }));

    ASSERT_TRUE(Click(today, "#study"));
    // Both conditions are needed. The opening is noted before the window exists, so the count
    // alone would be met too early, and the window is also absent before the click takes effect.
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 1 && platform::FindWindow(CStudyDlg::kTitle) == 0; }, 20s));
    EXPECT_EQ(studyWord, "hello");
    ASSERT_TRUE(Click(today, "#test"));
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 2 && platform::FindWindow("TestDlg") == 0; }, 20s));
    ASSERT_TRUE(Click(today, "#listen"));
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 3 && platform::FindWindow("TestDlg") == 0; }, 20s));
    EXPECT_EQ(opened[0].what, "study");
    EXPECT_EQ(opened[1].what, "writing");
    EXPECT_EQ(opened[2].what, "dictation");
    for (const Opened& window : opened) EXPECT_EQ(window.words, 3);

    // Reviewed today, the words are due again later: the page's empty state.
    {
        // The block closes the database before the page is told to read it again.
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(UserFile("UnfamiliarWordsInfo.db"));
        db.ExecDML("update UnfamiliarWords set State=2");
    }
    platform::SendMessage(platform::FindWindow(CTodayWordsDlg::kTitle), WM_REFRESH_TODAY_WORDS);
    ASSERT_TRUE(Loaded(today));
    // The old document may still count as ready just after the refresh message, so it is this
    // element that shows the new state has arrived.
    ASSERT_TRUE(WaitFor([&] { return Count(today, "#empty .lx-empty") == "1"; }, 10s));
    EXPECT_EQ(Eval(today, "document.getElementById('study').disabled"), "true");
    Screenshot("today_words_empty.png");
}

// Follows one book through reading, voting and deleting. Each change is checked in the page and
// also where it must end up: in the service's records or the pupil's database.
TEST_F(ReviewPagesOnScreen, TheUnfamiliarWordBookShowsMemosFromTheServiceAVoteCountsAndAWordIsDeleted) {
    StudiedYesterday({{"pep3a_unit_00001_01", "hello"},
                      {"pep3a_unit_00001_02", "ruler"},
                      {"pep3a_unit_00001_04", "eraser"},
                      {"pep3a_unit_00001_05", "crayon"}});
    // Added before the book opens, so it is there for the first fetch. The nickname holds a tag,
    // and the text holds a script and a failing image that would each set window.hacked if they
    // ran.
    reviewService_.memos->Add("pep3a_unit_00001_05",
                              {"m900", "2009", "<b>Bob</b>", "/avatars/none.png",
                               "<script>window.hacked=1</script><img src=x onerror=\"window.hacked=1\"> crayon", 0, 0});

    CUnfamiliarWordsDlg book;
    Show(book);
    book.NavigateLocal(CUnfamiliarWordsDlg::kPage);
    ASSERT_TRUE(Loaded(book));
    ASSERT_TRUE(WaitFor([&] { return Count(book, "#rows tr.word") == "4"; }, 10s));
    // The memo worker's first pass brings the service's memos: the rows are flagged in place.
    ASSERT_TRUE(WaitFor([&] { return Count(book, "#rows tr.word .badge") == "4"; }, 20s));
    EXPECT_EQ(Eval(book, "document.getElementById('total').textContent"), "4");

    // The selector matches the cell in each word row, and Click takes the first match, which is
    // the first word stored.
    ASSERT_TRUE(Click(book, "#rows tr.word td.spell"));  // hello
    ASSERT_TRUE(WaitFor([&] { return Count(book, "#memoList .memo-card") == "2"; }));
    EXPECT_EQ(Eval(book, "document.querySelector('#caption .code').dataset.code"), "pep3a_unit_00001_01");
    EXPECT_EQ(Eval(book, "document.getElementById('caption').textContent"), "巧计单词:hello");
    EXPECT_EQ(Eval(book, "document.querySelector('#memoList .memo-text').textContent"),
              "hello 读起来像“哈喽”，见面先说哈喽。");
    // An image that failed to load has a natural width of 0, so 48 proves that the avatar's data
    // arrived.
    ASSERT_TRUE(
        WaitFor([&] { return Eval(book, "document.querySelector('#memoList img.avatar').naturalWidth") == "48"; }));

    // A vote: the site counts it and the page shows it at once.
    ASSERT_TRUE(Click(book, "#m101_good"));
    ASSERT_TRUE(WaitFor([&] { return reviewService_.memos->Find("m101")->good == 13; }));
    ASSERT_TRUE(WaitFor([&] { return Eval(book, "document.getElementById('m101_good_count').textContent") == "13"; }));
    EXPECT_EQ(Eval(book, "document.getElementById('m101_good').classList.contains('lx-voted')"), "true");
    // The opposite button is disabled too, so the pupil cannot vote both ways on one memo.
    EXPECT_EQ(Eval(book, "document.getElementById('m101_bad').disabled"), "true");
    Screenshot("unfamiliar_words_memos.png");

    // Markup and script in a memo show as the characters they are.
    ASSERT_TRUE(Click(book, "#rows tr.word:nth-child(4) td.spell"));  // crayon
    // The list falls from two cards to one, which shows that hello's memos were replaced and not
    // added to.
    ASSERT_TRUE(WaitFor([&] { return Count(book, "#memoList .memo-card") == "1"; }));
    EXPECT_EQ(Eval(book, "document.querySelector('#memoList .memo-text').textContent"),
              "<script>window.hacked=1</script><img src=x onerror=\"window.hacked=1\"> crayon");
    EXPECT_EQ(Eval(book, "document.querySelector('#memoList .memo-who .nick').textContent"), "<b>Bob</b>");
    // Looks for real elements made from the memo's markup. The avatar is left out because the card
    // has an image of its own.
    EXPECT_EQ(Count(book, "#memoList script, #memoList b, #memoList img:not(.avatar)"), "0");
    // An image that cannot load fails after any made before it would have.
    Eval(book,
         "(function () { window.probed = false; const i = new Image(); i.onerror = () => { window.probed = true; }; "
         "i.src = 'x'; return ''; })()");
    ASSERT_TRUE(WaitFor([&] { return Eval(book, "String(window.probed)") == "true"; }));
    // The property was never assigned, so neither the script nor the image's error handler ran.
    EXPECT_EQ(Eval(book, "String(window.hacked)"), "undefined");
    Screenshot("unfamiliar_words_markup_memo.png");

    // A deletion: two clicks on the row's button; the service confirms and the row goes.
    ASSERT_TRUE(Click(book, "#rows tr.word:nth-child(2) td.remove button"));  // ruler
    ASSERT_TRUE(WaitFor([&] { return Count(book, "#rows tr.word td.remove button.confirm") == "1"; }));
    EXPECT_EQ(ShowsWhole(book, "#rows tr.word td.remove button.confirm", "#wordsBox"), "true")
        << "the confirmation is cut";
    EXPECT_EQ(Eval(book, "document.querySelector('#rows tr.word td.remove button.confirm').textContent"), "确定");
    Screenshot("unfamiliar_words_confirm.png");
    // The same selector still finds ruler, because the rows have not moved between the two clicks.
    ASSERT_TRUE(Click(book, "#rows tr.word:nth-child(2) td.remove button"));
    ASSERT_TRUE(WaitFor([&] { return reviewService_.deletions->Requests().size() == 1; }, 10s));
    EXPECT_EQ(reviewService_.deletions->Requests()[0].code, "pep3a_unit_00001_02");
    ASSERT_TRUE(Loaded(book));
    ASSERT_TRUE(WaitFor([&] { return Count(book, "#rows tr.word") == "3"; }, 10s));
    EXPECT_EQ(Eval(book,
                   "Array.from(document.querySelectorAll('#rows tr.word td.spell')).map(function(e){return "
                   "e.textContent}).join(',')"),
              "hello,eraser,crayon");
    CDBAccess db;
    db.OpenUnfamiliarWordsDb(UserFile("UnfamiliarWordsInfo.db"));
    // The word must be gone from the pupil's own database as well as from the page.
    EXPECT_EQ(db.UnfamiliarWordExists("pep3a_unit_00001_02"), 0);
    Screenshot("unfamiliar_words_deleted.png");
}

// Builds a log, sends it to the service and reads it back through the page. It then points the
// program at a port where nobody answers and opens the page again.
TEST_F(ReviewPagesOnScreen, TheStudyLogPageShowsTheServicesLogAndItsErrorPageWhenTheServiceIsDown) {
    {
        CDBAccess db;
        db.OpenLogDb(UserFile("log.db"));
        const std::time_t now = std::time(nullptr);
        // Study and test records alternate from two hours ago to 50 minutes ago. The user number
        // 1001 is the numeric form of kUserId, which the cache file is written for below.
        db.InsertStudyLog(1001, now - 7200, 185, 0, 5);
        db.InsertTestLog(1001, now - 6900, 240, "pep3a", "pep3a_unit_00001", 95);
        db.InsertStudyLog(1001, now - 3600, 95, 2, 3);
        db.InsertTestLog(1001, now - 3000, 120, "pep3a", "pep3a_unit_00002", 70);
    }
    CLogDlg log;
    // The order matters: the first call writes the cache file from the database, and the second
    // sends that file to the service.
    ASSERT_TRUE(log.WriteCacheFile(UserFile("studylog_cache.xml"), UserFile("log.db"), kUserId));
    ASSERT_TRUE(log.UpdateCacheOfServer(UserFile("studylog_cache.xml")));

    // No NavigateLocal here, unlike the other two pages: showing the window is enough for this one
    // to load its address.
    Show(log);
    ASSERT_TRUE(Loaded(log));
    // Two records were stored for each table, so three rows are those two and one more.
    ASSERT_TRUE(WaitFor([&] { return Count(log, "#studylog tr") == "3" && Count(log, "#testlog tr") == "3"; }));
    EXPECT_EQ(Eval(log, "document.getElementById('summary').textContent"), "共学习 2 次，测试 2 次");
    // The host's methods must be reachable from this page too, although it comes from the service
    // and not from the skin folder.
    EXPECT_EQ(Eval(log, "typeof window.external.studybook"), "function");
    Screenshot("study_log.png");
    // Closed before the next log window is shown in the same rectangle.
    log.DestroyWindow();

    // The service is gone: the local error page, once.
    ScopedSetting down(Setting::ServiceUrl,
                       "http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()));
    CLogDlg offline;
    Show(offline);
    // The address is checked before the title, so the text that follows is known to come from the
    // local error page.
    ASSERT_TRUE(
        WaitFor([&] { return offline.GetCurrentUrl() == CDHtmlDialog::LocalPageUrl(CLogDlg::kErrorPage); }, 10s));
    ASSERT_TRUE(Loaded(offline));
    ASSERT_TRUE(
        WaitFor([&] { return Eval(offline, "document.getElementById('title').textContent") == "学习记录暂时打不开"; }));
    Screenshot("study_log_error.png");
}

}  // namespace
