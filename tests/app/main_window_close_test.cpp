// Closing the main window against the local service: the review preview,
// which caches are written and uploaded for whom, how the session ends at
// the service, the restart after a switch of users, and what a failure or
// an open modal window does to it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/LexmoraDlg.h"
#include "app/ProgramRestart.h"
#include "app/RegisterDlg.h"
#include "app/UrlOpener.h"
#include "data/app/PathConfig.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/net/HttpRequest.h"
#include "data/wordbook/WordBookTable.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "platform/Control.h"
#include "platform/PopupMenu.h"
#include "platform/TimeZone.h"
#include "service/ReviewEndpoints.h"
#include "service/SiteEndpoints.h"
#include "service/WordBookEndpoints.h"
#include "tests/app/actor_fixture.h"
#include "tests/app/main_window_fixture.h"
#include "tests/data/session_service_fixture.h"
#include "ui/FrameMessages.h"
#include "ui/SkinFolder.h"

namespace {

namespace fs = std::filesystem;
namespace mw = app::mainwindow;

constexpr const char* kGuestId = "guest-3f2a";

class MainWindowCloseTest : public lexmora_test::SessionServiceTest {
protected:
    void TearDown() override {
        main_.reset();
        app::CancelRestartRequest();
        SessionServiceTest::TearDown();
    }

    // The sample pupil signed in online; the login's work has ended.
    PrivateInfo SignInPupil() {
        PrivateInfo info = session_->Login(kUser, kPassword);
        EXPECT_TRUE(loop_->RunUntil([&] { return window_.Has(lexmora_test::kLoginDone); }, kLimit));
        EXPECT_TRUE(WaitForLoginEnd());
        FinishSignIn(info);
        return info;
    }

    // A guest's session, as the login page makes it.
    PrivateInfo EnterAsGuest() {
        PrivateInfo info;
        info.user = "guest";
        info.id = "-1";
        info.nickname = "游客";
        info.password = "wafer";
        FinishSignIn(info);
        return info;
    }

    CLexmoraDlg& Open(const PrivateInfo& info) {
        main_ = std::make_unique<CLexmoraDlg>(MainWindowSession{info, kGuestId, session_});
        EXPECT_TRUE(main_->Create());
        main_->ShowWindow(true);
        loop_->RunPending();
        service_->ClearRequests();
        return *main_;
    }

    // Closes the window as its close part does. The pupil answers the
    // preview, if one shows, with its OK part.
    void Close(unsigned how = platform::WM_CLOSE) {
        AnswerThePreview(*main_);
        platform::SendMessage(main_->Handle(), how);
        loop_->RunPending();
    }

    // Looks at the preview when one is up at the next loop step, asks for a
    // second close meanwhile, and closes the preview.
    void AnswerThePreview(CLexmoraDlg& main) {
        actor_.Later([this, &main] {
            CTip_Dlg& tip = main.GetTip();
            previewShown_ = tip.IsCreated();
            if (!previewShown_) return;
            previewDay_ = tip.DayText();
            previewCount_ = tip.CountText();
            mainShownUnderPreview_ = main.IsWindowVisible() || main.GetPart(mw::Part::Quit).IsWindowVisible() ||
                                     main.GetPage(CLexmoraDlg::Tab::Book)->IsWindowVisible() ||
                                     main.GetHelpPanel().IsWindowVisible();
            // A second close while the first runs does nothing.
            platform::SendMessage(main.Handle(), platform::WM_CLOSE);
            platform::PostMessage(tip.Handle(), WM_PNGBTN_DOWN, CTip_Dlg::kPartIndex, 0);
        });
    }

    bool HasUserFile(const std::string& name) { return fs::exists(UserDir() / name); }
    int Posts(const std::string& path) {
        int n = 0;
        for (const auto& request : service_->RequestsTo(path)) n += request.method == "POST" ? 1 : 0;
        return n;
    }
    std::vector<service::ServiceRequest> GuestExits() {
        std::vector<service::ServiceRequest> exits;
        for (const auto& request : service_->RequestsTo("/kestrana/guest_enter/")) {
            if (request.Param("type") == "2") exits.push_back(request);
        }
        return exits;
    }

