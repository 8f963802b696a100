// The login frame headless: its parts and page, the update check's
// question and what each answer does, the guest id at set-up, ending with
// OK after a sign-in, and closing while the login work runs. Then the
// start-up work beside the page: servers that never answer, answers that
// come late, and each race of those answers with the pupil.

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/Login_Dlg.h"
#include "data/app/PathConfig.h"
#include "data/app/UpdateListSignature.h"
#include "data/app/Version.h"
#include "data/common/Base64.h"
#include "data/common/Ed25519.h"
#include "data/startup/GuestId.h"
#include "pages/WindowMessages.h"
#include "platform/Clock.h"
#include "tests/app/login_fixture.h"
#include "tests/common/Files.h"
#include "tests/common/MuteServer.h"
#include "ui/FrameMessages.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lexmora_test::StepRunner;

class LoginFrameTest : public lexmora_test::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        fs::create_directories(programFolder);
        frame.SetPageName("login.htm");
        frame.SetProgramFolder(programFolder.string() + "/");
    }

    // The updater of the program folder: a script that notes it ran, then
    // what is given (kShows: the word that its window shows).
    void PutUpdater(const std::string& then, const fs::path& at = {}) const {
        const fs::path path = at.empty() ? programFolder / "updater" : at;
        testsupport::WriteFile(path, "#!/bin/sh\necho \"$0\" >> '" + ranLog.string() + "'\n" + then);
        fs::permissions(path, static_cast<fs::perms>(0755));
    }
    static constexpr const char* kShows = "printf 1 >&\"$LEXMORA_READY_FD\"\n";

    // Runs a frame until its login page shows and the update check is done,
    // then closes it; whether the page showed.
    static bool RunUntilTheLoginPageShows(CLogin_Dlg& frame) {
        bool pageShown = false;
        StepRunner steps({[&] {
            if (!frame.LoginPage().IsPageCreated() || !frame.IsUpdateCheckDone()) return false;
            pageShown = frame.LoginPage().IsWindowVisible();
            platform::SendMessage(frame.Handle(), platform::WM_CLOSE);
            return true;
        }});
        EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
        return pageShown;
    }

    void ServeUpdateList(const std::string& list) {
        service->Route("/upgrade/update.py", [list](const service::ServiceRequest&) {
            return service::ServiceReply{200, list, "text/plain"};
        });
    }
    // A list of one file, signed with the key the program trusts, for a version newer than any.
    std::string SignedList(const std::string& version = "65535.0.0.0") const {
        return SignUpdateList("Lexmora|sha256=" + std::string(64, 'a') + " size=1\n", version, releaseKey);
    }
    platform::FakePage& Page() { return dynamic_cast<platform::FakePage&>(*frame.LoginPage().GetPage()); }
    bool PageReady() { return frame.LoginPage().GetPage() != nullptr; }

    fs::path programFolder = home.Path() / "program";
    fs::path ranLog = home.Path() / "updaters-run";
    Ed25519PrivateKey releaseKey = Ed25519PrivateKey::Generate();
    ScopedSetting trusted{Setting::UpdatePublicKey, EncodeBase64(releaseKey.PublicKey())};
    CLogin_Dlg frame;
};

TEST_F(LoginFrameTest, TheFrameCarriesItsPartsAndPageAtTheirPlaces) {
    ASSERT_TRUE(frame.Create(0));
    loop->RunPending();
    EXPECT_EQ(frame.GetWindowText(), "Quorvel");
    EXPECT_EQ(frame.GetWindowRect(), (platform::Rect{0, 0, 382, 290})) << "top-left, not centred";
    EXPECT_EQ(frame.GetBkImage(), skin.Img("bg2.png"));
    const auto& minimize = frame.MinimizePart();
    const auto& close = frame.ClosePart();
    EXPECT_EQ(minimize.GetIndex(), CCommonDlg::kMinimizePart);
    EXPECT_EQ(close.GetIndex(), CCommonDlg::kClosePart);
    EXPECT_EQ(minimize.GetWindowRect().x, 382 - 75);
    EXPECT_EQ(close.GetWindowRect().x, 382 - 50);
    EXPECT_TRUE(minimize.IsWindowVisible() && close.IsWindowVisible());
    EXPECT_EQ(frame.LoginPage().GetWindowRect(), (platform::Rect{6, 34, 370, 250}));
    EXPECT_TRUE(frame.LoginPage().IsPageCreated());
    EXPECT_EQ(Page().Navigations(), std::vector<std::string>{CDHtmlDialog::LocalPageUrl("login.htm")});

    platform::SendMessage(frame.Handle(), WM_PNGBTN_DOWN, CCommonDlg::kMinimizePart);
    EXPECT_TRUE(frame.IsIconic());
    EXPECT_TRUE(frame.IsMinimizedByPart());
}

