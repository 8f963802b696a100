// The textbook choice against the local service: a textbook on the
// computer, a download to 101 with its progress window, the stop question
// answered both ways (also while the download ends meanwhile), failures,
// and what the service is told.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "pages/BookChoice.h"
#include "pages/BookChoiceRequests.h"
#include "pages/BookSelectDlg.h"
#include "pages/DownLoadBook_Dlg.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "tests/common/Watchdog.h"
#include "tests/data/session_service_fixture.h"
#include "tests/pages/plan_fixture.h"

namespace {

using namespace std::chrono_literals;
using plan_test::BookSpec;
using plan_test::PageOf;
using plan_test::PlanTest;

constexpr auto kLimit = 30s;

// What the pupil does while the progress window is up.
enum class During {
    Nothing,
    PressQuit,  // the frame's quit part: the stop question
    PressStop,  // the progress window's "取消"
};

enum class Who { Pupil, Guest, UnknownGuest };

struct ChoiceCase {
    const char* name;
    Who who = Who::Pupil;
    const char* code = "wy7a";
    bool onComputer = false;   // the textbook file and catalogue row are there
    bool fileMissing = false;  // the catalogue row is, the file not
    bool serviceDown = false;
    bool slowService = false;  // the textbook reply waits a moment
    During during = During::Nothing;
    int answer = 0;                   // to the stop question
    bool endsDuringQuestion = false;  // the download finishes while the question is up
    // Expected:
    std::int64_t result = platform::IDCANCEL;
    const char* selected = "";  // the code the main window hears of
    std::vector<std::string> boxes = {};
    bool registered = false;  // "/update_userbook/" told
    bool deleted = false;     // "/del_user_book/" told
    bool fileAfter = false;   // the textbook file is on the computer afterwards
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) {
    return out << c.name;
}

const std::string kQuestion = "有1个教材正在下载，是否终止下载？";

class BookChoiceTest : public PlanTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(service_.Started());
        PlanTest::SetUp();
    }

    // Runs the frame over the main window; steps run once its page exists.
    std::int64_t RunChoice(const std::function<void(CDownLoadBook_Dlg&, platform::FakePage&)>& steps) {
        CDownLoadBook_Dlg frame(main_.Handle());
        frame.SetFrameRect(10, 20, 812, 522);
        frame.SetOwnerWnd(main_.Handle());
        return RunModal(frame, [&] { steps(frame, PageOf(frame.Page())); });
    }

    std::vector<service::ServiceRequest> Posts(const std::string& path) {
        std::vector<service::ServiceRequest> posts;
        for (const auto& request : service_->RequestsTo(path)) {
            if (request.method == "POST") posts.push_back(request);
        }
        return posts;
    }
    bool WaitForPost(const std::string& path) {
        return loop_->RunUntil([&] { return !Posts(path).empty(); }, kLimit);
    }
    bool BookFileThere(const std::string& code) {
        return std::filesystem::exists(UserDir() / "books" / (code + ".bok"));
    }
    int BookRows(const std::string& code) {
        return session_->WithDb([&](CDBAccess& db) {
            return db.Query("select count(*) from BookInfo where code=?", {code}).GetIntField(0);
        });
    }

    lexmora_test::SampleService service_;
    // A progress window that never ends would hang the run: it ends the process instead.
    testsupport::Watchdog watchdog_{std::chrono::seconds(60)};
};

class ChoiceSequenceTest : public BookChoiceTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ChoiceSequenceTest, WhatTheChoiceDoes) {
    const ChoiceCase& c = GetParam();
    if (c.who != Who::Pupil) SignIn("guest", "-1");
    if (c.who == Who::UnknownGuest) {
        service_->SetFault(
            "/getbook/", service::Fault::Answer(200, "<xml><error>User matching query does not exist.</error></xml>"));
    }
    if (c.onComputer || c.fileMissing) AddTextbook({.code = c.code, .unitWords = {5}, .current = false});
    if (c.fileMissing) std::filesystem::remove(UserDir() / "books" / (std::string(c.code) + ".bok"));
    if (c.serviceDown) {
        service_.PointSettingsAt("http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()),
                                 service_->FileUrl());
    }
    if (c.slowService) service_->SetFault("/getbook/", service::Fault::Delay(800ms));
    boxes_->SetResponder([&](const platform::MessageBoxRequest& box) {
        if (box.text != kQuestion) return static_cast<int>(platform::IDOK);
        if (c.endsDuringQuestion) {
            // The download finishes and its 101 arrives while the question is up.
            EXPECT_TRUE(loop_->RunUntil([&] { return session_->IsDownloadFinished(); }, kLimit));
            loop_->RunPending();
        }
        return c.answer;
    });