    ui::ScopedSkinFolder skin_{CPathConfig::GetInstance().GetSkinDir()};
    lexmora_test::TestPages pages_;
    pages::ScopedMainWindowPages makers_{pages_.Makers()};
    app::ScopedUrlRecorder browser_;
    lexmora_test::Actor actor_;
    std::unique_ptr<CLexmoraDlg> main_;
    bool previewShown_ = false;
    bool mainShownUnderPreview_ = true;
    std::string previewDay_;
    std::string previewCount_;
};

// {registered, guest} x {online, offline}: which caches are written and
// which sent, and how the session ends at the service.
TEST_F(MainWindowCloseTest, WhatClosingDoesForWhom) {
    struct Case {
        const char* what;
        bool guest;
        bool offline;
        // Cache files left in the user's folder afterwards.
        bool unfamiliarCacheLeft;
        bool userBookCacheLeft;
        int unfamiliarUploads;
        int userBookUploads;
        std::vector<std::string> logPage;  // "write" / "upload"
        int logouts;
        int guestExits;
    };
    const Case cases[] = {
        {"registered, online", false, false, false, false, 1, 1, {"write", "upload"}, 1, 0},
        {"registered, offline", false, true, true, true, 0, 0, {"write"}, 0, 0},
        {"guest, online", true, false, false, false, 0, 0, {"write", "upload"}, 0, 1},
        {"guest, offline", true, true, false, false, 0, 0, {"write"}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateInfo info = c.guest ? EnterAsGuest() : SignInPupil();
        info.offline = c.offline ? 1 : 0;
        const fs::path folder = c.guest ? home_ / "User" / "guest" : UserDir();
        Open(info);
        Close();
        EXPECT_TRUE(main_->IsClosing());
        EXPECT_EQ(fs::exists(folder / "unfamiliarWords_cache.xml"), c.unfamiliarCacheLeft);
        EXPECT_EQ(fs::exists(folder / "userbook_cache.xml"), c.userBookCacheLeft);
        EXPECT_EQ(Posts("/updateunfamiliarwords/"), c.unfamiliarUploads);
        EXPECT_EQ(Posts("/update_userbook/"), c.userBookUploads);
        std::vector<std::string> logCalls;
        for (const std::string& call : pages_.log->calls) logCalls.push_back(call.substr(0, call.find(' ')));
        EXPECT_EQ(logCalls, c.logPage);
        const std::string logCache = (folder / "studylog_cache.xml").string();
        EXPECT_EQ(pages_.log->calls[0],
                  "write " + logCache + " " + (folder / "log.db").string() + " " + info.id + " " + kGuestId);
        EXPECT_EQ(static_cast<int>(service_->RequestsTo("/logout/").size()), c.logouts);
        ASSERT_EQ(static_cast<int>(GuestExits().size()), c.guestExits);
        if (c.guestExits) {
            EXPECT_EQ(GuestExits()[0].Param("id"), kGuestId);
        }
        if (c.logouts) {
            EXPECT_EQ(service_->RequestsTo("/logout/")[0].Param("user"), kUser);
        }
        EXPECT_FALSE(app::IsRestartRequested());

        main_.reset();
        CUser::DestroyInstance();
        session_ = CUser::GetInstance();
        session_->SetNotifyWindow(window_.Handle(), lexmora_test::kTestLoginMessages);
        fs::remove_all(home_ / "User");
    }
}

// A study or test window giving the controls back leaves a registered
// pupil's textbook state as its cache file at once, so a program killed
// before its close hands that progress to the next sign-in; a guest's
// state is never sent, so a guest gets none.
TEST_F(MainWindowCloseTest, ControlsGivenBackKeepTheTextbookStateForTheNextSignIn) {
    Open(SignInPupil());
    ASSERT_FALSE(HasUserFile("userbook_cache.xml"));
    platform::SendMessage(main_->Handle(), WM_DISABLE_MAIN_CONTROLS);
    EXPECT_FALSE(HasUserFile("userbook_cache.xml"));
    // A study or test window ending, and a textbook chosen that was already here.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"controls given back", [&] { platform::SendMessage(main_->Handle(), WM_ENABLE_MAIN_CONTROLS); }},
        {"textbook chosen",
         [&] { platform::SendMessage(main_->Handle(), WM_BOOKDOWNLOADED, std::string("pep3a"), 0); }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        fs::remove(UserDir() / "userbook_cache.xml");
        change();
        ASSERT_TRUE(HasUserFile("userbook_cache.xml"));
        EXPECT_NE(testsupport::ReadFile(UserDir() / "userbook_cache.xml").find("code=\"pep3a_unit_00001\""),
                  std::string::npos);
    }
    EXPECT_EQ(Posts("/update_userbook/"), 0) << "written, not sent: the close or the next sign-in sends it";
    main_.reset();
    CUser::DestroyInstance();
    session_ = CUser::GetInstance();
    session_->SetNotifyWindow(window_.Handle(), lexmora_test::kTestLoginMessages);

    Open(EnterAsGuest());
    platform::SendMessage(main_->Handle(), WM_ENABLE_MAIN_CONTROLS);
    EXPECT_FALSE(fs::exists(home_ / "User" / "guest" / "userbook_cache.xml"));
}

// The uploads sent what the user's folder held; the service took them, so
// the files are gone and the words that left the book with them too.
TEST_F(MainWindowCloseTest, TheUploadsCarryTheUsersState) {
    const PrivateInfo info = SignInPupil();
    Open(info);
    Close();
    const std::vector<std::string> words = service_->Uploads().Bodies("/updateunfamiliarwords/");
    ASSERT_EQ(words.size(), 1u);
    EXPECT_NE(words[0].find("<user id=\"1001\">"), std::string::npos) << words[0];
    EXPECT_NE(words[0].find("code=\"pep3a_unit_00001_04\""), std::string::npos);
    const std::vector<std::string> books = service_->Uploads().Bodies("/update_userbook/");
    ASSERT_EQ(books.size(), 1u);
    EXPECT_NE(books[0].find("<book code=\"pep3a\""), std::string::npos) << books[0];
}

// The session ends at the service only after the three uploads: a logout
// first would have the service refuse them.
TEST_F(MainWindowCloseTest, TheLogoutComesAfterTheThreeUploads) {
    const PrivateInfo info = SignInPupil();
    Open(info);
    pages_.log->onUpload = [] {
        std::string reply;
        (void)CHttpRequest().Post(Settings::ServiceUrl() + service::kStudyLogUploadPath, "<xml/>", reply);
    };
    Close();
    std::vector<std::string> order;
    for (const service::ServiceRequest& request : service_->Requests()) {
        const bool upload = request.method == "POST" &&
                            (request.path == "/updateunfamiliarwords/" || request.path == "/update_userbook/" ||
                             request.path == service::kStudyLogUploadPath);
        if (upload || request.path == "/logout/") order.push_back(request.path);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"/updateunfamiliarwords/", "/update_userbook/",
                                               service::kStudyLogUploadPath, "/logout/"}));
}

