// The main window on a real display, as a pupil uses it after signing in:
// its tabs and their pages, the menu, and closing with the review preview
// and the uploads the service receives. Screenshots of the window, each of
// its pages and the preview are left in the artifacts folder.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/LexmoraDlg.h"
#include "app/MainWindowLayout.h"
#include "app/ProgramRestart.h"
#include "app/QuestionDlg.h"
#include "app/RegisterDlg.h"
#include "app/UrlOpener.h"
#include "data/session/User.h"
#include "pages/LearningPages.h"
#include "pages/WindowMessages.h"
#include "platform/UiLoop.h"
#include "platform/gtk/DisplayProbe.h"
#include "service/RegisterPage.h"
#include "service/ReviewEndpoints.h"
#include "service/SiteEndpoints.h"
#include "tests/common/Files.h"
#include "tests/common/ScopedEnv.h"
#include "tests/data/session_service_fixture.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/gtk/x_windows.h"
#include "ui/FrameMessages.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace mw = app::mainwindow;
using Tab = CLexmoraDlg::Tab;
using lexmora_test::ClickAt;
using lexmora_test::WaitFor;

// How the pupil answers the review preview.
enum class Answer { OkPart, Enter, Escape };

class MainWindowOnDisplay : public ::testing::Test {
protected:
    MainWindowOnDisplay() : home_(lexmora_test::TestService::NewFolder()), env_("LEXMORA_HOME", home_.string() + "/") {}