TEST_F(LoginFrameTest, TheSetUpGetsTheInstallationAGuestId) {
    ASSERT_TRUE(frame.Create(0));
    ASSERT_TRUE(WaitFor([&] { return frame.IsGuestIdDone(); }));
    EXPECT_TRUE(IsGuestIdToken(theApp.m_szGuestId)) << theApp.m_szGuestId;
    EXPECT_EQ(theApp.ReportIdentity().guestId, theApp.m_szGuestId);
    EXPECT_EQ(guestIds->SetUps(), std::set<std::string>{theApp.m_szGuestId});
    EXPECT_TRUE(fs::exists(CPathConfig::GetInstance().GetAppDataDir() + kGuestIdFileName));
}

// The question comes over the page, which showed first; agreeing ends the
// frame by itself once the updater's window is there.
TEST_F(LoginFrameTest, AnUpdateIsOfferedOverThePageAndAgreeingEndsTheProgramOnceTheUpdaterShows) {
    ServeUpdateList(SignedList());
    PutUpdater(kShows);
    bool pageShownAtTheQuestion = false;
    boxes->SetResponder([&](const platform::MessageBoxRequest&) {
        pageShownAtTheQuestion = frame.LoginPage().IsPageCreated() && frame.LoginPage().IsWindowVisible();
        return platform::IDOK;
    });
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL) << "ended by the frame itself";
    EXPECT_EQ(testsupport::ReadFile(ranLog), (programFolder / "updater").string() + "\n");
    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, "Quorvel有最新版本，是否更新？");
    EXPECT_EQ(boxes->Requests()[0].caption, "自动升级");
    EXPECT_EQ(boxes->Requests()[0].flags & 0xF, platform::MB_OKCANCEL);
    EXPECT_TRUE(pageShownAtTheQuestion);
    EXPECT_EQ(testsupport::ReadFile(DataDir() + "update/update.txt"), SignedList());
}

// Agreeing to an update with an updater that never comes up leaves the
// pupil with the login, and a word why, not with nothing.
TEST_F(LoginFrameTest, AnUpdaterThatDoesNotComeUpIsSaidAndTheLoginGoesOn) {
    ServeUpdateList(SignedList());
    struct Case {
        const char* name;
        std::function<void()> put;
    } cases[] = {
        {"missing", [] {}},
        {"ends before its window", [this] { PutUpdater("exit 1\n"); }},
        {"not runnable",
         [this] {
             PutUpdater(kShows);
             fs::permissions(programFolder / "updater", static_cast<fs::perms>(0644));
         }},
    };
    for (const Case& c : cases) {
        fs::remove(programFolder / "updater");
        c.put();
        boxes->Clear();
        boxes->QueueAnswer(platform::IDOK);
        boxes->QueueAnswer(platform::IDOK);
        CLogin_Dlg another;
        another.SetPageName("login.htm");
        another.SetProgramFolder(programFolder.string() + "/");
        EXPECT_TRUE(RunUntilTheLoginPageShows(another)) << c.name;
        EXPECT_EQ(BoxTexts(),
                  (std::vector<std::string>{"Quorvel有最新版本，是否更新？", "自动更新程序无法启动，请稍后再试。"}))
            << c.name;
    }
}