    const std::int64_t result = RunChoice([&](CDownLoadBook_Dlg& frame, platform::FakePage& page) {
        page.FinishLoad();
        EXPECT_EQ(page.CurrentUrl(), pages::BookChoicePageUrl(session_->Info().id));
        if (c.during != During::Nothing) {
            // Inside the progress window's run, once it is up.
            script_.Post([&] {
                CProgressDlg* progress = frame.Page().ProgressWindow();
                ASSERT_NE(progress, nullptr);
                if (c.during == During::PressQuit) {
                    platform::SendMessage(frame.QuitPart().Handle(), platform::WM_LBUTTONUP, 0,
                                          platform::Param::Of(platform::Point{3, 3}));
                } else {
                    EXPECT_TRUE(progress->GetDlgItem(CProgressDlg::IDC_STOP)->Click());
                }
            });
        }
        EXPECT_TRUE(page.CallExternal("studybook", {c.code}));
    });

    EXPECT_EQ(result, c.result);
    const auto told = main_.Of(WM_BOOKDOWNLOADED);
    if (std::string(c.selected).empty()) {
        EXPECT_TRUE(told.empty());
    } else {
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].text, c.selected);
    }
    EXPECT_EQ(BoxTexts(), c.boxes);
    // The service is told on the session's workers: they are all done once it goes.
    const std::string id = session_->Info().id;
    const bool fileAfter = BookFileThere(c.code);
    CUser::DestroyInstance();
    session_ = nullptr;
    const auto registrations = Posts(pages::kRegisterBookPath);
    ASSERT_EQ(registrations.size(), c.registered ? 1u : 0u);
    if (c.registered) {
        EXPECT_NE(registrations[0].body.find("<user id=\"" + id +
                                             "\"></user><book code=\"wy7a\" state=\"0\" "
                                             "last_study_date=\"\" iscurrent=\"1\"></book>"),
                  std::string::npos)
            << registrations[0].body;
    }
    const auto deletions = Posts(pages::kDeleteBooksPath);
    ASSERT_EQ(deletions.size(), c.deleted ? 1u : 0u);
    if (c.deleted) {
        EXPECT_NE(deletions[0].body.find("<user id=\"" + id + "\"><book code=\"wy7a\"></book></user>"),
                  std::string::npos);
    }
    EXPECT_EQ(fileAfter, c.fileAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, ChoiceSequenceTest,
    ::testing::Values(
        // On the computer: selected at once, the frame ends with Cancel, nothing downloads.
        ChoiceCase{.name = "ATextbookOnTheComputer",
                   .code = "pep3a",
                   .onComputer = true,
                   .result = platform::IDCANCEL,
                   .selected = "pep3a",
                   .fileAfter = true},
        // Downloaded to 101: registered, selected, the frame ends with OK.
        ChoiceCase{.name = "ADownloadToTheEnd",
                   .result = platform::IDOK,
                   .selected = "wy7a",
                   .registered = true,
                   .fileAfter = true},
        ChoiceCase{.name = "AGuestsDownload",
                   .who = Who::Guest,
                   .result = platform::IDOK,
                   .selected = "wy7a",
                   .registered = true,
                   .fileAfter = true},
        // In the catalogue but its file gone: downloaded again.
        ChoiceCase{.name = "AFileThatWentIsDownloadedAgain",
                   .fileMissing = true,
                   .result = platform::IDOK,
                   .selected = "wy7a",
                   .registered = true,
                   .fileAfter = true},
        // The stop question, OK: the download stops, the service is told, the frame ends.
        ChoiceCase{.name = "StopQuestionOk",
                   .slowService = true,
                   .during = During::PressQuit,
                   .answer = platform::IDOK,
                   .result = platform::IDCANCEL,
                   .boxes = {kQuestion},
                   .deleted = true},
        // Cancel: the download goes on and its textbook is selected.
        ChoiceCase{.name = "StopQuestionCancel",
                   .slowService = true,
                   .during = During::PressQuit,
                   .answer = platform::IDCANCEL,
                   .result = platform::IDOK,
                   .selected = "wy7a",
                   .boxes = {kQuestion},
                   .registered = true,
                   .fileAfter = true},
        // The 101 that came while the question was up is not lost.
        ChoiceCase{.name = "StopQuestionCancelAfterTheEndCame",
                   .slowService = true,
                   .during = During::PressQuit,
                   .answer = platform::IDCANCEL,
                   .endsDuringQuestion = true,
                   .result = platform::IDOK,
                   .selected = "wy7a",
                   .boxes = {kQuestion},
                   .registered = true,
                   .fileAfter = true},
        // The progress window's button: nothing selected, the choice stays open.
        ChoiceCase{.name = "TheProgressWindowsButton",
                   .slowService = true,
                   .during = During::PressStop,
                   .result = plan_test::kStillOpen},
        // A service the guest is unknown to: the worker says so, nothing more.
        ChoiceCase{.name = "AnUnknownGuest",
                   .who = Who::UnknownGuest,
                   .result = plan_test::kStillOpen,
                   .boxes = {"教材下载出现异常 User matching query does not exist", CBookSelectDlg::kDownloadFailed}},
        // No service: the download ends without a textbook and the page says so.
        ChoiceCase{.name = "NoService",
                   .serviceDown = true,
                   .result = plan_test::kStillOpen,
                   .boxes = {CBookSelectDlg::kDownloadFailed}},
        // A code that is no plain name is refused before it goes anywhere.
        ChoiceCase{.name = "ACodeThatIsNoPlainName",
                   .code = "../wy7a",
                   .result = plan_test::kStillOpen,
                   .boxes = {CBookSelectDlg::kBadCode}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param) { return std::string(param.param.name); });

// The stop question answered OK after the download has stored everything
// (the textbook's state rows and its file) but before its 101 is handled:
// the textbook is dropped as a stopped one is, the service is told, nothing
// is selected; chosen again, it comes down again whole and is selected.
TEST_F(BookChoiceTest, StopQuestionOkAfterTheTextbookWasStored) {
    service_->SetFault("/getbook/", service::Fault::Delay(800ms));
    bool storedBeforeTheAnswer = false;
    boxes_->SetResponder([&](const platform::MessageBoxRequest& box) {
        if (box.text != kQuestion) return static_cast<int>(platform::IDOK);
        EXPECT_TRUE(loop_->RunUntil([&] { return session_->IsDownloadFinished(); }, kLimit));
        loop_->RunPending();
        storedBeforeTheAnswer = BookFileThere("wy7a") && BookRows("wy7a") == 1;
        return static_cast<int>(platform::IDOK);
    });
    const std::int64_t result = RunChoice([&](CDownLoadBook_Dlg& frame, platform::FakePage& page) {
        page.FinishLoad();
        script_.Post([&] {
            ASSERT_NE(frame.Page().ProgressWindow(), nullptr);
            platform::SendMessage(frame.QuitPart().Handle(), platform::WM_LBUTTONUP, 0,
                                  platform::Param::Of(platform::Point{3, 3}));
        });
        EXPECT_TRUE(page.CallExternal("studybook", {"wy7a"}));
    });
    EXPECT_TRUE(storedBeforeTheAnswer);
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_TRUE(main_.Of(WM_BOOKDOWNLOADED).empty());
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kQuestion});
    EXPECT_EQ(BookRows("wy7a"), 0);
    EXPECT_TRUE(WaitForPost(pages::kDeleteBooksPath));
    EXPECT_TRUE(Posts(pages::kRegisterBookPath).empty());

    // Chosen again: downloaded, whole, and selected.
    service_->ClearFault("/getbook/");
    boxes_->Clear();
    const std::int64_t again = RunChoice([&](CDownLoadBook_Dlg&, platform::FakePage& page) {
        page.FinishLoad();
        EXPECT_TRUE(page.CallExternal("studybook", {"wy7a"}));
    });
    EXPECT_EQ(again, platform::IDOK);
    ASSERT_EQ(main_.Of(WM_BOOKDOWNLOADED).size(), 1u);
    EXPECT_EQ(BookRows("wy7a"), 1);
    EXPECT_TRUE(BookFileThere("wy7a"));
    EXPECT_TRUE(BoxTexts().empty());
}

