// A guest's day on the real program: "不登录，先以游客身份体验", the welcome
// page's download, a first study and a dictation; closing sends the guest's
// study log and the guest exit, nothing of a registered user's (no textbook
// state, no word book, no logout). The next start as a guest, with the
// service gone, finds the textbook and the unit's state.

#include "tests/e2e/e2e_fixture.h"

namespace e2e {
namespace {

constexpr platform::Point kWelcomeDownload{298, 374};

class GuestsDay : public PupilsDay {
protected:
    std::string State() {
        const fs::path user = UserFolder("guest");
        return "books:\n" + Sql(user / "userbook.db", "select code,nState,iscurrent from BookInfo order by code") +
               "units:\n" +
               Sql(user / "userbook.db", "select code,nHasStduyedCount,nState,nScore from UnitInfo order by code") +
               "word book:\n" +
               Sql(user / "UnfamiliarWordsInfo.db", "select Code,State from UnfamiliarWords order by Code");
    }
};

TEST_F(GuestsDay, FromTheGuestEntryToCloseAndBackOffline) {
    PupilService service(home.File("service"));
    ASSERT_TRUE(service.Start(port));
    std::string dayState;
    {
        auto program = Start();
        const platform::Rect main = EnterAsGuest();
        Shot("guest_welcome.png");
        EXPECT_TRUE(WaitUntil([&] { return service.GuestReports("1") == 1; }, 10s)) << "the guest entry";

        const platform::Image welcome = Screen(PartOf(main, kPageColumn));
        ASSERT_TRUE(ClickIn(main, kWelcomeDownload));
        std::optional<platform::Rect> choice;
        ASSERT_TRUE(WaitUntil([&] { return (choice = Window("DownloagDlg", 802, 502)).has_value(); }, 15s));
        ASSERT_TRUE(WaitForColour(PointOf(*choice, kThirdBookButton), kBrand)) << "the textbook cards";
        ASSERT_TRUE(ClickIn(*choice, kThirdBookButton));
        ASSERT_TRUE(WaitUntil([] { return !Window("DownloagDlg", 802, 502); }, 30s)) << "the download ended";
        ASSERT_TRUE(WaitForChange(PartOf(main, kPageColumn), welcome)) << "the textbook page";
        ASSERT_TRUE(WaitForColour(PointOf(main, kFirstStudy), kBrand)) << "its first study";
        Shot("guest_textbook.png");
        ASSERT_TRUE(fs::exists(UserFolder("guest") / "books" / "wy7a.bok"));

        // The first study with one word forgotten; the guest declines the
        // second study the program offers.
        platform::Image counters = Screen(PartOf(main, kUnitCounters));
        ASSERT_TRUE(ClickIn(main, kFirstStudy));
        const std::optional<platform::Rect> study = StudyShown();
        ASSERT_TRUE(study) << "the study window";
        for (const bool remembered : {true, false, true, true, true}) ASSERT_TRUE(AnswerWord(*study, remembered));
        std::optional<platform::Rect> box;
        ASSERT_TRUE(WaitUntil([&] { return (box = MessageBox()).has_value(); }, 10s)) << "the second study offered";
        Shot("guest_second_study_offered.png");
        ASSERT_TRUE(ClickMessageBox(*box, 1));  // "取消"
        ASSERT_TRUE(WaitUntil([] { return !StudyWindow(); }, 10s));
        ASSERT_TRUE(WaitForChange(PartOf(main, kUnitCounters), counters)) << "the page counts the study";
        Shot("guest_after_study.png");

        counters = Screen(PartOf(main, kUnitCounters));
        ASSERT_TRUE(ClickIn(main, kDictationTest));
        ASSERT_TRUE(RunTest({"classmate", "friend", "capital", "teacher", "nice"}, {true, true, true, true, true}));
        Shot("guest_dictation_result.png");
        ASSERT_TRUE(ClickIn(*TestWindow(), kResultDone));
        ASSERT_TRUE(WaitUntil([] { return !TestWindow(); }, 10s));
        EXPECT_EQ(SqlOnceIs(UserFolder("guest") / "userbook.db",
                            "select nScore from UnitInfo where code='wy7a_unit_000001'", "100\n"),
                  "100\n");
        ASSERT_TRUE(WaitForChange(PartOf(main, kUnitCounters), counters)) << "the page shows the mark";

        dayState = State();
        service->ClearRequests();
        Close(main, "guest_preview.png");
        ASSERT_TRUE(program->Ended(30s));
        EXPECT_EQ(program->ExitStatus(), 0);
    }
    // A guest's close: the study log as a guest's and the guest exit, no
    // upload of a registered user's kind and no logout.
    EXPECT_EQ(service.Posts("/guest_study_log/"), 1);
    EXPECT_EQ(service.GuestReports("2"), 1);
    EXPECT_EQ(service.Posts("/update_userbook/"), 0);
    EXPECT_EQ(service.Posts("/updateunfamiliarwords/"), 0);
    EXPECT_EQ(service.Posts("/poststudylog/"), 0);
    EXPECT_TRUE(service->RequestsTo(service::kLogoutPath).empty());

    service.Stop();
    {
        auto program = Start(false);
        const platform::Rect main = EnterAsGuest();
        Shot("guest_offline.png");
        EXPECT_EQ(State(), dayState);
        Close(main, "guest_preview_offline.png");
        ASSERT_TRUE(program->Ended(30s));
    }
}

}  // namespace
}  // namespace e2e