// A new updater that an earlier update left staged is the one that starts.
TEST_F(LoginFrameTest, TheStagedUpdaterIsPutInPlaceBeforeItStarts) {
    ServeUpdateList(SignedList());
    PutUpdater("exit 1\n");
    const fs::path staged = DataDir() + "update/updater";
    PutUpdater(kShows, staged);
    const std::string newUpdater = testsupport::ReadFile(staged);
    boxes->QueueAnswer(platform::IDOK);
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(testsupport::ReadFile(programFolder / "updater"), newUpdater);
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Quorvel有最新版本，是否更新？"});
}

// A kill or a power failure in the middle of an installation: the next start
// has the updater finish it, without asking again and without the server.
TEST_F(LoginFrameTest, AnInstallationCutOffIsFinishedByTheUpdaterWithoutAQuestion) {
    testsupport::WriteFile(DataDir() + "update/installing.txt", SignedList());
    PutUpdater(kShows);
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    EXPECT_TRUE(boxes->Requests().empty());
    EXPECT_EQ(testsupport::ReadFile(ranLog), (programFolder / "updater").string() + "\n");
    EXPECT_TRUE(service->RequestsTo("/upgrade/update.py").empty());
}

TEST_F(LoginFrameTest, DecliningTheUpdateGoesOnToTheLogin) {
    ServeUpdateList(SignedList());
    boxes->QueueAnswer(platform::IDCANCEL);
    EXPECT_TRUE(RunUntilTheLoginPageShows(frame));
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

// The pupil is asked only for what the updater will take.
TEST_F(LoginFrameTest, OnlyASignedListOfANewerVersionAsks) {
    const std::string unsigned_ = "Lexmora|sha256=" + std::string(64, 'a') + " size=1\n";
    for (const std::string& list : {std::string(), std::string("<html><body>Sign in to the Wi-Fi</body></html>"),
                                    unsigned_, SignedList(GetAppVersion()), SignedList("0.0.0.1"),
                                    SignUpdateList(unsigned_, "65535.0.0.0", Ed25519PrivateKey::Generate())}) {
        ServeUpdateList(list);
        CLogin_Dlg another;
        another.SetPageName("login.htm");
        ASSERT_TRUE(another.Create(0));
        ASSERT_TRUE(WaitFor([&] { return another.IsUpdateCheckDone(); }));
        EXPECT_TRUE(boxes->Requests().empty()) << list;
    }
}

TEST_F(LoginFrameTest, ASignInEndsTheFrameWithOk) {
    StepRunner steps({[&] {
        if (!PageReady()) return false;
        lexmora_test::PlayLoginPage(Page());
        Page().FinishLoad();
        Page().ClickElement("EXPERIENCE");
        return true;
    }});
    EXPECT_EQ(frame.DoModal(), platform::IDOK);
    EXPECT_EQ(theApp.m_info.user, "guest");
}

TEST_F(LoginFrameTest, ClosingWhileTheLoginWorkRunsWaitsForTheDataToBeBack) {
    service->SetFault("/getbook/", service::Fault::Delay(300ms));
    bool stillRunningAtClose = false;
    StepRunner steps({
        [&] {
            if (!PageReady()) return false;
            lexmora_test::PlayLoginPage(Page());
            Page().FinishLoad();
            Page().SetElement("t_loginname", "pupil");
            Page().SetElement("t_loginpwd", "lexmora");
            Page().ClickElement("LOGIN");
            return true;
        },
        [&] {
            if (!fs::exists(DataDir() + "temp/pupil/userbook.db")) return false;
            stillRunningAtClose = theApp.m_pUser->IsLoginRunning();
            platform::PostMessage(frame.Handle(), WM_PNGBTN_DOWN, CCommonDlg::kClosePart);
            return true;
        },
    });
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    EXPECT_TRUE(stillRunningAtClose);
    EXPECT_FALSE(theApp.m_pUser->IsLoginRunning()) << "waited for";
    EXPECT_TRUE(fs::exists(DataDir() + "User/pupil/userbook.db"));
    EXPECT_FALSE(fs::exists(DataDir() + "temp/pupil/userbook.db"));
    EXPECT_FALSE(frame.LoginPage().IsLoginBusy());
}

// ---- The start-up work beside the page ------------------------------------

// A request that is answered only once the test opens the gate (or the test ends).
class Gate {
public:
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void Wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

class StartUpWorkTest : public LoginFrameTest {
protected:
    void TearDown() override {
        listGate->Open();
        idGate->Open();
        LoginFrameTest::TearDown();
    }

    // The update server accepts and never answers.
    void HangUpdateServer() { hungUpdates = std::make_unique<ScopedSetting>(Setting::UpdateServerUrl, mute.BaseUrl()); }
    // The guest-id request is taken and never answered; the rest of the service works.
    void HangGuestId() { service->SetFault(service::kGuestIdPath, service::Fault::Delay(1h)); }
    void GateUpdateList(const std::string& list) {
        service->Route("/upgrade/update.py", [gate = listGate, list](const service::ServiceRequest&) {
            gate->Wait();
            return service::ServiceReply{200, list, "text/plain"};
        });
    }
    void GateGuestId() {
        service->Route(service::kGuestIdPath, [gate = idGate, ids = guestIds](const service::ServiceRequest&) {
            gate->Wait();
            return service::ServiceReply{
                200, R"(<?xml version="1.0" encoding="utf-8"?><result><id>)" + ids->Give() + "</id></result>",
                "text/xml"};
        });
    }
    bool Asked(const std::string& path) { return !service->RequestsTo(path).empty(); }
    std::size_t LoginRequests() { return service->RequestsTo("/login/").size(); }
    std::string UserIdFile() const { return CPathConfig::GetInstance().GetAppDataDir() + kGuestIdFileName; }

    // The frame's page, played as login.htm, once it is there.
    bool PagePlayed() {
        if (!PageReady()) return false;
        if (!Page().HasFunction("setUserName")) lexmora_test::PlayLoginPage(Page());
        return true;
    }

    static std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    }

    std::shared_ptr<Gate> listGate = std::make_shared<Gate>();
    std::shared_ptr<Gate> idGate = std::make_shared<Gate>();
    testsupport::MuteServer mute;
    std::unique_ptr<ScopedSetting> hungUpdates;
};

// Neither the update server nor the guest-id service answers: the page
// shows at once, and closing the frame does not wait out their time-outs.
TEST_F(StartUpWorkTest, ThePageShowsAtOnceAndTheFrameEndsAtOnceWhileNeitherServerAnswers) {
    HangUpdateServer();
    HangGuestId();
    const auto start = std::chrono::steady_clock::now();
    std::chrono::milliseconds toPage{-1}, toEnd{-1};
    std::chrono::steady_clock::time_point closed;
    {
        CLogin_Dlg starting;
        starting.SetPageName("login.htm");
        StepRunner steps({
            [&] {
                if (!starting.LoginPage().IsPageCreated()) return false;
                toPage = Since(start);
                EXPECT_TRUE(starting.LoginPage().IsWindowVisible());
                return true;
            },
            [&] {
                // Both requests are under way and unanswered.
                if (mute.Connections() == 0 || !Asked(service::kGuestIdPath)) return false;
                EXPECT_FALSE(starting.IsUpdateCheckDone());
                EXPECT_FALSE(starting.IsGuestIdDone());
                EXPECT_EQ(theApp.m_szGuestId, "");
                closed = std::chrono::steady_clock::now();
                platform::SendMessage(starting.Handle(), platform::WM_CLOSE);
                return true;
            },
        });
        EXPECT_EQ(starting.DoModal(), platform::IDCANCEL);
    }
    toEnd = Since(closed);
    // Margins for a loaded machine: the page comes in milliseconds, and a
    // cancelled request ends within about a second.
    EXPECT_LT(toPage, 2s);
    EXPECT_LT(toEnd, 4s) << "the frame waited for a server";
    EXPECT_TRUE(boxes->Requests().empty());
    EXPECT_FALSE(fs::exists(UserIdFile()));
    RecordProperty("page_ms", static_cast<int>(toPage.count()));
    RecordProperty("end_ms", static_cast<int>(toEnd.count()));
}

// The list comes once the pupil has the page: the question is asked then, over it.
TEST_F(StartUpWorkTest, AListThatComesLateIsAskedAboutThen) {
    GateUpdateList(SignedList());
    boxes->QueueAnswer(platform::IDCANCEL);
    bool pageShownAtTheQuestion = false;
    StepRunner steps({
        [&] {
            if (!frame.LoginPage().IsPageCreated() || !Asked("/upgrade/update.py")) return false;
            EXPECT_TRUE(boxes->Requests().empty()) << "nothing to ask yet";
            listGate->Open();
            return true;
        },
        [&] {
            if (!frame.IsUpdateCheckDone()) return false;
            pageShownAtTheQuestion = frame.LoginPage().IsWindowVisible();
            platform::SendMessage(frame.Handle(), platform::WM_CLOSE);
            return true;
        },
    });
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Quorvel有最新版本，是否更新？"});
    EXPECT_TRUE(pageShownAtTheQuestion);
    EXPECT_FALSE(fs::exists(ranLog)) << "declined";
}

// The pupil was quicker than the update server: no question over a sign-in.
// The list stays for the next start, which asks again.
TEST_F(StartUpWorkTest, AnOfferThatComesOnceASignInHasBegunIsNotShown) {
    GateUpdateList(SignedList());
    service->SetFault("/getbook/", service::Fault::Delay(300ms));
    StepRunner steps({
        [&] {
            if (!PagePlayed()) return false;
            Page().FinishLoad();
            Page().SetElement("t_loginname", "pupil");
            Page().SetElement("t_loginpwd", "lexmora");
            Page().ClickElement("LOGIN");
            EXPECT_TRUE(frame.LoginPage().IsLoginBusy());
            listGate->Open();
            return true;
        },
    });
    EXPECT_EQ(frame.DoModal(), platform::IDOK);
    EXPECT_TRUE(boxes->Requests().empty());
    EXPECT_TRUE(frame.IsUpdateCheckDone());
    EXPECT_EQ(theApp.m_info.user, "pupil");
}

// The pupil is inside another box (here the refusal of a wrong password)
// when the offer comes: the question waits until that box is answered,
// rather than coming up inside it and cutting it off.
TEST_F(StartUpWorkTest, AnOfferThatComesWhileThePupilIsInAnotherBoxWaitsForIt) {
    GateUpdateList(SignedList());
    bool refusalAnswered = false;
    bool offerHeldInsideTheRefusal = false;
    bool askedAfterTheRefusal = false;
    boxes->SetResponder([&](const platform::MessageBoxRequest& request) {
        if (request.caption == "登录") {
            listGate->Open();
            offerHeldInsideTheRefusal = WaitFor([&] { return frame.IsUpdateOfferWaiting(); }, 5s);
            refusalAnswered = true;
            return static_cast<int>(platform::IDOK);
        }
        askedAfterTheRefusal = refusalAnswered;
        return static_cast<int>(platform::IDCANCEL);
    });
    StepRunner steps({
        [&] {
            if (!PagePlayed()) return false;
            Page().FinishLoad();
            Page().SetElement("t_loginname", "pupil");
            Page().SetElement("t_loginpwd", "wrong");
            Page().ClickElement("LOGIN");
            return true;
        },
        [&] {
            if (!frame.IsUpdateCheckDone()) return false;
            platform::SendMessage(frame.Handle(), platform::WM_CLOSE);
            return true;
        },
    });
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"用户名或密码错误，请重新登录", "Quorvel有最新版本，是否更新？"}));
    EXPECT_TRUE(offerHeldInsideTheRefusal);
    EXPECT_TRUE(askedAfterTheRefusal);
}

