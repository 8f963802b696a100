// The plan pages and the textbook choice on a real display, as a pupil
// uses them against the local service: signed in, the pupil looks at a
// unit's words in the chart with their tips, opens the textbook choice,
// downloads a second textbook while the progress window runs, makes a plan
// for it from the plan view's link, sees the plan's days in the chart at
// once and again at the next start. Screenshots of the chart with its tips, the choice,
// the progress window and the editor are left in the artifact folder.
//
// The main window here is a stand-in with the main window's look and
// geometry that does what the main window does for these pages: it hosts
// the plan view, runs the editor on WM_CREATEPLAN and the choice on
// WM_OPEN_BOOK_SELECT, and makes the downloaded textbook current.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/PlanDays.h"
#include "data/session/User.h"
#include "pages/BookChoice.h"
#include "pages/BookSelectDlg.h"
#include "pages/DispScheme_View.h"
#include "pages/DownLoadBook_Dlg.h"
#include "pages/StudyDlg.h"
#include "pages/StudyScheme_Dlg.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/InputMessages.h"
#include "platform/MessageBox.h"
#include "platform/gtk/DisplayProbe.h"
#include "service/BookChoicePage.h"
#include "tests/common/LoopScript.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/data/session_service_fixture.h"
#include "tests/gtk/gtk_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/FrameMessages.h"

namespace {

using namespace std::chrono_literals;
using lexmora_test::ClickAt;
using lexmora_test::PointerAt;
using lexmora_test::WaitFor;
using platform::Rect;

constexpr Rect kPlanViewRect{590, 85, 202, 198};
constexpr const char* kSlowSound = "/files/sounds/wy7a/wy7a_unit_000002_03.mp3";  // the 8th of 15 words

std::string Artifact(const std::string& name) {
    const auto folder = lexmora_test::ArtifactFolder() / "plans";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// Runs an action inside whichever loop runs once the condition holds (a
// modal window that a click opens runs its own): asked every 30 ms.
class WhenReady : public platform::MessageWindow {
public:
    void Then(std::function<bool()> condition, std::function<void()> action) {
        condition_ = std::move(condition);
        action_ = std::move(action);
        platform::SetTimer(Handle(), 1, 30);
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg != platform::WM_TIMER || !condition_ || !condition_()) return MessageWindow::OnMessage(msg, w, l);
        platform::KillTimer(Handle(), 1);
        condition_ = nullptr;
        std::function<void()> action = std::move(action_);
        action();
        return 0;
    }

private:
    std::function<bool()> condition_;
    std::function<void()> action_;
};

class MainStandIn : public CCommonDlg {
public:
    MainStandIn() : CCommonDlg(0, "Quorvel") {}

    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("bg1.png");
        DrawFrame(0, 0, 802, 502);
        platform::PostMessage(Handle(), WM_INITFACE);
        return true;
    }

    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        switch (msg) {
        case WM_INITFACE:
            view.SetMainWnd(Handle());
            view.Create(Handle());
            view.MoveView({0, 0, kPlanViewRect.width, kPlanViewRect.height});
            view.MoveWindow(kPlanViewRect.x, kPlanViewRect.y, kPlanViewRect.width, kPlanViewRect.height);
            view.ShowWindow(true);
            view.SetBackgroundBrush();  // the textbook page's WM_REDRAWPLAN
            return 0;
        case WM_CREATEPLAN: {
            CStudyScheme_Dlg editor(Handle());
            editor.SetTitleText(w.Text());
            const Rect rect = GetWindowRect();
            editor.SetPlanRect(rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
            if (duringEditor) script.Post([&] { duringEditor(editor); });
            openEditor = &editor;
            if (editor.DoModal() == platform::IDOK) view.ShowUnitPlan("");
            openEditor = nullptr;
            ++editorRuns;
            return 0;
        }
        case WM_BOOKDOWNLOADED:
            downloaded = w.Text();
            CUser::GetInstance()->SetCurrentBook(downloaded);
            view.ShowUnitPlan(downloaded + "_unit_000001");
            return 0;
        case WM_WORD_RESULT: view.SetItemValue(w.Text(), l.Int()); return 0;
        default: return CCommonDlg::OnMessage(msg, w, l);
        }
    }

