// The login frame headless: its parts and page, the update check's
// question and what each answer does, the guest id at set-up, ending with
// OK after a sign-in, and closing while the login work runs.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/Login_Dlg.h"
#include "data/startup/GuestId.h"
#include "tests/app/login_fixture.h"
#include "tests/common/Files.h"
#include "ui/FrameMessages.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lexmora_test::StepRunner;

class LoginFrameTest : public lexmora_test::LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        frame.SetPageName("login.htm");
    }

    void ServeUpdateList(const std::string& list) {
        service->Route("/upgrade/update.py", [list](const service::ServiceRequest&) {
            return service::ServiceReply{200, list, "text/plain"};
        });
    }
    platform::FakePage& Page() { return dynamic_cast<platform::FakePage&>(*frame.LoginPage().GetPage()); }
    bool PageReady() { return frame.LoginPage().GetPage() != nullptr; }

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
    EXPECT_TRUE(IsGuestIdToken(theApp.m_szGuestId)) << theApp.m_szGuestId;
    EXPECT_EQ(guestIds->SetUps(), std::set<std::string>{theApp.m_szGuestId});
    EXPECT_TRUE(fs::exists(CPathConfig::GetInstance().GetAppDataDir() + kGuestIdFileName));
}

TEST_F(LoginFrameTest, AnUpdateIsOfferedAndAgreeingEndsTheProgram) {
    ServeUpdateList("Lexmora|digest size\n");
    boxes->QueueAnswer(platform::IDOK);
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL) << "ended by the set-up itself";
    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, "Quorvel有最新版本，是否更新？");
    EXPECT_EQ(boxes->Requests()[0].caption, "自动升级");
    EXPECT_EQ(boxes->Requests()[0].flags & 0xF, platform::MB_OKCANCEL);
    EXPECT_FALSE(frame.LoginPage().IsPageCreated()) << "no login page for a program that ends";
    EXPECT_EQ(testsupport::ReadFile(DataDir() + "update/update.txt"), "Lexmora|digest size\n");
}

TEST_F(LoginFrameTest, DecliningTheUpdateGoesOnToTheLogin) {
    ServeUpdateList("Lexmora|digest size\n");
    boxes->QueueAnswer(platform::IDCANCEL);
    bool pageShown = false;
    StepRunner steps({[&] {
        if (!frame.LoginPage().IsPageCreated()) return false;
        pageShown = frame.LoginPage().IsWindowVisible();
        platform::SendMessage(frame.Handle(), platform::WM_CLOSE);
        return true;
    }});
    EXPECT_EQ(frame.DoModal(), platform::IDCANCEL);
    EXPECT_TRUE(pageShown);
    EXPECT_EQ(boxes->Requests().size(), 1u);
}

TEST_F(LoginFrameTest, OnlyAListWithEntriesAsks) {
    for (const std::string& list : {std::string(), std::string("<html><body>Sign in to the Wi-Fi</body></html>")}) {
        ServeUpdateList(list);
        CLogin_Dlg another;
        another.SetPageName("login.htm");
        ASSERT_TRUE(another.Create(0));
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

}  // namespace