    void SetUp() override {
        ASSERT_TRUE(service_.Started());
        service::RegisterSiteEndpoints(service_.Service());
        // Memos and the study log for the review pages.
        service::RegisterReviewEndpoints(
            service_.Service(), std::make_shared<const service::SampleData>(service::SampleData::BuiltInFolder()));
        sites_.emplace_back(Setting::MakerSiteUrl, service_->BaseUrl());
        sites_.emplace_back(Setting::ProductSiteUrl, service_->BaseUrl());
        session_ = CUser::GetInstance();
        session_->SetNotifyWindow(notify_.Handle(), kLoginMessages);
        PrivateInfo info = session_->Login("pupil", "lexmora");
        ASSERT_TRUE(WaitFor([&] { return notify_.Has(WM_LOGINDONE); }, 60s)) << "the sign-in did not end";
        ASSERT_TRUE(WaitFor([&] { return !session_->IsLoginRunning(); }, 60s));
        session_->SetSignedInUser(info);
        session_->OpenUserDbs("User");
        main_ = std::make_unique<CLexmoraDlg>(MainWindowSession{info, "guest-1", session_});
        ASSERT_TRUE(main_->Create());
        main_->ShowWindow(true);
        ASSERT_TRUE(WaitFor([&] { return main_->GetPage(Tab::TodayWords) != nullptr; }));
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(*main_, 5s));
        ASSERT_TRUE(WaitFor([&] { return AllPagesLoaded(); }, 10s)) << "a page did not load";
        service_->ClearRequests();
    }

    void TearDown() override {
        main_.reset();
        CUser::DestroyInstance();
        app::CancelRestartRequest();
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

    bool AllPagesLoaded() {
        for (Tab tab : {Tab::Book, Tab::UnfamiliarWords, Tab::TodayWords, Tab::Log}) {
            CDHtmlDialog* page = main_->GetPage(tab);
            if (!page || !page->GetPage() || !page->GetPage()->IsDocumentReady()) return false;
        }
        return main_->GetHelpPanel().GetPage() && main_->GetHelpPanel().GetPage()->IsDocumentReady();
    }

    // A point of the part on the screen that its image shows (a transparent
    // pixel lets the mouse through): the shown pixel nearest its middle.
    platform::Point Middle(mw::Part part) {
        const platform::Rect window = main_->GetWindowRect();
        const platform::Rect rect = mw::RectOf(part);
        const platform::Image& look = main_->GetPart(part).GetLayeredContent();
        platform::Point best{rect.width / 2, rect.height / 2};
        int bestDistance = 1 << 30;
        for (int y = 0; y < look.Height(); ++y) {
            for (int x = 0; x < look.Width(); ++x) {
                const int distance = (x - rect.width / 2) * (x - rect.width / 2) +
                                     (y - rect.height / 2) * (y - rect.height / 2);
                if (look.AlphaAt(x, y) == 255 && distance < bestDistance) {
                    best = {x, y};
                    bestDistance = distance;
                }
            }
        }
        return {window.x + rect.x + best.x, window.y + rect.y + best.y};
    }

    bool OnlyShown(Tab shown) {
        for (Tab tab : {Tab::Book, Tab::UnfamiliarWords, Tab::TodayWords, Tab::Log}) {
            if (main_->GetPage(tab)->IsWindowVisible() != (tab == shown)) return false;
        }
        return true;
    }

    void Screenshot(const platform::MessageWindow& window, const std::string& name) {
        EXPECT_TRUE(platform::gtk::WaitUntilPainted(window, 5s)) << name;
        EXPECT_TRUE(platform::gtk::SaveScreenshot(window, (lexmora_test::ArtifactFolder() / name).string())) << name;
    }

    // The pupil's hands, on a thread of their own: wait until the preview
    // shows its parts, take its picture and answer it: click its OK part, or
    // press a key once the window has the focus, as a window manager gives
    // it to a window that opens.
    std::unique_ptr<lexmora_test::PupilThread> AnswerThePreview(Answer answer = Answer::OkPart) {
        return std::make_unique<lexmora_test::PupilThread>([this, answer] { AnswerThePreviewHere(answer); });
    }
    // The same on the pupil's thread already running.
    void AnswerThePreviewHere(Answer answer = Answer::OkPart) {
        {
            CTip_Dlg& tip = main_->GetTip();
            if (!lexmora_test::UiWaitFor([&] { return tip.IsCreated() && tip.OkPart().IsCreated(); }, 20s)) return;
            platform::Rect ok;
            unsigned long window = 0;
            platform::Invoke([&] {
                previewShown_ = true;
                previewDay_ = tip.DayText();
                Screenshot(tip, "review_preview_window.png");
                const platform::Rect at = tip.GetWindowRect();
                const platform::Rect part = tip.OkPart().GetWindowRect();
                ok = platform::Rect{at.x + part.x, at.y + part.y, part.width, part.height};
                window = platform::gtk::XWindowOf(tip);
            });
            if (answer == Answer::OkPart) {
                ClickAt(ok.x + ok.width / 2, ok.y + ok.height / 2);
            } else {
                lexmora_test::GiveFocusTo(window);
                lexmora_test::Xdotool({"key", answer == Answer::Enter ? "Return" : "Escape"});
            }
            // A preview the answer did not close would hold the close for ever.
            if (lexmora_test::UiWaitFor([&] { return !tip.IsCreated(); })) return;
            platform::Invoke([&] {
                ADD_FAILURE() << "the answer left the preview open";
                platform::PostMessage(tip.Handle(), WM_PNGBTN_DOWN, CTip_Dlg::kPartIndex, 0);
            });
        }
    }

    // On the pupil's thread: the message box of that caption once it shows,
    // its picture taken; then Enter on it until it is gone.
    static bool AnswerTheBox(const std::string& caption, const std::string& shot) {
        std::optional<platform::Rect> box;
        if (!lexmora_test::WaitOnClock([&] { return (box = FirstWindowTitled(caption)).has_value(); }, 20s))
            return false;
        if (!lexmora_test::WaitOnClock([&] { return lexmora_test::ShowsInk(*box); }, 10s)) return false;
        platform::gtk::SaveScreenArea(*box, (lexmora_test::ArtifactFolder() / shot).string());
        return lexmora_test::WaitOnClock(
            [&] {
                lexmora_test::Xdotool({"search", "--onlyvisible", "--name", "^" + caption + "$", "windowfocus", "%1",
                                       "key", "--clearmodifiers", "Return"});
                return !FirstWindowTitled(caption).has_value();
            },
            20s);
    }
    static std::optional<platform::Rect> FirstWindowTitled(const std::string& caption) {
        const std::vector<platform::Rect> windows = lexmora_test::VisibleWindowsTitled(caption);
        if (windows.empty()) return std::nullopt;
        return windows.front();
    }

    std::optional<platform::Rect> TypeFeedback(const std::string& text, const std::string& shot);
    static void ClickSend(const platform::Rect& window);
    // "意见反馈" at the bottom of the help panel.
    static constexpr platform::Point kFeedbackLink{mw::kHelpPanelRect.x + mw::kHelpPanelRect.width / 2,
                                                   mw::kHelpPanelRect.y + mw::kHelpPanelRect.height - 24};

    int Posts(const std::string& path) {
        int n = 0;
        for (const auto& request : service_->RequestsTo(path)) n += request.method == "POST" ? 1 : 0;
        return n;
    }

    fs::path home_;
    testsupport::ScopedEnv env_;
    lexmora_test::SampleService service_;
    std::deque<ScopedSetting> sites_;
    lexmora_test::RecordingWindow notify_;
    app::ScopedUrlRecorder browser_;
    pages::ScopedMainWindowPages pages_{pages::LearningPages(app::RunRegistrationOverPage)};
    CUser* session_ = nullptr;
    std::unique_ptr<CLexmoraDlg> main_;
    std::atomic<bool> previewShown_{false};
    std::string previewDay_;
};