    // The textbook page's WM_OPEN_BOOK_SELECT.
    std::int64_t OpenBookChoice() { return pages::RunBookChoice(GetWindowRect(), Handle()); }

    // The textbook page's first study of a unit of the current textbook.
    void StudyUnit(const std::string& unitCode) {
        std::unique_ptr<CUserBook> book = CUser::GetInstance()->GetCurrentBook();
        book->SetCurrentUnitCode(unitCode);
        CStudyDlg study(Handle());
        study.Study(book.get());
        study.SetNotifyWnd(Handle());
        study.DoModal();
    }

    CDispScheme_View view;
    std::function<void(CStudyScheme_Dlg&)> duringEditor;
    int editorRuns = 0;  // editors that have closed
    CStudyScheme_Dlg* openEditor = nullptr;
    std::string downloaded;
    testsupport::LoopScript script;
};

class PlanPagesOnDisplay : public ::testing::Test {
protected:
    PlanPagesOnDisplay() : env_("LEXMORA_HOME", home_.Path().string() + "/") {}

    void SetUp() override {
        ASSERT_TRUE(service_.Started());
        previousReporter_ = SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(reportsMutex_);
            reports_.push_back(func + " | " + text);
        });
        service::RegisterBookChoicePage(service_.Service(),
                                        std::make_shared<service::SampleData>(service::SampleData::BuiltInFolder()));
        SignIn();
    }
    void TearDown() override {
        CUser::DestroyInstance();
        SetErrorReporter(previousReporter_);
        for (const auto& box : boxes_->Requests()) ADD_FAILURE() << "message box: " << box.text;
        for (const auto& report : reports_) ADD_FAILURE() << "reported: " << report;
    }

    // The login as the login page runs it: the service's textbooks come
    // down, then the session works on the user's folder.
    void SignIn() {
        CUser* session = CUser::GetInstance();
        session->SetNotifyWindow(loginPage_.Handle(), kLoginMessages);
        PrivateInfo info = session->Login("pupil", "lexmora");
        ASSERT_EQ(info.user, "pupil");
        ASSERT_TRUE(WaitFor([&] { return loginPage_.Has(WM_LOGINDONE); }, 60s));
        ASSERT_TRUE(WaitFor([&] { return !session->IsLoginRunning(); }, 60s));
        session->SetSignedInUser(info);
        session->OpenUserDbs("User");
        session->MemoryWords().OpenDb("User");  // as the main window does when it opens
    }

    std::unique_ptr<MainStandIn> OpenMain() {
        auto main = std::make_unique<MainStandIn>();
        EXPECT_TRUE(main->Create());
        main->ShowWindow(true);
        EXPECT_TRUE(platform::gtk::WaitUntilDrawn(*main, 5s));
        EXPECT_TRUE(WaitFor([&] { return main->view.IsCreated(); }));
        EXPECT_TRUE(platform::gtk::WaitUntilPainted(*main, 5s));
        return main;
    }

    // The centre of a chart item on the screen.
    static std::optional<platform::Point> LumpOnScreen(CDispScheme_View& view, const std::string& item) {
        const tagPanelItem* lump = view.Chart().FindItem(item);
        const auto at = platform::gtk::ScreenRectOfChild(view);
        if (!lump || !at) return std::nullopt;
        const Rect chart = view.Chart().GetWindowRect();
        return platform::Point{at->x + chart.x + lump->rectangle.x + 5, at->y + chart.y + lump->rectangle.y + 5};
    }

    // Rests the mouse on a chart item and waits for its tip, which the
    // chart chooses as the mouse comes over the item.
    static std::optional<std::string> TipAt(CDispScheme_View& view, const std::string& item) {
        const auto point = LumpOnScreen(view, item);
        const auto at = platform::gtk::ScreenRectOfChild(view);
        if (!point || !at) return std::nullopt;
        const platform::Point inView{point->x - at->x, point->y - at->y};
        return lexmora_test::ToolTipAt(point->x, point->y, [&] { return view.ToolTipAt(inView).has_value(); });
    }

    static bool SaveTipWith(const Rect& around, const std::string& name) {
        const auto tip = platform::gtk::CurrentToolTip();
        if (!tip) return false;
        const int left = std::min(around.x, tip->rect.x) - 8;
        const int top = std::min(around.y, tip->rect.y) - 8;
        const int right = std::max(around.x + around.width, tip->rect.x + tip->rect.width) + 8;
        const int bottom = std::max(around.y + around.height, tip->rect.y + tip->rect.height) + 8;
        return platform::gtk::SaveScreenArea({left, top, right - left, bottom - top}, Artifact(name));
    }

    // Where an element of a page is on the screen (its centre).
    static std::optional<platform::Point> ElementOnScreen(CDHtmlDialog& page, const std::string& id) {
        const auto box = page.CallScript(
            "eval",
            "(function(){var r=document.getElementById('" + id +
                "').getBoundingClientRect();return Math.round(r.left+r.width/2)+','+Math.round(r.top+r.height/2);})()");
        // A page inside a frame is a child of it; a modal page a toplevel of its own.
        auto at = platform::gtk::ScreenRectOfChild(page);
        if (!at) at = platform::gtk::ScreenRectOf(page);
        int x = 0;
        int y = 0;
        if (!box || !at || std::sscanf(box->c_str(), "%d,%d", &x, &y) != 2) return std::nullopt;
        return platform::Point{at->x + x, at->y + y};
    }

    static bool ClickOn(const std::optional<platform::Point>& at) { return at && ClickAt(at->x, at->y); }

    static std::string EndDay(CDHtmlDialog& page) {
        return page.CallScript("eval", "document.getElementById('endDay').textContent").value_or("?");
    }

    static std::pair<std::string, std::string> PlanOf(const std::string& code) {
        std::string start, end;
        CUser::GetInstance()->WithDb([&](CDBAccess& db) { return db.GetBookPlanDates(code, start, end); });
        return {start, end};
    }

    testsupport::TempDir home_{"lexmora-plan-pages"};
    testsupport::ScopedEnv env_;
    lexmora_test::SampleService service_;
    platform::ScopedMessageBoxRecorder boxes_;
    lexmora_test::RecordingWindow loginPage_;
    WhenReady whenReady_;
    ErrorReporter previousReporter_;
    std::mutex reportsMutex_;  // workers report too
    std::vector<std::string> reports_;
};