// A remembered account with the automatic login: the login waits for the
// update check, so the pupil is asked first, whether the list comes before
// the page has loaded (the question is up as it completes) or after.
TEST_F(StartUpWorkTest, TheAutomaticLoginWaitsForTheUpdateQuestion) {
    SaveAccount("pupil", "lexmora", true, true, "2027-03-02 08:00:00");
    auto clock = std::make_shared<platform::FakeClock>(1'800'000'000);
    platform::ScopedClock fake(clock);
    for (const bool listBeforeLoad : {true, false}) {
        SCOPED_TRACE(listBeforeLoad ? "the list comes before the page has loaded" : "the list comes after");
        service->ClearRequests();
        boxes->Clear();
        auto gate = std::make_shared<Gate>();
        service->Route("/upgrade/update.py", [gate, list = SignedList()](const service::ServiceRequest&) {
            gate->Wait();
            return service::ServiceReply{200, list, "text/plain"};
        });
        std::size_t loginsAtTheQuestion = 99;
        bool waitingAtTheQuestion = false;
        CLogin_Dlg another;
        another.SetPageName("login.htm");
        auto page = [&]() -> platform::FakePage& {
            return dynamic_cast<platform::FakePage&>(*another.LoginPage().GetPage());
        };
        boxes->SetResponder([&](const platform::MessageBoxRequest&) {
            if (listBeforeLoad) page().FinishLoad();
            loginsAtTheQuestion = LoginRequests();
            waitingAtTheQuestion = another.LoginPage().IsAutoLoginWaiting();
            return static_cast<int>(platform::IDCANCEL);
        });
        ASSERT_TRUE(another.Create(0));
        ASSERT_TRUE(WaitFor([&] { return another.LoginPage().GetPage() != nullptr; }));
        lexmora_test::PlayLoginPage(page());
        if (!listBeforeLoad) {
            page().FinishLoad();
            EXPECT_TRUE(another.LoginPage().IsAutoLoginWaiting());
            EXPECT_EQ(page().CallsOf("setShowPic").size(), 1u) << "the loading look while it waits";
        }
        gate->Open();
        ASSERT_TRUE(WaitFor([&] { return another.IsUpdateCheckDone(); }));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Quorvel有最新版本，是否更新？"});
        EXPECT_EQ(loginsAtTheQuestion, 0u);
        EXPECT_TRUE(waitingAtTheQuestion);
        ASSERT_TRUE(WaitFor([&] { return another.LoginPage().IsLoginBusy() || LoginRequests() > 0; }));
        EXPECT_EQ(LoginRequests(), 1u) << "declined: the automatic login goes";
        platform::SendMessage(another.Handle(), platform::WM_CLOSE);
    }
}

// An update server that never answers holds the automatic login no longer
// than its wait, measured on the loop's clock; a cancel in the meantime
// leaves the pupil at the form.
TEST_F(StartUpWorkTest, AnUpdateServerThatNeverAnswersHoldsTheAutomaticLoginOnlyForItsWait) {
    HangUpdateServer();
    SaveAccount("pupil", "lexmora", true, true, "2027-03-02 08:00:00");
    auto clock = std::make_shared<platform::FakeClock>(1'800'000'000);
    platform::ScopedClock fake(clock);
    for (const bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled ? "cancelled while it waits" : "left to wait");
        service->ClearRequests();
        CLogin_Dlg another;
        another.SetPageName("login.htm");
        ASSERT_TRUE(another.Create(0));
        ASSERT_TRUE(WaitFor([&] { return another.LoginPage().GetPage() != nullptr; }));
        auto& page = dynamic_cast<platform::FakePage&>(*another.LoginPage().GetPage());
        lexmora_test::PlayLoginPage(page);
        page.FinishLoad();
        ASSERT_TRUE(another.LoginPage().IsAutoLoginWaiting());
        if (cancelled) {
            ASSERT_TRUE(page.ClickElement("LOADING_CANCEL"));
        }

        clock->AdvanceMs(CLogin_Dlg::kAutoLoginWaitMs - 100);
        loop->RunPending();
        EXPECT_EQ(LoginRequests(), 0u);
        clock->AdvanceMs(100);
        loop->RunPending();
        EXPECT_EQ(LoginRequests(), cancelled ? 0u : 1u);
        EXPECT_FALSE(another.IsUpdateCheckDone()) << "the check still runs; an offer now would find the login begun";
        if (cancelled) {
            page.FinishLoad();  // the page loaded afresh
            EXPECT_FALSE(another.LoginPage().IsAutoLoginWaiting());
            loop->RunPending();
            EXPECT_EQ(LoginRequests(), 0u) << "once per start, never after a cancel";
        }
        platform::SendMessage(another.Handle(), platform::WM_CLOSE);
    }
}

// The guest id comes late: it is stored and handed over then, and a guest
// who enters afterwards enters with it.
TEST_F(StartUpWorkTest, AGuestIdThatComesLateIsStoredAndUsed) {
    GateGuestId();
    std::string idAtTheEntry;
    StepRunner steps({
        [&] {
            if (!PagePlayed() || !Asked(service::kGuestIdPath)) return false;
            Page().FinishLoad();
            EXPECT_FALSE(frame.IsGuestIdDone());
            EXPECT_EQ(theApp.m_szGuestId, "");
            idGate->Open();
            return true;
        },
        [&] {
            if (!frame.IsGuestIdDone()) return false;
            idAtTheEntry = theApp.m_szGuestId;
            Page().ClickElement("EXPERIENCE");
            return true;
        },
    });
    EXPECT_EQ(frame.DoModal(), platform::IDOK);
    EXPECT_TRUE(IsGuestIdToken(idAtTheEntry)) << idAtTheEntry;
    EXPECT_EQ(ReadGuestIdFile(UserIdFile()), std::optional<std::string>(idAtTheEntry));
    EXPECT_EQ(guestIds->SetUps(), std::set<std::string>{idAtTheEntry});
    EXPECT_EQ(theApp.ReportIdentity().guestId, idAtTheEntry);
    const auto entries = service->RequestsTo("/kestrana/guest_enter/");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Param("id"), idAtTheEntry);
}

