// A registered pupil's whole day on the real program: sign in as the sample
// account from the keyboard alone, download another textbook from the
// textbook choice (its progress window), study its first unit (the first
// study, then the second study the program offers), a dictation with one
// wrong word, whose words the machine's speakers play, and a written test,
// a word of the unit's word list played from its speaker, today's review,
// the unfamiliar-word book, a plan; closing sends the three caches and the
// logout. The next start, with the service gone, signs in offline and finds
// all of it: the units' states, the marks, the word book and the plan.

#include "tests/e2e/e2e_fixture.h"

namespace e2e {
namespace {

constexpr const char* kUnit1 = "wy7a_unit_000001";

// The sample pupil with two of its unfamiliar words due today: a word is
// due its state's number of days after it entered the book.
void SetAttribute(std::string& element, const std::string& name, const std::string& value) {
    const auto at = element.find(name + "=\"");
    ASSERT_NE(at, std::string::npos) << name;
    const auto from = at + name.size() + 2;
    element.replace(from, element.find('"', from) - from, value);
}
void TwoWordsDueToday(std::string& accounts) {
    for (const auto& [code, state] : {std::pair{"pep3a_unit_00001_02", 2}, std::pair{"pep3a_unit_00001_04", 1}}) {
        const auto begin = accounts.find(std::string("<word code=\"") + code);
        ASSERT_NE(begin, std::string::npos) << code;
        const auto end = accounts.find("/>", begin);
        std::string element = accounts.substr(begin, end - begin);
        SetAttribute(element, "tAddDateTime", Today(-state) + " 00:00:01");
        SetAttribute(element, "tNextReviewDate", Today() + " 00:00:01");
        accounts.replace(begin, end - begin, element);
    }
}

class RegisteredPupilsDay : public PupilsDay {
protected:
    // What the pupil's day left in the databases, as one text to compare;
    // the word book without the words marked deleted (Flag 2), which the
    // close's upload purges.
    std::string State() {
        const fs::path user = UserFolder();
        return "books:\n" + Sql(user / "userbook.db", "select * from BookInfo order by code") + "units:\n" +
               Sql(user / "userbook.db", "select * from UnitInfo where bookcode='wy7a' order by code") + "words:\n" +
               Sql(user / "userbook.db",
                   "select code,nState,study_date,task_status from WordInfo where unitcode like 'wy7a%' order by "
                   "code") +
               "word book:\n" +
               Sql(user / "UnfamiliarWordsInfo.db",
                   "select Code,State,NextReviewDate from UnfamiliarWords where Flag<>2 order by Code");
    }
};

TEST_F(RegisteredPupilsDay, FromSignInToCloseAndBackOffline) {
    PupilService service(home.File("service"), TwoWordsDueToday);
    ASSERT_TRUE(service.Start(port));
    const fs::path userbook = UserFolder() / "userbook.db";
    std::string dayState;
    {
        auto program = Start();
        const platform::Rect main = SignInFromKeyboard();
        // Words are due today, so the window opens on today's review.
        Shot("pupil_signed_in.png");
        ASSERT_TRUE(ChooseTab(main, kBooksTab));
        ASSERT_TRUE(WaitForColour(PointOf(main, kFirstStudy), kBrand)) << "the textbook page";
        ASSERT_TRUE(fs::exists(userbook));
        EXPECT_EQ(Sql(userbook, "select code from BookInfo where iscurrent=1"), "pep3a\n");

        // The textbook choice, the third textbook; its pronunciations come
        // slowly, so the progress window stays up a moment.
        const platform::Image oldTitle = Screen(PartOf(main, kBookTitle));
        ASSERT_TRUE(ClickIn(main, kChangeBook));
        std::optional<platform::Rect> choice;
        ASSERT_TRUE(WaitUntil([&] { return (choice = Window("DownloagDlg", 802, 502)).has_value(); }, 15s));
        ASSERT_TRUE(WaitForColour(PointOf(*choice, kThirdBookButton), kBrand)) << "the textbook cards";
        Shot("textbook_choice.png");
        service->SetFault("/files/sounds/wy7a/wy7a_unit_000002_01.mp3", service::Fault::Delay(3s));
        ASSERT_TRUE(ClickIn(*choice, kThirdBookButton));
        std::optional<platform::Rect> progress;
        ASSERT_TRUE(WaitUntil(
            [&] {
                const auto windows = lexmora_test::VisibleWindowsTitled("正在下载教材...");
                if (!windows.empty()) progress = windows.front();
                return progress && ShowsText(*progress);
            },
            10s))
            << "the progress window";
        ASSERT_TRUE(
            WaitUntil([&] { return !service->RequestsTo("/files/sounds/wy7a/wy7a_unit_000002_01.mp3").empty(); }, 10s));
        ShotNow("download_progress.png", {0, 0, 1280, 1024});
        ASSERT_TRUE(WaitUntil([] { return !Window("DownloagDlg", 802, 502); }, 30s)) << "the download ended";
        service->ClearFaults();
        ASSERT_TRUE(WaitForChange(PartOf(main, kBookTitle), oldTitle)) << "the page shows the new textbook";
        Shot("new_textbook.png");
        // The unit column keeps its 150 pixels beside wy7a's long unit names:
        // right of it, below the last unit tab, is the unit's white panel.
        EXPECT_TRUE(Near(ScreenColour({main.x + 165, main.y + 420}), 0xFFFFFFFF, 4)) << "the unit column widened";
        EXPECT_TRUE(fs::exists(UserFolder() / "books" / "wy7a.bok"));
        EXPECT_EQ(Sql(userbook, "select code from BookInfo where iscurrent=1"), "wy7a\n");
        EXPECT_EQ(service.Posts("/update_userbook/"), 1) << "the choice registered the textbook";

        // The first study: two words forgotten, so the program offers the
        // second study of those two, which the pupil takes and finishes.
        platform::Image counters = Screen(PartOf(main, kUnitCounters));
        ASSERT_TRUE(ClickIn(main, kFirstStudy));
        ASSERT_TRUE(Study({true, false, true, false, true, true, true}, "study_first.png"));
        EXPECT_EQ(
            SqlOnceIs(userbook, "select nState,nHasStduyedCount from UnitInfo where code='" + std::string(kUnit1) + "'",
                      "2|5\n"),
            "2|5\n");
        EXPECT_EQ(Sql(UserFolder() / "UnfamiliarWordsInfo.db",
                      "select count(*) from UnfamiliarWords where UnitCode='" + std::string(kUnit1) + "'"),
                  "2\n")
            << "the two forgotten words are in the unfamiliar-word book";
        ASSERT_TRUE(WaitForChange(PartOf(main, kUnitCounters), counters)) << "the page counts the study";
        Shot("after_study.png");

        // A dictation with one word wrong: the program says each word on
        // the machine's speakers. Then a written test without fault.
        counters = Screen(PartOf(main, kUnitCounters));
        {
            const auto speakers = Listen();
            ASSERT_TRUE(ClickIn(main, kDictationTest));
            ASSERT_TRUE(WaitUntil([] { return TestWindow().has_value(); }, 15s)) << "the dictation";
            EXPECT_TRUE(HearsSound(*speakers)) << "the dictation's word reaches the sound server";
        }
        ASSERT_TRUE(RunTest({"classmate", "frend", "capital", "teacher", "nice"}, {true, false, true, true, true},
                            "dictation_word.png"));
        Shot("dictation_result.png");
        ASSERT_TRUE(ClickIn(*TestWindow(), kResultDone));
        ASSERT_TRUE(WaitUntil([] { return !TestWindow(); }, 10s));
        EXPECT_EQ(SqlOnceIs(userbook, "select nScore from UnitInfo where code='" + std::string(kUnit1) + "'", "80\n"),
                  "80\n");
        ASSERT_TRUE(WaitForChange(PartOf(main, kUnitCounters), counters)) << "the page shows the mark";
        counters = Screen(PartOf(main, kUnitCounters));
        ASSERT_TRUE(ClickIn(main, kWrittenTest));
        ASSERT_TRUE(RunTest({"classmate", "friend", "capital", "teacher", "nice"}, {true, true, true, true, true},
                            "written_word.png"));
        Shot("written_result.png");
        ASSERT_TRUE(ClickIn(*TestWindow(), kResultDone));
        ASSERT_TRUE(WaitUntil([] { return !TestWindow(); }, 10s));
        ASSERT_TRUE(WaitForChange(PartOf(main, kUnitCounters), counters)) << "the page shows the new mark";
        Shot("unit_passed.png");
        EXPECT_EQ(Sql(userbook, "select nState,nScore from UnitInfo where code='" + std::string(kUnit1) + "'"),
                  "2|100\n");

        // The unit's word list: a word's speaker says it on the speakers.
        ASSERT_TRUE(ClickIn(main, kFirstWordsList));
        ASSERT_TRUE(WaitUntil([&] { return ShowsText(PartOf(main, kFirstListRow)); }, 10s)) << "the word list";
        Shot("word_list.png");
        {
            const auto speakers = Listen();
            ASSERT_TRUE(ClickIn(main, kFirstSpeaker));
            EXPECT_TRUE(HearsSound(*speakers)) << "the speaker's word reaches the sound server";
        }
        const platform::Image list = Screen(PartOf(main, kFirstListRow));
        ASSERT_TRUE(ClickIn(main, kCloseList));
        ASSERT_TRUE(WaitForChange(PartOf(main, kFirstListRow), list)) << "the list closed";

        // Today's review: the two words due today, studied and remembered.
        ASSERT_TRUE(ChooseTab(main, kTodayTab));
        ASSERT_TRUE(WaitForColour(PointOf(main, kListStudy), kBrand)) << "today's words";
        Shot("today.png");
        ASSERT_TRUE(ClickIn(main, kListStudy));
        ASSERT_TRUE(Study({true}, "study_today.png"));
        const std::string dueNow = "select count(*) from UnfamiliarWords where NextReviewDate<='" + Today() +
                                   " 23:59:59' and Code like 'pep3a%'";
        EXPECT_EQ(SqlOnceIs(UserFolder() / "UnfamiliarWordsInfo.db", dueNow, "0\n"), "0\n")
            << "both reviewed words move to a later day";

        // The unfamiliar-word book, its first word's memos.
        ASSERT_TRUE(ChooseTab(main, kWordBookTab));
        ASSERT_TRUE(WaitUntil([&] { return ShowsText(PartOf(main, kFirstBookRow)); }, 10s)) << "the word book's words";
        ASSERT_TRUE(ClickIn(main, kFirstBookWord));
        EXPECT_TRUE(WaitUntil([&] { return !service->RequestsTo(service::kMemoListPath).empty(); }, 10s));
        lexmora_test::Xdotool({"mousemove", "300", "470"});  // no word's tip over the list
        Shot("word_book.png");
        ASSERT_TRUE(ChooseTab(main, kLogTab));
        Shot("study_log.png");

        // A plan of three days from the plan view's link: the end day two
        // days on.
        ASSERT_TRUE(ClickIn(main, kPlanLink));
        lexmora_test::Xdotool({"mousemove", "300", "470"});
        std::optional<platform::Rect> editor;
        ASSERT_TRUE(WaitUntil([&] { return (editor = Window(".*", 512, 290)).has_value(); }, 15s)) << "the plan editor";
        const platform::Rect endDate = PartOf(*editor, kPlanEndDate);
        ASSERT_TRUE(WaitForColour(PointOf(*editor, kPlanOkFace), kBrand) &&
                    WaitUntil([&] { return ShowsText(endDate); }))
            << "the plan editor's dates";
        for (int day = 0; day < 2; ++day) {
            WaitUntilStill(endDate);
            const platform::Image before = Screen(endDate);
            ClickIn(*editor, kPlanEndNext);
            ASSERT_TRUE(WaitForChange(endDate, before)) << "the end day moves on";
        }
        Shot("plan_editor.png");
        ASSERT_TRUE(ClickIn(*editor, kPlanOk));
        ASSERT_TRUE(WaitUntil([] { return !Window(".*", 512, 290); }, 10s));
        lexmora_test::Xdotool({"mousemove", "300", "470"});
        EXPECT_EQ(SqlOnceIs(userbook, "select startdate,enddate from BookInfo where code='wy7a'",
                            Today() + "|" + Today(2) + "\n"),
                  Today() + "|" + Today(2) + "\n");
        Shot("plan_made.png");

        dayState = State();
        service->ClearRequests();
        Close(main, "pupil_preview.png");
        ASSERT_TRUE(program->Ended(30s)) << "closing ends the program";
        EXPECT_EQ(program->ExitStatus(), 0);
    }
    // The close sent the textbook states, the word book and the study log, then signed out.
    EXPECT_EQ(service.Posts("/update_userbook/"), 1);
    EXPECT_EQ(service.Posts("/updateunfamiliarwords/"), 1);
    EXPECT_EQ(service.Posts("/poststudylog/"), 1);
    EXPECT_EQ(service->RequestsTo(service::kLogoutPath).size(), 1u);
    EXPECT_FALSE(fs::exists(UserFolder() / "userbook_cache.xml")) << "the sent cache is gone";

    // The next morning the service is down: the saved account signs in
    // offline and the whole day is there.
    service.Stop();
    {
        auto program = Start(false);
        const platform::Rect main = SignInFromKeyboard(false);
        Shot("offline_book.png");
        EXPECT_EQ(State(), dayState);
        ASSERT_TRUE(ChooseTab(main, kWordBookTab));
        Shot("offline_word_book.png");
        ASSERT_TRUE(ChooseTab(main, kTodayTab));
        Shot("offline_today.png");
        ASSERT_TRUE(ChooseTab(main, kBooksTab));
        Close(main, "pupil_preview_offline.png");
        ASSERT_TRUE(program->Ended(30s));
    }
    EXPECT_TRUE(fs::exists(UserFolder() / "userbook_cache.xml")) << "offline, the cache waits for the next sign-in";
}

}  // namespace
}  // namespace e2e