// ---- Around the table ----

TEST_F(BookChoiceTest, TheFrameCoversTheMainWindowWithItsTitleAndNoTaskbarButton) {
    platform::Rect frameRect, pageRect;
    std::string text;
    bool inTaskbar = true;
    RunChoice([&](CDownLoadBook_Dlg& frame, platform::FakePage&) {
        frameRect = frame.GetWindowRect();
        pageRect = frame.Page().GetWindowRect();
        text = frame.GetWindowText();
        inTaskbar = frame.IsShownInTaskbar();
    });
    EXPECT_EQ(frameRect, (platform::Rect{10, 20, 802, 502}));
    EXPECT_EQ(pageRect, (platform::Rect{7, 30, 802 - 17, 502 - 45}));
    EXPECT_EQ(text, "DownloagDlg");
    EXPECT_FALSE(inTaskbar);
}

TEST_F(BookChoiceTest, TheQuitPartClosesWithoutAQuestionWhenNothingDownloads) {
    const std::int64_t result = RunChoice([&](CDownLoadBook_Dlg& frame, platform::FakePage& page) {
        page.FinishLoad();
        platform::SendMessage(frame.QuitPart().Handle(), platform::WM_LBUTTONUP, 0,
                              platform::Param::Of(platform::Point{3, 3}));
    });
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_TRUE(BoxTexts().empty());
}