// A guest who enters before the service has given the id enters with an
// empty one, as without a service; the frame's end drops the request, so
// nothing is written and the next start asks again.
TEST_F(StartUpWorkTest, AGuestWhoEntersBeforeTheGuestIdCameEntersWithAnEmptyOne) {
    GateGuestId();
    const auto start = std::chrono::steady_clock::now();
    {
        CLogin_Dlg starting;
        starting.SetPageName("login.htm");
        auto page = [&]() -> platform::FakePage& {
            return dynamic_cast<platform::FakePage&>(*starting.LoginPage().GetPage());
        };
        StepRunner steps({[&] {
            if (!starting.LoginPage().GetPage() || !Asked(service::kGuestIdPath)) return false;
            lexmora_test::PlayLoginPage(page());
            page().FinishLoad();
            page().ClickElement("EXPERIENCE");
            return true;
        }});
        EXPECT_EQ(starting.DoModal(), platform::IDOK);
    }
    EXPECT_LT(Since(start), 4s) << "the frame waited for the guest id";
    idGate->Open();
    const auto entries = service->RequestsTo("/kestrana/guest_enter/");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Param("id"), "");
    EXPECT_EQ(theApp.m_info.user, "guest");
    EXPECT_EQ(theApp.m_szGuestId, "");
    EXPECT_FALSE(fs::exists(UserIdFile()));
    EXPECT_TRUE(guestIds->SetUps().empty());
}

// Every start but the first finds the id in userid.ini: it is there before
// the page, without the service, also when the service has hung.
TEST_F(StartUpWorkTest, AStoredGuestIdIsThereAtOnceWithoutTheService) {
    HangGuestId();
    fs::create_directories(CPathConfig::GetInstance().GetAppDataDir());
    ASSERT_TRUE(WriteGuestIdFile(UserIdFile(), "2027312853041", "500777"));
    ASSERT_TRUE(frame.Create(0));
    EXPECT_TRUE(frame.IsGuestIdDone());
    EXPECT_EQ(theApp.m_szGuestId, "500777");
    EXPECT_EQ(theApp.ReportIdentity().guestId, "500777");
    loop->RunPending();
    EXPECT_FALSE(Asked(service::kGuestIdPath));
}

}  // namespace