TEST_F(MainWindowOnDisplay, EachTabShowsItsPage) {
    EXPECT_TRUE(OnlyShown(Tab::Book));
    Screenshot(*main_, "main_window.png");
    const struct {
        mw::Part part;
        Tab tab;
        const char* shot;
    } tabs[] = {
        {mw::Part::TodayWords, Tab::TodayWords, "main_window_today.png"},
        {mw::Part::UnWords, Tab::UnfamiliarWords, "main_window_unfamiliar.png"},
        {mw::Part::Log, Tab::Log, "main_window_log.png"},
        {mw::Part::Books, Tab::Book, "main_window_books.png"},
    };
    for (const auto& t : tabs) {
        const platform::Point at = Middle(t.part);
        ASSERT_TRUE(ClickAt(at.x, at.y));
        EXPECT_TRUE(WaitFor([&] { return OnlyShown(t.tab) && main_->GetPart(t.part).IsPressed(); })) << t.shot;
        lexmora_test::PointerAt(400, 300);  // off the tab, which stays pressed
        Screenshot(*main_, t.shot);
        // A page shown for the first time asks for more room than its
        // rectangle; the window keeps its size all the same.
        EXPECT_EQ(platform::gtk::ScreenRectOf(*main_), (platform::Rect{0, 0, mw::kWidth, mw::kHeight})) << t.shot;
    }
    // What the screen shows is the window, its panels white.
    const platform::Image shot = platform::Image::LoadPng(
        (lexmora_test::ArtifactFolder() / "main_window.png").string());
    ASSERT_EQ(shot.Width(), mw::kWidth);
    EXPECT_EQ(shot.PixelAt(780, 320) & 0xFFFFFF, 0xFFFFFFu) << "the help panel's white";
}

// Closing: the window goes, the preview fades in and is answered (its OK
// part, Enter or Esc), and the service has the caches and the logout.
class MainWindowClosing : public MainWindowOnDisplay, public ::testing::WithParamInterface<Answer> {};

TEST_P(MainWindowClosing, ClosingShowsThePreviewAndEndsWithTheUploads) {
    const platform::Point quit = Middle(mw::Part::Quit);
    ASSERT_TRUE(ClickAt(quit.x, quit.y));
    auto pupil = AnswerThePreview(GetParam());
    EXPECT_TRUE(WaitFor([&] { return main_->IsClosing() && !main_->GetTip().IsCreated(); }, 20s));
    EXPECT_TRUE(pupil->Join());
    EXPECT_TRUE(previewShown_);
    EXPECT_TRUE(previewDay_.ends_with("(2027.3.4)")) << previewDay_;
    EXPECT_FALSE(main_->IsWindowVisible());
    EXPECT_EQ(Posts("/updateunfamiliarwords/"), 1);
    EXPECT_EQ(Posts("/update_userbook/"), 1);
    EXPECT_EQ(service_->RequestsTo("/logout/").size(), 1u);
    EXPECT_FALSE(fs::exists(home_ / "User" / "pupil" / "unfamiliarWords_cache.xml"));
}

INSTANTIATE_TEST_SUITE_P(Answers, MainWindowClosing, ::testing::Values(Answer::OkPart, Answer::Enter, Answer::Escape),
                         [](const auto& p) {
                             switch (p.param) {
                             case Answer::OkPart: return "OkPart";
                             case Answer::Enter: return "Enter";
                             default: return "Escape";
                             }
                         });