TEST_F(PlanPagesOnDisplay, APupilChoosesATextbookPlansItAndFollowsThePlan) {
    auto main = OpenMain();
    CDispScheme_View& view = main->view;
    // pep3a is current and has no plan.
    EXPECT_EQ(view.GetLinkText(), "创建计划");
    EXPECT_EQ(view.Chart().GetDrawMode(), 1);

    // ---- A unit's words with their tips ----
    main->view.ShowUnitPlan("pep3a_unit_00001");  // the textbook page's WM_SHOWUNITPLAN
    ASSERT_TRUE(platform::gtk::WaitUntilPainted(*main, 5s));
    ASSERT_TRUE(LumpOnScreen(view, "pep3a_unit_00001_02"));
    EXPECT_EQ(TipAt(view, "pep3a_unit_00001_02"), "ruler 没记住");  // studied, and in the unfamiliar-word book
    ASSERT_TRUE(
        SaveTipWith({kPlanViewRect.x, kPlanViewRect.y, kPlanViewRect.width, kPlanViewRect.height}, "plan_chart.png"));
    EXPECT_EQ(TipAt(view, "pep3a_unit_00001_01"), "hello 记住了");

    // ---- The textbook choice and a download with its progress window ----
    service_->SetFault(kSlowSound, service::Fault::Delay(2500ms));
    std::int64_t choice = 0;
    bool choiceShot = false;
    bool progressShot = false;
    int barShot = -1;
    main->script.Post([&] {
        auto* frame = dynamic_cast<CDownLoadBook_Dlg*>(platform::WindowFromHandle(platform::FindWindow("DownloagDlg")));
        ASSERT_NE(frame, nullptr);
        CBookSelectDlg& page = frame->Page();
        ASSERT_TRUE(WaitFor([&] { return page.GetPage() && page.GetPage()->IsDocumentReady(); }, 10s));
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(*frame, 5s));
        choiceShot = platform::gtk::SaveScreenshot(*frame, Artifact("textbook_choice.png"));
        // The progress window runs a loop of its own: what happens there waits for it.
        whenReady_.Then([&] { return page.ProgressWindow() != nullptr; },
                        [&] {
                            CProgressDlg& progress = *page.ProgressWindow();
                            platform::ControlWindow& bar = *progress.GetDlgItem(CProgressDlg::IDC_PROGRESS);
                            EXPECT_TRUE(WaitFor([&] { return bar.GetPos() >= 40; }, 20s));
                            EXPECT_TRUE(platform::gtk::WaitUntilDrawn(progress, 5s));
                            EXPECT_TRUE(platform::gtk::WaitUntilPainted(progress, 5s));
                            barShot = bar.GetPos();
                            progressShot = platform::gtk::SaveScreenshot(progress, Artifact("download_progress.png"));
                        });
        if (!ClickOn(ElementOnScreen(page, "book-wy7a"))) {
            ADD_FAILURE() << "the textbook's button is not on the screen";
            frame->EndDialog(platform::IDCANCEL);
        }
    });
    choice = main->OpenBookChoice();
    EXPECT_EQ(choice, platform::IDOK);
    EXPECT_TRUE(choiceShot);
    EXPECT_TRUE(progressShot);
    EXPECT_GE(barShot, 40);
    EXPECT_LT(barShot, 100);
    EXPECT_EQ(main->downloaded, "wy7a");

    // The new textbook is the current one: its first unit in the chart.
    ASSERT_TRUE(platform::gtk::WaitUntilPainted(*main, 5s));
    EXPECT_EQ(TipAt(view, "wy7a_unit_000001_01"), "classmate 没学");
    EXPECT_EQ(view.GetLinkText(), "创建计划");

    // ---- Studying it: the first word remembered, and the chart shows it ----
    std::string firstWord;
    bool studied = false;
    whenReady_.Then(
        [] {
            auto* study = dynamic_cast<CStudyDlg*>(platform::WindowFromHandle(platform::FindWindow("StudyDlg")));
            return study && study->CurrentWord() != nullptr && !study->IsBusy() && study->IsWindowVisible();
        },
        [&] {
            auto& study = dynamic_cast<CStudyDlg&>(*platform::WindowFromHandle(platform::FindWindow("StudyDlg")));
            ASSERT_TRUE(platform::gtk::WaitUntilDrawn(study, 5s));
            firstWord = study.CallScript("eval", "document.getElementById('spell').textContent").value_or("?");
            EXPECT_TRUE(ClickOn(ElementOnScreen(study, "REMEMBER")));
            EXPECT_TRUE(WaitFor([&] { return view.Chart().FindItem("wy7a_unit_000001_01")->value == 3; }, 10s));
            EXPECT_TRUE(WaitFor([&] { return !study.IsBusy(); }));
            EXPECT_TRUE(ClickOn(ElementOnScreen(study, "CLOSE")));
            studied = WaitFor([&] { return platform::FindWindow("StudyDlg") == 0 || !study.IsWindowVisible(); }, 5s);
            if (!studied) study.EndDialog(platform::IDCANCEL);  // the test goes on
        });
    main->StudyUnit("wy7a_unit_000001");
    EXPECT_TRUE(studied);
    CUser::GetInstance()->MemoryWords().WaitForHardCounts();
    EXPECT_EQ(firstWord, "classmate");
    EXPECT_EQ(TipAt(view, "wy7a_unit_000001_01"), "classmate 记住了");

    // ---- A plan for it from the plan view's link ----
    bool editorShot = false;
    std::vector<std::string> filled;
    main->duringEditor = [&](CStudyScheme_Dlg& editor) {
        CStudySchemeDlg& page = editor.Page();
        ASSERT_TRUE(WaitFor([&] { return page.GetPage() && page.GetPage()->IsDocumentReady(); }, 10s));
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(editor, 5s));
        for (const char* id : {"bookname", "unitcount", "wordcount", "studyunit"}) {
            filled.push_back(page.CallScript("eval", std::string("document.getElementById('") + id + "').textContent")
                                 .value_or("?"));
        }
        // From today, two days more than proposed: three days of five words.
        for (int click = 0; click < 2; ++click) {
            const std::string end = EndDay(page);
            EXPECT_TRUE(ClickOn(ElementOnScreen(page, "endNext")));
            EXPECT_TRUE(WaitFor([&] { return EndDay(page) != end; })) << "the click moved the end";
        }
        EXPECT_TRUE(platform::gtk::WaitUntilPainted(editor, 5s));
        editorShot = platform::gtk::SaveScreenshot(editor, Artifact("plan_editor.png"));
        EXPECT_TRUE(ClickOn(ElementOnScreen(page, "START")));
        EXPECT_TRUE(WaitFor([&] { return PlanOf("wy7a").first != ""; }, 5s));
        if (PlanOf("wy7a").first.empty()) editor.EndDialog(platform::IDCANCEL);  // the test goes on
    };
    const auto link = platform::gtk::ScreenRectOfChild(view);
    ASSERT_TRUE(link);
    const Rect linkRect = view.PlanLink().GetWindowRect();
    ClickAt(link->x + linkRect.x + linkRect.width / 2, link->y + linkRect.y + linkRect.height / 2);
    ASSERT_TRUE(WaitFor([&] { return main->editorRuns == 1; }, 30s)) << "the editor closed";
    EXPECT_TRUE(editorShot);
    EXPECT_EQ(filled, (std::vector<std::string>{"初中英语七年级上册", "3", "15", "0"}));

    const auto [start, end] = PlanOf("wy7a");
    const std::string today = plandays::LocalDayText(platform::CurrentClock().Now());
    EXPECT_EQ(start, today);
    EXPECT_EQ(end, plandays::PlanDayText(platform::CurrentClock().Now(), 2));

    // The plan shows the moment it is stored: its three days in the chart.
    EXPECT_EQ(view.GetLinkText(), "修改计划");
    EXPECT_EQ(view.Chart().GetDrawMode(), 0);
    for (int day = 0; day < 3; ++day) {
        EXPECT_NE(view.Chart().FindItem(plandays::PlanDayText(platform::CurrentClock().Now(), day)), nullptr) << day;
    }
    EXPECT_EQ(TipAt(view, today), " 没记住");  // today's five words are due
    ASSERT_TRUE(SaveTipWith({kPlanViewRect.x, kPlanViewRect.y, kPlanViewRect.width, kPlanViewRect.height},
                            "plan_days_once_stored.png"));

    // ---- The next start: the plan's days in the chart ----
    main.reset();
    main = OpenMain();
    CDispScheme_View& again = main->view;
    EXPECT_EQ(again.GetLinkText(), "修改计划");
    EXPECT_EQ(again.Chart().GetDrawMode(), 0);
    ASSERT_TRUE(LumpOnScreen(again, today));
    EXPECT_EQ(TipAt(again, today), " 没记住");  // today's five words are due
    EXPECT_EQ(TipAt(again, plandays::PlanDayText(platform::CurrentClock().Now(), 1)), " 没学");
    ASSERT_TRUE(
        SaveTipWith({kPlanViewRect.x, kPlanViewRect.y, kPlanViewRect.width, kPlanViewRect.height}, "plan_days.png"));
}

