// The login frame headless: its parts and page, the update check's
// question and what each answer does, the guest id at set-up, ending with
// OK after a sign-in, and closing while the login work runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "data/app/GuestId.h"
#include "data/app/UpdateListSignature.h"
#include "data/app/Version.h"
#include "data/common/Base64.h"
#include "data/common/Ed25519.h"
#include "shell/Login_Dlg.h"
#include "shell/WindowMessages.h"
#include "tests/common/Files.h"
#include "tests/shell/login_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lexmora_test::StepRunner;

// Gives each test a login frame, a program folder of its own and a signing key the program trusts.
// Create runs the set-up alone, enough for looking at parts or at whether a question came; DoModal
// runs the frame to its end, with steps acting on it meanwhile.
class LoginFrameTest : public lexmora_test::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        fs::create_directories(programFolder);
        frame.SetPageName("login.htm");
        // The folder is handed over as text with its closing slash.
        frame.SetProgramFolder(programFolder.string() + "/");
    }

    // The updater of the program folder: a script that notes it ran, then
    // what is given (kShows: the word that its window shows).
    void PutUpdater(const std::string& then, const fs::path& at = {}) const {
        // An empty path means the updater's usual place in the program folder; the staged updater
        // is written elsewhere.
        const fs::path path = at.empty() ? programFolder / "updater" : at;
        // The script appends its own path, so the log tells how often an updater ran and from
        // which place.
        testsupport::WriteFile(path, "#!/bin/sh\necho \"$0\" >> '" + ranLog.string() + "'\n" + then);
        fs::permissions(path, static_cast<fs::perms>(0755));
    }
    // The shell writes a 1 to the descriptor whose number is in LEXMORA_READY_FD. A script that
    // ends without this counts as an updater that did not come up.
    static constexpr const char* kShows = "printf 1 >&\"$LEXMORA_READY_FD\"\n";

    // Runs a frame until its login page shows, then closes it; whether it showed.
    static bool RunUntilTheLoginPageShows(CLogin_Dlg& frame) {
        bool pageShown = false;
        // The step returns false until the page exists, which leaves it to be tried again.
        // Visibility is read before the close message, as the page goes with the frame.
        StepRunner steps({[&] {
            if (!frame.LoginPage().IsPageCreated()) return false;
            pageShown = frame.LoginPage().IsWindowVisible();
            platform::SendMessage(frame.Handle(), platform::WM_CLOSE);
            return true;
        }});
        EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
        return pageShown;
    }

    void ServeUpdateList(const std::string& list) {
        // The handler keeps its own copy of the list, because it is called long after this
        // function has returned.
        service->Route("/upgrade/update.py", [list](const service::ServiceRequest&) {
            return service::ServiceReply{200, list, "text/plain"};
        });
    }
    // A list of one file, signed with the key the program trusts, for a version newer than any.
    std::string SignedList(const std::string& version = "65535.0.0.0") const {
        // The 64 letters only have the shape of a SHA-256 in hex; no file with that digest is
        // needed for the offer to be made.
        return SignUpdateList("Lexmora|sha256=" + std::string(64, 'a') + " size=1\n", version, releaseKey);
    }
    // Valid only once the page exists, since it dereferences the pointer; steps ask PageReady
    // first.
    platform::FakePage& Page() { return dynamic_cast<platform::FakePage&>(*frame.LoginPage().GetPage()); }
    bool PageReady() { return frame.LoginPage().GetPage() != nullptr; }

    fs::path programFolder = home.Path() / "program";
    fs::path ranLog = home.Path() / "updaters-run";
    // Members are initialised in the order they are declared, so the key must stand before the
    // setting that publishes its public half. The frame comes last and is therefore destroyed
    // first, while the setting still holds.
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
    // The parts are placed from the right edge of the 382 wide frame: minimize at 307 and close at
    // 332.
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
    EXPECT_TRUE(IsGuestIdToken(theApp.m_szGuestId)) << theApp.m_szGuestId;
    // The set holds exactly this id, so the service was told of the one the program keeps, and of
    // no other.
    EXPECT_EQ(guestIds->SetUps(), std::set<std::string>{theApp.m_szGuestId});
    EXPECT_TRUE(fs::exists(CPathConfig::GetInstance().GetAppDataDir() + kGuestIdFileName));
}