// "切换用户" from the menu closes the window like the close part and has the
// program start again with "false", without the automatic login.
TEST_F(MainWindowOnDisplay, TheMenusSwitchOfUsersRestartsTheProgram) {
    const fs::path record = home_ / "restart.txt";
    testsupport::ScopedEnv recordEnv("LEXMORA_RESTART_RECORD", record.string());
    app::SetRestartProgram(LEXMORA_RESTART_HELPER);
    lexmora_test::PupilThread menuHand([] {
        if (!lexmora_test::UiWaitFor([] { return platform::gtk::MenuShown(); })) return;
        lexmora_test::Xdotool({"key", "--delay", "80", "Down", "Down", "Down", "Return"});
    });
    const platform::Point menu = Middle(mw::Part::Menu);
    ASSERT_TRUE(ClickAt(menu.x, menu.y));
    // The close runs inside the menu's command: the pupil waits for the preview meanwhile.
    auto pupil = AnswerThePreview();
    const bool closing = WaitFor([&] { return main_->IsClosing() && !main_->GetTip().IsCreated(); }, 20s);
    menuHand.Join();
    EXPECT_TRUE(pupil->Join());
    EXPECT_TRUE(closing);
    EXPECT_TRUE(main_->IsRestartChosen());
    EXPECT_EQ(service_->RequestsTo("/logout/").size(), 1u);
    // The start-up starts the new copy once this one has let go of its files.
    main_.reset();
    CUser::DestroyInstance();
    ASSERT_TRUE(app::LaunchRequestedRestart());
    EXPECT_TRUE(WaitFor([&] { return fs::exists(record) && testsupport::ReadFile(record) == "false\n"; }, 5s));
    app::SetRestartProgram({});
}

// The feedback window, once it is up with its page loaded and drawn; null
// before. UI thread.
CQuestionDlg* ShownFeedbackWindow() {
    auto* question = dynamic_cast<CQuestionDlg*>(platform::WindowFromHandle(platform::FindWindow("QuestionDlg")));
    if (!question || !question->GetPage() || !question->GetPage()->IsDocumentReady()) return nullptr;
    return platform::gtk::WaitUntilDrawn(*question, 5s) ? question : nullptr;
}

// The help panel's "意见反馈" opens the feedback window over the main window;
// the pupil, its keys going to the window as soon as it has the focus,
// types a description and sends it, the site gets the report and the main
// window's parts are active again.
// On the pupil's thread: the feedback window once its page has loaded and
// it has the focus, a description typed into it, and its picture.
std::optional<platform::Rect> MainWindowOnDisplay::TypeFeedback(const std::string& text, const std::string& shot) {
    platform::Rect window;
    unsigned long xWindow = 0;
    if (!lexmora_test::UiWaitFor([&] {
            CQuestionDlg* question = ShownFeedbackWindow();
            if (!question) return false;
            EXPECT_FALSE(main_->GetPart(mw::Part::Books).IsWindowEnabled());
            window = question->GetWindowRect();
            xWindow = platform::gtk::XWindowOf(*question);
            return true;
        })) {
        return std::nullopt;
    }
    lexmora_test::GiveFocusTo(xWindow);
    lexmora_test::Xdotool({"type", "--delay", "80", text});  // the UI thread reads the keys meanwhile
    const bool typed = lexmora_test::UiWaitFor([&] {
        CQuestionDlg* question = ShownFeedbackWindow();
        return question && question->CallScript("eval", "document.getElementById('description').value") == text;
    });
    EXPECT_TRUE(typed) << "the description has the focus when the window opens";
    platform::Invoke([&] {
        if (CQuestionDlg* question = ShownFeedbackWindow()) Screenshot(*question, shot);
    });
    return window;
}

// "提交", the last button at the window's bottom right.
void MainWindowOnDisplay::ClickSend(const platform::Rect& window) {
    ClickAt(window.x + window.width - 58, window.y + window.height - 28);
}

TEST_F(MainWindowOnDisplay, FeedbackFromTheHelpPanel) {
    std::atomic<bool> sent{false};
    std::atomic<bool> thanked{false};
    lexmora_test::PupilThread pupil([&] {
        const std::optional<platform::Rect> window = TypeFeedback("没有声音", "feedback_window.png");
        if (!window) return;
        ClickSend(*window);
        thanked = AnswerTheBox("意见反馈", "feedback_sent_message.png");
        sent = true;
    });
    ASSERT_TRUE(ClickAt(kFeedbackLink.x, kFeedbackLink.y));
    EXPECT_TRUE(WaitFor([&] { return sent && platform::FindWindow("QuestionDlg") == 0; }, 40s));
    EXPECT_TRUE(pupil.Join());
    EXPECT_TRUE(thanked) << "the message that the report was sent";
    ASSERT_TRUE(WaitFor([&] { return !service_->Uploads().Bodies("/product/report/").empty(); }, 5s));
    const std::string report = service_->Uploads().Bodies("/product/report/")[0];
    EXPECT_NE(report.find("<id>1001</id>"), std::string::npos) << report;
    EXPECT_NE(report.find("<description>没有声音</description>"), std::string::npos) << report;
    EXPECT_TRUE(WaitFor([&] { return main_->GetPart(mw::Part::Books).IsWindowEnabled(); }));
}