// The keyboard alone, each window given the focus as a window manager gives
// it to a window that opens: Esc leaves the textbook choice as its quit part
// does; in the plan editor Enter on a date button moves that date and
// confirms nothing, Esc leaves without a plan, and Enter elsewhere stores it.
TEST_F(PlanPagesOnDisplay, TheKeyboardLeavesTheChoiceAndDrivesThePlanEditor) {
    auto main = OpenMain();
    // ---- The textbook choice ----
    {
        lexmora_test::PupilThread pupil([] {
            unsigned long window = 0;
            if (!lexmora_test::UiWaitFor([&] {
                    auto* frame = dynamic_cast<CDownLoadBook_Dlg*>(
                        platform::WindowFromHandle(platform::FindWindow("DownloagDlg")));
                    if (!frame || !frame->Page().GetPage() || !frame->Page().GetPage()->IsDocumentReady()) return false;
                    if (!platform::gtk::WaitUntilDrawn(*frame, 5s)) return false;
                    window = platform::gtk::XWindowOf(*frame);
                    return true;
                })) {
                return;
            }
            lexmora_test::GiveFocusTo(window);
            lexmora_test::Xdotool({"key", "Escape"});
            if (lexmora_test::UiWaitFor([] { return platform::FindWindow("DownloagDlg") == 0; })) return;
            platform::Invoke([] {
                ADD_FAILURE() << "Esc left the choice open";
                dynamic_cast<CDialog&>(*platform::WindowFromHandle(platform::FindWindow("DownloagDlg"))).EndDialog(99);
            });
        });
        EXPECT_EQ(main->OpenBookChoice(), platform::IDCANCEL) << "closed as by its quit part";
        EXPECT_TRUE(pupil.Join());
        EXPECT_TRUE(main->downloaded.empty());
    }

    // ---- The plan editor, opened from the plan view's link ----
    CStudyScheme_Dlg*& editor = main->openEditor;
    const auto link = platform::gtk::ScreenRectOfChild(main->view);
    ASSERT_TRUE(link);
    const Rect linkRect = main->view.PlanLink().GetWindowRect();
    const platform::Point linkAt{link->x + linkRect.x + linkRect.width / 2, link->y + linkRect.y + linkRect.height / 2};
    auto page = [&]() -> CStudySchemeDlg& { return editor->Page(); };
    auto eval = [&](const std::string& code) { return page().CallScript("eval", code).value_or("?"); };
    // Waits, on the pupil's thread, until the editor is up, filled and drawn, and gives it the focus.
    auto focusEditor = [&](int runsBefore) {
        unsigned long window = 0;
        const bool up = lexmora_test::UiWaitFor([&] {
            if (!editor || main->editorRuns != runsBefore || !page().GetPage() ||
                !page().GetPage()->IsDocumentReady() || eval("document.getElementById('endDay').textContent") == "") {
                return false;
            }
            if (!platform::gtk::WaitUntilDrawn(*editor, 5s)) return false;
            window = platform::gtk::XWindowOf(*editor);
            return true;
        });
        return up && lexmora_test::GiveFocusTo(window);
    };
    // An editor the keys did not close would hold the test for ever.
    auto closeIfOpen = [&](int runs, const char* what) {
        if (lexmora_test::UiWaitFor([&] { return main->editorRuns == runs; })) return;
        platform::Invoke([&] {
            ADD_FAILURE() << what;
            editor->EndDialog(platform::IDCANCEL);
        });
    };
    std::string startBefore, startAfter;
    bool openAfterTheDateKey = false;
    {
        lexmora_test::PupilThread pupil([&] {
            if (!focusEditor(0)) return;
            lexmora_test::Xdotool({"key", "Tab"});
            if (!lexmora_test::UiWaitFor([&] { return eval("document.activeElement.id") == "startPrev"; })) return;
            platform::Invoke([&] { startBefore = eval("document.getElementById('startDay').textContent"); });
            lexmora_test::Xdotool({"key", "Return"});
            lexmora_test::UiWaitFor([&] {
                startAfter = eval("document.getElementById('startDay').textContent");
                return startAfter != startBefore;
            });
            platform::Invoke([&] {
                openAfterTheDateKey = main->editorRuns == 0;
                EXPECT_TRUE(platform::gtk::WaitUntilPainted(*editor, 5s));
                EXPECT_TRUE(platform::gtk::SaveScreenshot(*editor, Artifact("plan_editor_keyboard.png")));
            });
            lexmora_test::Xdotool({"key", "Escape"});
            closeIfOpen(1, "Esc left the editor open");
        });
        ClickAt(linkAt.x, linkAt.y);
        EXPECT_TRUE(WaitFor([&] { return main->editorRuns == 1; }, 30s));
        EXPECT_TRUE(pupil.Join());
    }
    EXPECT_NE(startAfter, startBefore) << "Enter on the date button moved the start";
    EXPECT_TRUE(openAfterTheDateKey) << "and confirmed nothing";
    EXPECT_EQ(PlanOf("pep3a").first, "") << "Esc stored no plan";

    {
        lexmora_test::PupilThread pupil([&] {
            if (!focusEditor(1)) return;
            lexmora_test::Xdotool({"key", "Return"});
            closeIfOpen(2, "Enter left the editor open");
        });
        ClickAt(linkAt.x, linkAt.y);
        EXPECT_TRUE(WaitFor([&] { return main->editorRuns == 2; }, 30s));
        EXPECT_TRUE(pupil.Join());
    }
    const std::string today = plandays::LocalDayText(platform::CurrentClock().Now());
    EXPECT_EQ(PlanOf("pep3a").first, today) << "Enter stored the proposed plan";
    EXPECT_EQ(main->view.GetLinkText(), "修改计划");
}

}  // namespace