// Each step runs on its own: an upload the service refuses keeps its cache
// file for the next start, and the steps after it still run.
TEST_F(MainWindowCloseTest, AFailedUploadKeepsItsCacheAndTheRestGoesOn) {
    const PrivateInfo info = SignInPupil();
    Open(info);
    service_->SetFault("/updateunfamiliarwords/", service::Fault::Answer(500, ""));
    Close();
    EXPECT_TRUE(HasUserFile("unfamiliarWords_cache.xml"));
    EXPECT_FALSE(HasUserFile("userbook_cache.xml"));
    EXPECT_EQ(Posts("/update_userbook/"), 1);
    EXPECT_EQ(service_->RequestsTo("/logout/").size(), 1u);
}

// The preview tells the next review day of the pupil's book and how many
// words it holds: of the sample's words one is due on 2027-03-04, two on
// 2027-03-05, and the fourth has left the book.
TEST_F(MainWindowCloseTest, ThePreviewShowsTheNextReviewDay) {
    const PrivateInfo info = SignInPupil();
    platform::ScopedTimeZone zone("CST-8");
    auto clock = std::make_shared<platform::FakeClock>(ParseTime("2027-03-03 12:00:00"));
    platform::ScopedClock scoped(clock);
    Open(info);
    Close();
    EXPECT_TRUE(previewShown_);
    EXPECT_FALSE(mainShownUnderPreview_) << "the window and its parts are gone while the preview shows";
    EXPECT_EQ(previewDay_, "明天(2027.3.4)");
    EXPECT_EQ(previewCount_, "1");
    EXPECT_FALSE(main_->GetTip().IsCreated());
    // The second close asked for during the preview sent nothing more.
    EXPECT_EQ(service_->RequestsTo("/logout/").size(), 1u);
}

// On 2027-03-05 two words are still due that day.
TEST_F(MainWindowCloseTest, NoPreviewWhileWordsAreDueToday) {
    const PrivateInfo info = SignInPupil();
    platform::ScopedTimeZone zone("CST-8");
    auto clock = std::make_shared<platform::FakeClock>(ParseTime("2027-03-05 07:00:00"));
    platform::ScopedClock scoped(clock);
    Open(info);
    Close();
    EXPECT_FALSE(previewShown_);
    EXPECT_EQ(service_->RequestsTo("/logout/").size(), 1u);
}

