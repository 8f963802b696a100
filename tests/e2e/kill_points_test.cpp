// The program killed (SIGKILL, all its processes at once) at each step where
// it is in the middle of something, then started again: during a textbook
// download, right after a study window closed, during the login work (the
// pupil's data in temp/) and during the uploads of the close. Each moment is
// held open by the local service's faults (a reply that waits), so the kill
// lands inside it. After every kill the next start works (the instance lock
// went with the process) and nothing the pupil did before it is lost.

#include "tests/e2e/e2e_fixture.h"

namespace e2e {
namespace {

constexpr const char* kUnit1 = "wy7a_unit_000001";
constexpr const char* kHeldSound = "/files/sounds/wy7a/wy7a_unit_000002_01.mp3";

class KillPoints : public PupilsDay {
protected:
    // The first unit of wy7a as the pupil left it: counters, state, words.
    std::string UnitProgress() {
        const fs::path db = UserFolder() / "userbook.db";
        return Sql(db, "select nHasStduyedCount,nState from UnitInfo where code='" + std::string(kUnit1) + "'") +
               Sql(db, "select code,nState from WordInfo where unitcode='" + std::string(kUnit1) + "' order by code");
    }
    std::string CurrentBook() {
        return Sql(UserFolder() / "userbook.db", "select code from BookInfo where iscurrent=1");
    }
    // The data folder's temp/ holds no database of the pupil's.
    bool TempIsEmpty() {
        std::error_code error;
        for (fs::recursive_directory_iterator it(DataFolder() / "temp", error), end; !error && it != end;
             it.increment(error)) {
            if (it->is_regular_file()) return false;
        }
        return true;
    }
    void ChooseThirdTextbook(const platform::Rect& main) {
        ASSERT_TRUE(ClickIn(main, kChangeBook));
        std::optional<platform::Rect> choice;
        ASSERT_TRUE(WaitUntil([&] { return (choice = Window("DownloagDlg", 802, 502)).has_value(); }, 15s));
        ASSERT_TRUE(WaitForColour(PointOf(*choice, kThirdBookButton), kBrand)) << "the textbook cards";
        ASSERT_TRUE(ClickIn(*choice, kThirdBookButton));
    }
};

TEST_F(KillPoints, EachKillLosesNothingAndTheNextStartWorks) {
    PupilService service(home.File("service"));
    ASSERT_TRUE(service.Start(port));

    // 1. Killed during a textbook download: one pronunciation is held.
    {
        auto program = Start();
        const platform::Rect main = SignIn();
        service->SetFault(kHeldSound, service::Fault::Delay(60s));
        ChooseThirdTextbook(main);
        ASSERT_TRUE(WaitUntil([] { return !lexmora_test::VisibleWindowsTitled("正在下载教材...").empty(); }, 10s));
        ASSERT_TRUE(WaitUntil([&] { return !service->RequestsTo(kHeldSound).empty(); }, 10s));
        Shot("kill_download.png", {0, 0, 1280, 1024});
        program->Kill();
    }
    service->ClearFaults();
    EXPECT_EQ(Sql(UserFolder() / "userbook.db", "select count(*) from BookInfo where code='pep3a'"), "1\n")
        << "the textbooks the pupil had stay";

    // 2. The next start: the download again, to its end; a short first
    //    study, ended by the pupil; killed right after its window closed.
    std::string studied;
    {
        auto program = Start();
        const platform::Rect main = SignIn();
        Shot("kill_after_download_start.png");
        ChooseThirdTextbook(main);
        ASSERT_TRUE(WaitUntil([] { return !Window("DownloagDlg", 802, 502); }, 30s));
        ASSERT_EQ(SqlOnceIs(UserFolder() / "userbook.db", "select code from BookInfo where iscurrent=1", "wy7a\n"),
                  "wy7a\n");
        ASSERT_TRUE(WaitForColour(PointOf(main, kFirstStudy), kBrand)) << "the new textbook's page";
        ASSERT_TRUE(ClickIn(main, kFirstStudy));
        const std::optional<platform::Rect> study = StudyShown();
        ASSERT_TRUE(study) << "the study window";
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(AnswerWord(*study, true));
        ClickIn(*study, kEndStudy);
        ASSERT_TRUE(WaitUntil(
            [] {
                if (MessageBox()) AnswerMessageBox();
                return !StudyWindow().has_value();
            },
            10s));
        program->Kill();
        studied = UnitProgress();
    }
    // The unit begun (state 1) with its three remembered words studied.
    EXPECT_EQ(studied.substr(studied.find('|'), 2), "|1") << studied;
    EXPECT_EQ(Sql(UserFolder() / "userbook.db",
                  "select count(*) from WordInfo where nState=1 and unitcode='" + std::string(kUnit1) + "'"),
              "3\n");

    // 3. Killed during the login work: the textbooks' states are held, so
    //    the pupil's data sits in temp/ when the kill comes.
    {
        service->SetFault(service::kGetBookPath, service::Fault::Delay(60s));
        auto program = Start();
        EXPECT_TRUE(WaitUntil(LoginPageShown, 60s)) << "the lock of the killed copy is gone";
        TypeInto(kNameField, "pupil");
        TypeInto(kPasswordField, "lexmora");
        Key("Return");
        ASSERT_TRUE(WaitUntil([&] { return !service->RequestsTo(service::kGetBookPath).empty(); }, 30s));
        EXPECT_TRUE(WaitUntil([&] { return !TempIsEmpty(); }, 10s)) << "the login work has the data in temp/";
        // The login work's status covers the form.
        EXPECT_TRUE(WaitUntil([] { return !NearAt(kLoginButton, kBrand); }, 10s)) << "the login's status";
        ShotNow("kill_login.png", kLoginFrame);
        program->Kill();
    }
    service->ClearFaults();

    // 4. The next sign-in brings temp/ back and keeps the study; then the
    //    close is killed while its first upload is held.
    {
        auto program = Start();
        const platform::Rect main = SignIn();
        Shot("kill_after_login_start.png");
        EXPECT_TRUE(TempIsEmpty()) << "what the killed login left in temp/ came back";
        EXPECT_EQ(CurrentBook(), "wy7a\n");
        EXPECT_EQ(UnitProgress(), studied) << "the study before the kill is kept";
        service->SetFault("/updateunfamiliarwords/", service::Fault::Delay(60s));
        service->ClearRequests();
        Close(main, "kill_preview.png");
        ASSERT_TRUE(WaitUntil([&] { return !service->RequestsTo("/updateunfamiliarwords/").empty(); }, 20s));
        program->Kill();
    }
    service->ClearFaults();
    EXPECT_TRUE(fs::exists(UserFolder() / "unfamiliarWords_cache.xml")) << "the unsent cache waits";

    // 5. The next start sends what the killed close could not and still
    //    has everything; a normal close ends the day.
    {
        service->ClearRequests();
        auto program = Start();
        const platform::Rect main = SignIn();
        Shot("kill_after_close_start.png");
        EXPECT_EQ(UnitProgress(), studied);
        EXPECT_TRUE(WaitUntil([&] { return service.Posts("/updateunfamiliarwords/") >= 1; }, 10s))
            << "the cache left by the killed close was sent";
        Close(main);
        ASSERT_TRUE(program->Ended(30s));
        EXPECT_EQ(program->ExitStatus(), 0);
    }
    EXPECT_EQ(service->RequestsTo(service::kLogoutPath).size(), 1u);
    EXPECT_TRUE(TempIsEmpty());
}

}  // namespace
}  // namespace e2e