// A report the site does not take: the pupil is told, the window stays with
// the text, and "提交" again once the site answers sends it.
TEST_F(MainWindowOnDisplay, AFeedbackThatCannotBeSentStaysWithTheText) {
    service_->SetFault("/product/report/", service::Fault::Answer(500, ""));
    std::atomic<bool> told{false};
    std::atomic<bool> thanked{false};
    std::string kept;
    lexmora_test::PupilThread pupil([&] {
        const std::optional<platform::Rect> window = TypeFeedback("第二单元没有声音", "feedback_window_typed.png");
        if (!window) return;
        ClickSend(*window);
        told = AnswerTheBox("意见反馈", "feedback_not_sent_message.png");
        platform::Invoke([&] {
            auto* question = dynamic_cast<CQuestionDlg*>(
                platform::WindowFromHandle(platform::FindWindow("QuestionDlg")));
            if (!question) return;
            kept = question->GetPage()->GetElementValue("description").value_or("");
            Screenshot(*question, "feedback_window_not_sent.png");
            service_->ClearFault("/product/report/");
        });
        ClickSend(*window);
        thanked = AnswerTheBox("意见反馈", "feedback_sent_again_message.png");
    });
    ASSERT_TRUE(ClickAt(kFeedbackLink.x, kFeedbackLink.y));
    EXPECT_TRUE(WaitFor([&] { return thanked && platform::FindWindow("QuestionDlg") == 0; }, 60s));
    EXPECT_TRUE(pupil.Join());
    EXPECT_TRUE(told) << "the message that the report was not sent";
    EXPECT_EQ(kept, "第二单元没有声音") << "the window kept the text";
    ASSERT_TRUE(WaitFor([&] { return service_->Uploads().Bodies("/product/report/").size() == 1; }, 5s));
    EXPECT_NE(service_->Uploads().Bodies("/product/report/")[0].find("<description>第二单元没有声音</description>"),
              std::string::npos);
}

// "帮助" on a machine where no browser can be started says so.
TEST_F(MainWindowOnDisplay, HelpWithoutABrowserSaysSo) {
    browser_.SetNoBrowser(true);
    std::atomic<bool> told{false};
    lexmora_test::PupilThread pupil([&] { told = AnswerTheBox("提示", "help_without_browser_message.png"); });
    const platform::Point help = Middle(mw::Part::Help);
    ASSERT_TRUE(ClickAt(help.x, help.y));
    EXPECT_TRUE(WaitFor([&] { return told.load(); }, 30s));
    EXPECT_TRUE(pupil.Join());
    EXPECT_FALSE(main_->IsClosing());
}