// "切换用户": the window closes as usual and the program is to start again
// without the automatic login.
TEST_F(MainWindowCloseTest, ASwitchOfUsersRestartsTheProgram) {
    const PrivateInfo info = SignInPupil();
    Open(info);
    Close(WM_SWITCHUSER);
    EXPECT_TRUE(main_->IsClosing());
    EXPECT_TRUE(main_->IsRestartChosen());
    EXPECT_TRUE(app::IsRestartRequested());
    EXPECT_EQ(service_->RequestsTo("/logout/").size(), 1u);
}

// While the plan editor runs over the window, a tab brings the editor to
// the front (the tab is drawn pressed, the page stays), and a close from a
// part, the menu or a switch of users is refused; after the editor the
// window closes as usual.
TEST_F(MainWindowCloseTest, ThePlanEditorKeepsTheWindowOpen) {
    const PrivateInfo info = SignInPupil();
    Open(info);
    bool inside = false;
    platform::ScopedPopupMenuRecorder menus;
    pages_.planEditorWhileOpen = [&](lexmora_test::TestPlanEditor& editor) {
        actor_.Later([&] {
            inside = true;
            EXPECT_TRUE(main_->IsModalOpen());
            platform::SendMessage(main_->Handle(), WM_PNGBTN_DOWN, mw::kUnWordsIndex, 0);
            EXPECT_EQ(platform::GetForegroundWindow(), editor.Handle());
            EXPECT_TRUE(main_->GetPart(mw::Part::UnWords).IsPressed());
            EXPECT_TRUE(main_->GetPage(CLexmoraDlg::Tab::Book)->IsWindowVisible());
            EXPECT_FALSE(main_->GetPage(CLexmoraDlg::Tab::UnfamiliarWords)->IsWindowVisible());
            EXPECT_EQ(pages_.unfamiliarWords->refreshes, 0);
            platform::SendMessage(main_->Handle(), WM_PNGBTN_DOWN, mw::kQuitIndex, 0);
            platform::SendMessage(main_->Handle(), WM_PNGBTN_DOWN, mw::kMenuIndex, 0);  // no menu opens
            platform::SendMessage(main_->Handle(), platform::WM_COMMAND, CLexmoraDlg::kMenuExit, 0);
            platform::SendMessage(main_->Handle(), WM_SWITCHUSER);
            EXPECT_FALSE(main_->IsClosing());
            EXPECT_FALSE(main_->IsRestartChosen());
            EXPECT_TRUE(main_->IsWindowVisible());
            editor.EndDialog(platform::IDOK);
        });
    };
    platform::SendMessage(main_->Handle(), WM_CREATEPLAN, "创建计划", 0);
    EXPECT_TRUE(inside);
    EXPECT_TRUE(menus->Requests().empty());
    ASSERT_EQ(pages_.planEditorRuns, 1);
    EXPECT_FALSE(main_->IsModalOpen());
    EXPECT_EQ(pages_.planView->calls.back(), "unit ''");  // a plan was made: the view shows it
    EXPECT_TRUE(service_->RequestsTo("/logout/").empty());
    Close();
    EXPECT_TRUE(main_->IsClosing());
    EXPECT_EQ(service_->RequestsTo("/logout/").size(), 1u);
}

// The plan editor gets the link's text and the main window's rectangle.
TEST_F(MainWindowCloseTest, ThePlanEditorOpensOverTheWindow) {
    const PrivateInfo info = SignInPupil();
    Open(info);
    std::string title;
    platform::Rect rect;
    pages_.planEditorWhileOpen = [&](lexmora_test::TestPlanEditor& editor) {
        title = editor.title;
        rect = editor.rect;
        editor.EndDialog(platform::IDCANCEL);
    };
    platform::SendMessage(main_->Handle(), WM_CREATEPLAN, "修改计划", 0);
    EXPECT_EQ(title, "修改计划");
    EXPECT_EQ(rect, main_->GetWindowRect());
    EXPECT_TRUE(pages_.planView->calls.empty() || pages_.planView->calls.back() != "unit ''");
}