// Esc on the list closes the choice as the quit part does; other keys are the page's.
TEST_F(BookChoiceTest, EscClosesTheChoiceAsTheQuitPartDoes) {
    bool enterSwallowed = true;
    bool escSwallowed = false;
    const std::int64_t result = RunChoice([&](CDownLoadBook_Dlg&, platform::FakePage& page) {
        page.FinishLoad();
        enterSwallowed = page.PressKey(platform::VK_RETURN);
        escSwallowed = page.PressKey(platform::VK_ESCAPE);
    });
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_FALSE(enterSwallowed) << "Enter is the page's";
    EXPECT_TRUE(escSwallowed);
    EXPECT_TRUE(BoxTexts().empty());
    EXPECT_TRUE(main_.Of(WM_BOOKDOWNLOADED).empty());
}

// After "取消" the list of downloads is empty, so closing asks nothing.
TEST_F(BookChoiceTest, AfterTheProgressWindowsButtonClosingAsksNothing) {
    service_->SetFault("/getbook/", service::Fault::Delay(800ms));
    const std::int64_t result = RunChoice([&](CDownLoadBook_Dlg& frame, platform::FakePage& page) {
        page.FinishLoad();
        script_.Post([&] { frame.Page().ProgressWindow()->GetDlgItem(CProgressDlg::IDC_STOP)->Click(); });
        page.CallExternal("studybook", {"wy7a"});
        EXPECT_TRUE(frame.Page().PendingBooks().empty());
        platform::SendMessage(frame.QuitPart().Handle(), platform::WM_LBUTTONUP, 0,
                              platform::Param::Of(platform::Point{3, 3}));
    });
    EXPECT_EQ(result, platform::IDCANCEL);
    EXPECT_TRUE(BoxTexts().empty());
}