// "免费注册" on the textbook page opens the registration frame over the main
// window, a tool window of it out of the taskbar. While it is up the main
// window's close part closes nothing; the frame's way back to the login
// closes the main window for a switch of users.
TEST_F(MainWindowOnDisplay, TheRegistrationFrameRunsOverTheMainWindow) {
    constexpr platform::Point kBack{380, 492};  // the service page's way back, in the frame
    service::RegisterRegistrationPage(service_.Service(),
                                      std::make_shared<service::SampleData>(service::SampleData::BuiltInFolder()));
    CDHtmlDialog& book = *main_->GetPage(Tab::Book);
    ASSERT_TRUE(book.CallScript("showRegister").has_value());
    std::istringstream at(book.CallScriptArgs("eval", {"(function(){var r=document.getElementById('REGISTERBTN')"
                                                       ".getBoundingClientRect();return Math.round(r.left+r.width/2)"
                                                       "+' '+Math.round(r.top+r.height/2);})()"})
                              .value_or(""));
    platform::Point button;
    ASSERT_TRUE(at >> button.x >> button.y) << "the register button";
    const platform::Point quit = Middle(mw::Part::Quit);
    std::atomic<bool> refused{false};
    std::string transient, state;
    unsigned long mainXid = 0;
    lexmora_test::PupilThread pupil([&] {
        std::optional<platform::Rect> frame;
        unsigned long frameXid = 0;
        lexmora_test::WaitOnClock(
            [&] {
                platform::Invoke([&] {
                    auto* registration = platform::WindowFromHandle(platform::FindWindow("注册"));
                    auto* page = registration ? dynamic_cast<CRegisterDlg*>(registration) : nullptr;
                    if (!page || !page->Page().GetPage() || !page->Page().GetPage()->IsDocumentReady()) return;
                    frame = page->GetWindowRect();
                    frameXid = platform::gtk::XWindowOf(*page);
                    mainXid = platform::gtk::XWindowOf(*main_);
                });
                return frame.has_value();
            },
            20s);
        // A frame that does not go as the pupil asks is closed, so the test ends.
        const auto closeTheFrame = [] {
            platform::Invoke([] { platform::PostMessage(platform::FindWindow("注册"), platform::WM_CLOSE); });
        };
        if (!frame) return closeTheFrame();
        transient = lexmora_test::ProgramOutput({"xprop", "-id", std::to_string(frameXid), "WM_TRANSIENT_FOR"});
        state = lexmora_test::ProgramOutput({"xprop", "-id", std::to_string(frameXid), "_NET_WM_STATE"});
        ClickAt(quit.x, quit.y);  // the main window's close part, beside the frame
        platform::Invoke([&] {
            lexmora_test::HandleInputSoFar();  // the click on the close part, and what it posted
            platform::gtk::SaveScreenArea(
                {0, 0, frame->x + frame->width, frame->y + frame->height},
                (lexmora_test::ArtifactFolder() / "registration_over_main_window.png").string());
            refused = !main_->IsClosing() && main_->IsWindowVisible() && platform::FindWindow("注册") != 0;
        });
        ClickAt(frame->x + kBack.x, frame->y + kBack.y);
        const bool gone = lexmora_test::WaitOnClock(
            [] {
                bool none = false;
                platform::Invoke([&] { none = platform::FindWindow("注册") == 0; });
                return none;
            },
            15s);
        if (!gone) return closeTheFrame();
        AnswerThePreviewHere();
    });
    const platform::Rect window = main_->GetWindowRect();
    ASSERT_TRUE(ClickAt(window.x + mw::kPageRect.x + button.x, window.y + mw::kPageRect.y + button.y));
    EXPECT_TRUE(WaitFor([&] { return main_->IsClosing() && !main_->GetTip().IsCreated(); }, 60s));
    EXPECT_TRUE(pupil.Join());
    EXPECT_TRUE(refused) << "the close part closed the main window under the frame";
    char owner[32];
    std::snprintf(owner, sizeof owner, "0x%lx", mainXid);
    EXPECT_NE(transient.find(owner), std::string::npos) << transient;
    EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
    EXPECT_EQ(platform::FindWindow("注册"), 0u);
    EXPECT_TRUE(main_->IsRestartChosen()) << "back to the login switches users";
}

// Esc on the feedback page leaves it as its close element does.
TEST_F(MainWindowOnDisplay, EscLeavesTheFeedbackWindow) {
    std::atomic<bool> pressed{false};
    lexmora_test::PupilThread pupil([&] {
        unsigned long xWindow = 0;
        if (!lexmora_test::UiWaitFor([&] {
                CQuestionDlg* question = ShownFeedbackWindow();
                if (question) xWindow = platform::gtk::XWindowOf(*question);
                return question != nullptr;
            })) {
            return;
        }
        lexmora_test::GiveFocusTo(xWindow);
        lexmora_test::Xdotool({"key", "Escape"});
        pressed = true;
    });
    ASSERT_TRUE(ClickAt(kFeedbackLink.x, kFeedbackLink.y));
    EXPECT_TRUE(WaitFor([&] { return pressed && platform::FindWindow("QuestionDlg") == 0; }, 20s));
    EXPECT_TRUE(pupil.Join());
    EXPECT_TRUE(service_->Uploads().Bodies("/product/report/").empty());
    EXPECT_TRUE(WaitFor([&] { return main_->GetPart(mw::Part::Books).IsWindowEnabled(); }));
}

}  // namespace