// The registration frame that a guest opens from the textbook page runs
// over the main window like a study window: the close part, the menu's
// "退出" and the window manager's close are refused while it is up, and its
// way back to the login closes the window for a switch of users.
TEST_F(MainWindowCloseTest, TheRegistrationFrameKeepsTheWindowOpenUntilItGoesBackToTheLogin) {
    Open(EnterAsGuest());
    CRegisterDlg registration(pages_.book->Handle());
    registration.SetNotifyWindow(main_->Handle());
    registration.SetOffsetMode(1);
    bool inside = false;
    actor_.Later([&] {
        actor_.Later([&] {
            inside = true;
            EXPECT_TRUE(main_->IsModalOpen());
            EXPECT_EQ(registration.GetOwnerWindow(), main_->Handle());
            EXPECT_FALSE(registration.IsShownInTaskbar());
            platform::SendMessage(main_->Handle(), WM_PNGBTN_DOWN, mw::kQuitIndex, 0);
            platform::SendMessage(main_->Handle(), platform::WM_COMMAND, CLexmoraDlg::kMenuExit, 0);
            platform::SendMessage(main_->Handle(), platform::WM_CLOSE);
            EXPECT_FALSE(main_->IsClosing());
            EXPECT_TRUE(main_->IsWindowVisible());
            EXPECT_TRUE(GuestExits().empty());
            auto& page = dynamic_cast<platform::FakePage&>(*registration.Page().GetPage());
            page.FinishLoad();
            EXPECT_TRUE(page.CallExternal("returnlogin", {""}));
        });
    });
    EXPECT_EQ(registration.DoModal(), platform::IDOK);
    ASSERT_TRUE(inside);
    AnswerThePreview(*main_);
    loop_->RunPending();
    EXPECT_TRUE(main_->IsClosing());
    EXPECT_TRUE(main_->IsRestartChosen());
    EXPECT_TRUE(app::IsRestartRequested());
    EXPECT_EQ(GuestExits().size(), 1u);
}

// The menu's site jumps sign the user in by the user name, not the nickname.
TEST_F(MainWindowCloseTest, TheMenusSiteJumpsOpenTheHomePageAndTheClass) {
    service::RegisterSiteEndpoints(service_.Service());
    ScopedSetting site(Setting::MakerSiteUrl, service_->BaseUrl());
    const PrivateInfo info = SignInPupil();
    ASSERT_NE(info.nickname, info.user);
    Open(info);
    platform::SendMessage(main_->Handle(), platform::WM_COMMAND, CLexmoraDlg::kMenuHomePage, 0);
    platform::SendMessage(main_->Handle(), platform::WM_COMMAND, CLexmoraDlg::kMenuClassPage, 0);
    ASSERT_EQ(browser_.Urls().size(), 2u);
    const std::pair<std::string, const char*> jumps[] = {{browser_.Urls()[0], "&url=%2Fhomepage%2F"},
                                                         {browser_.Urls()[1], "&url=%2Fclass%2F"}};
    for (const auto& [url, path] : jumps) {
        EXPECT_NE(url.find(path), std::string::npos) << url;
        EXPECT_NE(url.find("&username=" + info.user + "&"), std::string::npos) << url;
        EXPECT_FALSE(CHttpRequest().Get(url).value.empty()) << "the site refused " << url;
    }
}

// The main window opens the signed-in user's instant-word store: what a
// guest's study session keeps lands in the guest's own book.
TEST_F(MainWindowCloseTest, TheWindowOpensTheUsersInstantWordStore) {
    Open(EnterAsGuest());
    tagWord word;
    word.code = "pep3a_unit_00001_07";
    word.spell = "kite";
    word.chinese = "风筝";
    CMemoryWords& store = session_->MemoryWords();
    ASSERT_EQ(store.AddWord(&word, "pep3a_unit_00001"), 0);
    store.SaveWords();
    CDBAccess db;
    db.OpenUnfamiliarWordsDb((home_ / "User" / "guest" / wordbook::kDatabaseFile).string());
    std::vector<std::string> codes;
    for (const WordRecord& row : unfamiliarwordsdb::LoadRowsWithoutSound(db)) codes.push_back(row.Code);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "pep3a_unit_00001_07"), codes.end());
}

// The first textbook page is the user's current textbook.
TEST_F(MainWindowCloseTest, TheTextbookPageStartsOnTheCurrentTextbook) {
    const PrivateInfo info = SignInPupil();
    Open(info);
    EXPECT_EQ(pages_.book->books, std::vector<std::string>{"pep3a"});
}

// The modal run of the start-up ends with the close.
TEST_F(MainWindowCloseTest, TheModalRunEndsWithTheClose) {
    const PrivateInfo info = SignInPupil();
    CLexmoraDlg main(MainWindowSession{info, kGuestId, session_});
    actor_.Later([&] {
        actor_.Later([&] {
            AnswerThePreview(main);
            platform::SendMessage(main.Handle(), platform::WM_CLOSE);
        });
    });
    EXPECT_EQ(main.DoModal(), platform::IDOK);
    EXPECT_TRUE(main.IsClosing());
}

}  // namespace