// Progress that comes while the question is up goes to the progress window
// only once the question is answered: the bar shows the latest percent.
TEST_F(BookChoiceTest, ProgressHeldDuringTheQuestionReachesTheBarAfterCancel) {
    service_->SetFault("/getbook/", service::Fault::Delay(1500ms));
    std::optional<int> barDuringQuestion;
    std::optional<int> barAfter;
    RunChoice([&](CDownLoadBook_Dlg& frame, platform::FakePage& page) {
        page.FinishLoad();
        script_.Post([&] {
            CBookSelectDlg& choice = frame.Page();
            boxes_->SetResponder([&](const platform::MessageBoxRequest&) {
                platform::SendMessage(choice.Handle(), WM_BOOK_DOWNLOAD_PROGRESS, "w", 40);
                platform::SendMessage(choice.Handle(), WM_BOOK_DOWNLOAD_PROGRESS, "w", 55);
                barDuringQuestion = choice.ProgressWindow()->GetDlgItem(CProgressDlg::IDC_PROGRESS)->GetPos();
                return static_cast<int>(platform::IDCANCEL);
            });
            EXPECT_FALSE(choice.CancelDownloads());
            barAfter = choice.ProgressWindow()->GetDlgItem(CProgressDlg::IDC_PROGRESS)->GetPos();
            choice.ProgressWindow()->GetDlgItem(CProgressDlg::IDC_STOP)->Click();
        });
        page.CallExternal("studybook", {"wy7a"});
    });
    EXPECT_EQ(barDuringQuestion, 0);
    EXPECT_EQ(barAfter, 55);
}

TEST_F(BookChoiceTest, AListThatDoesNotLoadIsReplacedByTheLocalPageOnce) {
    std::vector<std::string> navigations;
    RunChoice([&](CDownLoadBook_Dlg&, platform::FakePage& page) {
        page.FailLoad("connection refused");
        page.FailLoad("no such file");  // the error page itself: nothing further
        navigations = page.Navigations();
    });
    ASSERT_EQ(navigations.size(), 2u);
    EXPECT_TRUE(navigations[1].ends_with("/html/DownloadBookError.htm")) << navigations[1];
}

TEST_F(BookChoiceTest, TheBodiesEscapeWhatTheyCarry) {
    tagUserBookInfo book;
    book.code = "a\"b<c";
    book.nState = 2;
    book.last_study_date = LocalTime(2013, 5, 6, 18, 30);
    EXPECT_EQ(pages::RegisterBookBody("10&01", book),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><xml><user id=\"10&amp;01\"></user>"
              "<book code=\"a&quot;b&lt;c\" state=\"2\" last_study_date=\"2013-05-06 18:30:00\" "
              "iscurrent=\"1\"></book></xml>");
    EXPECT_EQ(pages::DeleteBooksBody("1001", {"pep3a", "x'y"}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><user id=\"1001\">"
              "<book code=\"pep3a\"></book><book code=\"x&apos;y\"></book></user>");
    EXPECT_EQ(pages::BookChoicePageUrl("1 001"), Settings::ServiceUrl() + "/rebook/?id=1%20001");
}

TEST_F(BookChoiceTest, RunBookChoiceOpensTheFrameOverTheOwner) {
    AddTextbook({.code = "pep3a", .unitWords = {5}});
    script_.Post([&] {
        script_.Post([&] {
            auto* frame = dynamic_cast<CDownLoadBook_Dlg*>(
                platform::WindowFromHandle(platform::FindWindow("DownloagDlg")));
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(frame->GetWindowRect(), (platform::Rect{30, 40, 802, 502}));
            PageOf(frame->Page()).FinishLoad();
            PageOf(frame->Page()).CallExternal("studybook", {"pep3a"});
        });
    });
    EXPECT_EQ(pages::RunBookChoice({30, 40, 802, 502}, main_.Handle()), platform::IDCANCEL);
    ASSERT_EQ(main_.Of(WM_BOOKDOWNLOADED).size(), 1u);
    EXPECT_EQ(main_.Of(WM_BOOKDOWNLOADED)[0].text, "pep3a");
}

}  // namespace