TEST_F(LoginFrameTest, AnUpdateIsOfferedAndAgreeingEndsTheProgramOnceTheUpdaterShows) {
    ServeUpdateList(SignedList());
    PutUpdater(kShows);
    // The answer is queued beforehand because the question comes up during the set-up, inside
    // DoModal.
    boxes->QueueAnswer(platform::IDOK);
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL) << "ended by the set-up itself";
    // The exact comparison with one line shows that the updater ran once, from the program folder.
    EXPECT_EQ(testsupport::ReadFile(ranLog), (programFolder / "updater").string() + "\n");
    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, "Quorvel有最新版本，是否更新？");
    EXPECT_EQ(boxes->Requests()[0].caption, "自动升级");
    // The low four bits hold the kind of buttons; the mask drops icon and other flags.
    EXPECT_EQ(boxes->Requests()[0].flags & 0xF, platform::MB_OKCANCEL);
    EXPECT_FALSE(frame.LoginPage().IsPageCreated()) << "no login page for a program that ends";
    // The list is signed anew for the comparison, which works because Ed25519 gives the same
    // signature for the same key and text.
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
        {"not runnable", [this] {
             PutUpdater(kShows);
             // PutUpdater makes the script executable, so the permission has to be taken away
             // after it.
             fs::permissions(programFolder / "updater", static_cast<fs::perms>(0644));
         }},
    };
    for (const Case& c : cases) {
        // Removing the previous case's script keeps it from standing in for a missing one;
        // removing a file that is not there is no error.
        fs::remove(programFolder / "updater");
        c.put();
        boxes->Clear();
        // Two answers are needed: one agrees to the update, the other dismisses the notice that
        // the updater could not start.
        boxes->QueueAnswer(platform::IDOK);
        boxes->QueueAnswer(platform::IDOK);
        // Each case opens a frame of its own, as the previous one has already run to its end.
        CLogin_Dlg another;
        another.SetPageName("login.htm");
        another.SetProgramFolder(programFolder.string() + "/");
        EXPECT_TRUE(RunUntilTheLoginPageShows(another)) << c.name;
        EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Quorvel有最新版本，是否更新？", "自动更新程序无法启动，请稍后再试。"}))
            << c.name;
    }
}

// A new updater that an earlier update left staged is the one that starts.
TEST_F(LoginFrameTest, TheStagedUpdaterIsPutInPlaceBeforeItStarts) {
    ServeUpdateList(SignedList());
    // The updater in place would fail, so a start without the failure notice is possible only if
    // the staged one replaced it.
    PutUpdater("exit 1\n");
    const fs::path staged = DataDir() + "update/updater";
    PutUpdater(kShows, staged);
    // Read before the run, because the staged file is gone afterwards.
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
    // This file alone marks the unfinished installation. No update list is served and no answer
    // queued, so the updater must start from what is on the disk.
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
    bool pageShown = false;
    StepRunner steps({[&] {
        if (!frame.LoginPage().IsPageCreated()) return false;
        pageShown = frame.LoginPage().IsWindowVisible();
        platform::SendMessage(frame.Handle(), platform::WM_CLOSE);
        return true;
    }});
    // The result is the same as when an updater takes over; what tells the two apart is that the
    // login page was shown.
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

// The pupil is asked only for what the updater will take.
TEST_F(LoginFrameTest, OnlyASignedListOfANewerVersionAsks) {
    const std::string unsigned_ = "Lexmora|sha256=" + std::string(64, 'a') + " size=1\n";
    // In order: an empty reply, a web page in place of the list, a list without a signature, the
    // program's own version, an older version, and a newer one signed with a key the program does
    // not trust.
    for (const std::string& list : {std::string(), std::string("<html><body>Sign in to the Wi-Fi</body></html>"),
                                    unsigned_, SignedList(GetAppVersion()), SignedList("0.0.0.1"),
                                    SignUpdateList(unsigned_, "65535.0.0.0", Ed25519PrivateKey::Generate())}) {
        ServeUpdateList(list);
        CLogin_Dlg another;
        another.SetPageName("login.htm");
        // The update check belongs to the set-up, so Create is enough to see whether a question
        // comes.
        ASSERT_TRUE(another.Create(0));
        EXPECT_TRUE(boxes->Requests().empty()) << list;
    }
}

TEST_F(LoginFrameTest, ASignInEndsTheFrameWithOk) {
    StepRunner steps({[&] {
        // The fake page must exist before it can be given its elements, finish loading and take
        // the click, in that order.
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
    // The delayed book reply keeps the login work running long enough for the second step to close
    // the frame in the middle of it.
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
            // The pupil's database in the temp folder shows that the work has begun and the data
            // is away from its usual place.
            if (!fs::exists(DataDir() + "temp/pupil/userbook.db")) return false;
            stillRunningAtClose = theApp.m_pUser->IsLoginRunning();
            // Posted rather than sent, so the step returns before the frame handles the close and
            // waits for the work.
            platform::PostMessage(frame.Handle(), WM_PNGBTN_DOWN, CCommonDlg::kClosePart);
            return true;
        },
    });
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    // Without this the test could pass on a login that had already finished, with nothing left to
    // wait for.
    EXPECT_TRUE(stillRunningAtClose);
    EXPECT_FALSE(theApp.m_pUser->IsLoginRunning()) << "waited for";
    // The database is back in the pupil's folder and gone from temp, so closing early neither lost
    // it nor left it behind.
    EXPECT_TRUE(fs::exists(DataDir() + "User/pupil/userbook.db"));
    EXPECT_FALSE(fs::exists(DataDir() + "temp/pupil/userbook.db"));
    EXPECT_FALSE(frame.LoginPage().IsLoginBusy());
}

}  // namespace
