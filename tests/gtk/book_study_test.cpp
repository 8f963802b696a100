// The pupil's main road on a real display, against the local service: sign
// in, the textbook page shows the current textbook's units, a pronunciation
// from the word list plays into a PulseAudio null sink, the first unit is
// studied in the study window (PLAY, UNREMEMBER, REMEMBER, close), and the
// unit's state, userbook.db, log.db and the unfamiliar-word book hold what
// the study stored. The word list closes with Esc once the frame has the
// focus. Screenshots of the pages are left under artifacts/pages/.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "data/app/PathConfig.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"
#include "pages/BookDlg.h"
#include "pages/StudyDlg.h"
#include "pages/WindowMessages.h"
#include "platform/InputMessages.h"
#include "platform/MessageBox.h"
#include "platform/gtk/DisplayProbe.h"
#include "platform/pulse/PulseSoundOutput.h"
#include "tests/data/session_service_fixture.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/gtk/x_close.h"
#include "tests/pulse/pulse_fixture.h"
#include "ui/CommonDlg.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using lexmora_test::ClickAt;
using lexmora_test::WaitFor;

// kMain is in screen coordinates, while kPage is relative to the frame. ClickInBook adds both to a
// point inside the page: an element centred at (10, 20) is clicked at (40+6+10, 30+85+20) = (56,
// 135). The windows are placed from the same constants, so placement and clicks stay in step.
constexpr platform::Rect kMain{40, 30, 802, 502};
constexpr platform::Rect kPage{6, 85, 584, 388};
constexpr const char* kUnit1 = "pep3a_unit_00001";

// A pupil whose textbook is pep3a, nothing of it studied yet.
constexpr const char* kAccounts = R"(<?xml version="1.0" encoding="UTF-8" ?>
<accounts>
    <guest user="guest" password="wafer" id="-1" nickname="游客" type="0" downcount="12873" />
    <account user="pupil" password="lexmora" id="1001" nickname="小明" type="1">
        <book code="pep3a" state="0" iscurrent="1" last_study_date="" start_date="" end_date="" />
    </account>
</accounts>
)";

// The main window's stand-in: the frame the textbook page sits in, titled
// as the main window, keeping what the pages tell it.
class MainFrame : public CCommonDlg {
public:
    MainFrame() : CCommonDlg(0, "Quorvel") {}
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetWindowText("Quorvel");
        SetBkImage("bg1.png");
        DrawFrame(kMain.x, kMain.y, kMain.width, kMain.height);
        return true;
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override {
        switch (msg) {
        case WM_SHOWUNITPLAN:
        case WM_REDRAWPLAN:
        case WM_WORD_RESULT:
        case WM_OPEN_BOOK_SELECT:
        case WM_DISABLE_MAIN_CONTROLS:
        case WM_ENABLE_MAIN_CONTROLS: heard.push_back({msg, wParam.Text(), lParam.Int()}); return 0;
        default: return CCommonDlg::OnMessage(msg, wParam, lParam);
        }
    }
    int Count(unsigned msg) const {
        int n = 0;
        for (const auto& m : heard) n += m.msg == msg ? 1 : 0;
        return n;
    }
    std::vector<lexmora_test::RecordedMessage> heard;
};

// Runs a function on the UI loop once a condition holds, from whatever
// loop runs then (the study window's modal loop among them).
class WhenReady : public platform::MessageWindow {
public:
    // The condition is polled every 50 ms by a timer on this object's own handle, so the object
    // has to stay alive until the function has run.
    WhenReady(std::function<bool()> ready, std::function<void()> then)
        : ready_(std::move(ready)), then_(std::move(then)) {
        platform::SetTimer(Handle(), 1, 50);
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        // The order of the tests matters: ready_ is not called for other messages, nor again once
        // the function has been started.
        if (msg != platform::WM_TIMER || done || !ready_()) return 0;
        // The timer is stopped and done is set before then_ runs, because then_ may spin the UI
        // loop itself. A tick arriving in that nested loop would otherwise start then_ a second
        // time.
        platform::KillTimer(Handle(), 1);
        done = true;
        then_();
        return 0;
    }
    // True from the moment then_ starts, not when it has finished; a test that needs the end has
    // to set a flag of its own, as the study script does with studied.
    bool done = false;

private:
    std::function<bool()> ready_;
    std::function<void()> then_;
};

// A page's script, run as the pupil's eyes: what an element says, where it is.
std::string Eval(CDHtmlDialog& page, const std::string& code) {
    // A call without a result becomes the text "<failed>", which makes a comparison fail with a
    // readable value. Callers wrap numbers and booleans in String() so that a text comes back.
    return page.CallScriptArgs("eval", {code}).value_or("<failed>");
}
std::string TextOf(CDHtmlDialog& page, const std::string& id) {
    return Eval(page, "document.getElementById('" + id + "').textContent");
}
// Returns the element's centre in the page's viewport, so callers add the window's position. A box
// with left 10 and width 25 gives x = 22.5, rounded to 23. The selector is pasted between single
// quotes and so must not contain one itself.
std::optional<platform::Point> CentreOf(CDHtmlDialog& page, const std::string& selector) {
    std::istringstream at(Eval(page, "(function(){var e=document.querySelector('" + selector +
                                         "');if(!e)return '';var r=e.getBoundingClientRect();"
                                         "return Math.round(r.left+r.width/2)+' '+Math.round(r.top+r.height/2);})()"));
    platform::Point point;
    // A missing element gives an empty text and a failed call gives "<failed>"; neither parses as
    // two numbers, so both end as nullopt.
    if (!(at >> point.x >> point.y)) return std::nullopt;
    return point;
}

// Whether the sink played something louder than a whisper.
bool Heard(const platform::SoundClip& recording) {
    // Takes the loudest window's root mean square instead of the average of the whole recording,
    // so a short word amid silence still counts. One window at a steady 1000 among 24 silent ones
    // averages only 200 overall, but its own value is 1000 and passes the limit of 300.
    double loudest = 0;
    constexpr std::size_t kWindow = testsupport::SinkRecorder::kRate / 25;
    // Only full windows are measured: a shorter tail is ignored, and a recording shorter than one
    // window counts as silent.
    for (std::size_t at = 0; at + kWindow <= recording.samples.size(); at += kWindow) {
        double energy = 0;
        for (std::size_t i = at; i < at + kWindow; ++i) energy += double(recording.samples[i]) * recording.samples[i];
        loudest = std::max(loudest, std::sqrt(energy / kWindow));
    }
    return loudest > 300;
}

class PupilsRoad : public ::testing::Test {
protected:
    PupilsRoad()
        : home_(lexmora_test::TestService::NewFolder()),
          homeEnv_("LEXMORA_HOME", home_.string() + "/"),
          pulseEnv_("PULSE_SERVER", pulse_.Address()),
          output_(std::make_shared<platform::pulse::PulseSoundOutput>()),
          sound_(output_) {}

    // The service runs on a copy of the built-in sample data, so its accounts can be replaced
    // without touching the original. The temporary stream is closed at the end of its statement,
    // before the service starts on the folder. If an ASSERT fails here, GoogleTest skips the test
    // body but still calls TearDown.
    void SetUp() override {
        const fs::path data = home_ / "service";
        fs::copy(service::SampleData::BuiltInFolder(), data, fs::copy_options::recursive);
        std::ofstream(data / "accounts.xml", std::ios::binary | std::ios::trunc) << kAccounts;
        service_ = std::make_unique<lexmora_test::SampleService>(data);
        ASSERT_TRUE(service_->Started());
        ASSERT_TRUE(frame_.Create());
        frame_.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame_, 5s));
    }

    void TearDown() override {
        // The page goes before the session, and the session before the folder its databases were
        // opened in. Destroying the session also keeps the signed-in pupil from carrying over into
        // the next test.
        book_.DestroyWindow();
        CUser::DestroyInstance();
        std::error_code ignored;
        // The error_code overload keeps a file that cannot be removed from throwing out of
        // TearDown.
        fs::remove_all(home_, ignored);
    }

    // Signs the pupil in as the login page does.
    void SignIn() {
        CUser* session = CUser::GetInstance();
        session->SetNotifyWindow(loginPage_.Handle(), kLoginMessages);
        const PrivateInfo info = session->Login("pupil", "lexmora");
        ASSERT_EQ(info.user, "pupil");
        ASSERT_TRUE(WaitFor([&] { return loginPage_.Has(WM_LOGINDONE); }, 60s));
        ASSERT_TRUE(WaitFor([&] { return !session->IsLoginRunning(); }, 60s));
        session->SetSignedInUser(info);
        session->OpenUserDbs("User");
        session->MemoryWords().OpenDb("User");
    }

    void OpenBookPage(const std::string& code) {
        ASSERT_TRUE(book_.Create(frame_.Handle()));
        book_.MoveWindow(kPage.x, kPage.y, kPage.width, kPage.height);
        book_.SetMainWnd(frame_.Handle());
        book_.ShowWindow(true);
        // The code chooses the page: a textbook's code shows its units, an empty one the welcome
        // page.
        platform::SendMessage(book_.Handle(), WM_SET_CURRENT_BOOK, code);
    }

    bool ClickInBook(const std::string& selector) {
        const std::optional<platform::Point> at = CentreOf(book_, selector);
        return at && ClickAt(kMain.x + kPage.x + at->x, kMain.y + kPage.y + at->y);
    }
    // The study window is placed by the program, so its current rectangle is asked for instead of
    // using fixed coordinates as ClickInBook does.
    static bool ClickInStudy(CStudyDlg& study, const std::string& selector) {
        const std::optional<platform::Point> at = CentreOf(study, selector);
        const platform::Rect rect = study.GetWindowRect();
        return at && ClickAt(rect.x + at->x, rect.y + at->y);
    }

    void Screenshot(const platform::MessageWindow& window, const std::string& name) {
        const fs::path folder = lexmora_test::ArtifactFolder() / "pages";
        fs::create_directories(folder);
        EXPECT_TRUE(platform::gtk::WaitUntilPainted(window, 5s)) << name;
        EXPECT_TRUE(platform::gtk::SaveScreenshot(window, (folder / name).string())) << name;
    }

    // Whether the sink plays the pronunciation the click asked for.
    static bool HeardAfter(testsupport::SinkRecorder& recorder, const std::function<bool()>& click) {
        return click() && WaitFor([&] { return Heard(recorder.Recorded()); }, 10s);
    }

    int QueryInt(const std::string& file, const std::string& sql, const SqlParams& params = {}) {
        CDBAccess db;
        const std::string path = (home_ / "User" / "pupil" / file).string();
        if (file == "log.db")
            db.OpenLogDb(path);
        else if (file == "userbook.db")
            db.OpenUserBookDb(path);
        else
            db.OpenUnfamiliarWordsDb(path);
        SqliteQuery query = db.Query(sql, params);
        return query.Eof() ? -1 : query.GetIntField(0);
    }

    // Members are built in this order, whatever the constructor's list says: the server must exist
    // before its address goes into PULSE_SERVER, and that must be set before the sound output is
    // made. Destruction runs backwards, so the windows go before the output and the server.
    fs::path home_;
    testsupport::ScopedEnv homeEnv_;
    testsupport::PulseServer pulse_;
    testsupport::ScopedEnv pulseEnv_;
    std::shared_ptr<platform::pulse::PulseSoundOutput> output_;
    platform::ScopedSoundOutput sound_;
    std::unique_ptr<lexmora_test::SampleService> service_;
    platform::ScopedMessageBoxRecorder boxes_;
    lexmora_test::RecordingWindow loginPage_;
    MainFrame frame_;
    CBookDlg book_;
};

TEST_F(PupilsRoad, SignInListenStudyTheFirstUnitAndFindItStored) {
    SignIn();
    OpenBookPage("pep3a");
    ASSERT_TRUE(WaitFor([&] { return frame_.Count(WM_REDRAWPLAN) > 0; }, 10s));

    // The textbook page: the current textbook's three units, the first chosen.
    EXPECT_EQ(TextOf(book_, "bookName"), "小学英语三年级上册");
    EXPECT_EQ(Eval(book_, "String(document.querySelectorAll('.unit-tab').length)"), "3");
    EXPECT_EQ(Eval(book_, "document.querySelector('.unit-tab.lx-selected').dataset.code"), kUnit1);
    EXPECT_EQ(TextOf(book_, "wordCount"), "5");
    EXPECT_EQ(TextOf(book_, "studiedCount"), "0");
    EXPECT_EQ(Eval(book_, "document.getElementById('stepFirst').className"), "step current");
    EXPECT_EQ(frame_.heard.front().msg, static_cast<unsigned>(WM_SHOWUNITPLAN));
    EXPECT_EQ(frame_.heard.front().text, kUnit1);
    Screenshot(frame_, "textbook_page.png");

    // The word list, and a pronunciation from it.
    ASSERT_TRUE(ClickInBook("#FIRSTWORDSLIST"));
    ASSERT_TRUE(
        WaitFor([&] { return Eval(book_, "String(document.querySelectorAll('#wordsList li').length)") == "5"; }));
    EXPECT_EQ(Eval(book_, "document.querySelector('#wordsList li .phonetic').textContent"), "[həˈləʊ]");
    {
        testsupport::SinkRecorder recorder(pulse_.Address());
        EXPECT_TRUE(HeardAfter(recorder, [&] { return ClickInBook("#wordsList li .icon-button"); }))
            << "the word list's speaker played nothing";
    }
    Screenshot(frame_, "word_list.png");
    // Esc closes the list as its close button does, with the frame given the
    // focus as a window manager gives it and the pointer off the frame.
    ASSERT_TRUE(lexmora_test::GiveFocus(frame_));
    ASSERT_TRUE(lexmora_test::Xdotool({"key", "Escape"}));
    ASSERT_TRUE(WaitFor([&] { return Eval(book_, "String(document.getElementById('wordsSheet').hidden)") == "true"; }))
        << "Esc closed the word list";

    // The first study of unit 1, as the pupil does it.
    bool studied = false;
    bool heardPlay = false;
    std::vector<std::string> shown;
    WhenReady inStudy(
        [] {
            auto* study = dynamic_cast<CStudyDlg*>(platform::WindowFromHandle(platform::FindWindow("StudyDlg")));
            return study && study->CurrentWord() != nullptr && !study->IsBusy() && study->IsWindowVisible();
        },
        [&] {
            auto& study = dynamic_cast<CStudyDlg&>(*platform::WindowFromHandle(platform::FindWindow("StudyDlg")));
            ASSERT_TRUE(platform::gtk::WaitUntilDrawn(study, 5s));
            EXPECT_EQ(TextOf(study, "title"), "单词初记");
            EXPECT_EQ(TextOf(study, "subtitle"), "《小学英语三年级上册》 第1单元");
            EXPECT_EQ(TextOf(study, "position"), "第 1 / 5 个");
            EXPECT_EQ(TextOf(study, "phonetic"), "[həˈləʊ]");
            shown.push_back(TextOf(study, "spell"));
            Screenshot(study, "study_window.png");
            {
                testsupport::SinkRecorder recorder(pulse_.Address());
                heardPlay = HeardAfter(recorder, [&] { return ClickInStudy(study, "#PLAY"); });
            }
            ASSERT_TRUE(ClickInStudy(study, "#UNREMEMBER"));
            ASSERT_TRUE(WaitFor([&] { return !study.IsBusy() && TextOf(study, "nowPos") == "2"; }));
            shown.push_back(TextOf(study, "spell"));
            ASSERT_TRUE(ClickInStudy(study, "#REMEMBER"));
            ASSERT_TRUE(WaitFor([&] { return !study.IsBusy() && TextOf(study, "nowPos") == "3"; }));
            shown.push_back(TextOf(study, "spell"));
            Screenshot(study, "study_window_third_word.png");
            ASSERT_TRUE(ClickInStudy(study, "#CLOSE"));
            studied = true;
        });
    ASSERT_TRUE(ClickInBook("#FIRSTSTUDY"));
    ASSERT_TRUE(WaitFor([&] { return studied && platform::FindWindow("StudyDlg") == 0; }, 60s));
    EXPECT_TRUE(heardPlay) << "PLAY played nothing";
    EXPECT_EQ(shown, (std::vector<std::string>{"hello", "ruler", "pencil"}));

    // The page shows the unit as it now stands.
    ASSERT_TRUE(WaitFor([&] { return TextOf(book_, "studiedCount") == "2"; }));
    EXPECT_EQ(Eval(book_, "document.getElementById('stepFirst').className"), "step current");
    Screenshot(frame_, "textbook_page_after_study.png");

    // What the study stored: the unit begun, its first two words studied,
    // the session's log row, and the forgotten word in the unfamiliar-word book.
    CUser::GetInstance()->MemoryWords().WaitForHardCounts();
    EXPECT_EQ(QueryInt("userbook.db", "select nState from UnitInfo where code=?", {kUnit1}), 1);
    EXPECT_EQ(QueryInt("userbook.db", "select nHasStduyedCount from UnitInfo where code=?", {kUnit1}), 3);
    EXPECT_EQ(QueryInt("userbook.db", "select count(*) from WordInfo where unitcode=? and nState=1", {kUnit1}), 2);
    EXPECT_EQ(QueryInt("log.db", "select count(*) from StudyLog where Type=0 and WordCount=2 and UserId=1001"), 1);
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db",
                       "select count(*) from UnfamiliarWords where Code='pep3a_unit_00001_01' and UnitCode=? "
                       "and nSign=0 and Flag=0 and State=1 and Size>0",
                       {kUnit1}),
              1);
    EXPECT_EQ(frame_.Count(WM_DISABLE_MAIN_CONTROLS), 1);
    EXPECT_EQ(frame_.Count(WM_ENABLE_MAIN_CONTROLS), 1);
    std::vector<std::int64_t> results;
    for (const auto& m : frame_.heard) {
        if (m.msg == WM_WORD_RESULT) results.push_back(m.number);
    }
    EXPECT_EQ(results, (std::vector<std::int64_t>{2, 3}));
    EXPECT_TRUE(boxes_->Requests().empty());

    // A plan of four days for the unit, chosen in the page's plan dialog.
    ASSERT_TRUE(ClickInBook("#PLAN"));
    ASSERT_TRUE(WaitFor([&] { return Eval(book_, "String(document.getElementById('planSheet').hidden)") == "false"; }));
    ASSERT_TRUE(ClickInBook("#moreDays"));
    ASSERT_TRUE(WaitFor([&] { return TextOf(book_, "planDays") == "4"; }));
    Screenshot(frame_, "plan_dialog.png");
    ASSERT_TRUE(ClickInBook("#planOk"));
    ASSERT_TRUE(WaitFor([&] { return TextOf(book_, "planTip") == "本单元计划用 4 天学完，加油！"; }));
    EXPECT_EQ(TextOf(book_, "PLAN"), "修改计划");
    EXPECT_EQ(CUser::GetInstance()->UserBook().GetUnitPlanDays(kUnit1), 4);
    Screenshot(frame_, "textbook_page_with_plan.png");
}

// The close box or Alt+F4 of a window manager: the study window gets the
// ICCCM close request, ends the session as "CLOSE" does and keeps what the
// pupil answered.
TEST_F(PupilsRoad, TheWindowManagersCloseOfTheStudyWindowKeepsTheAnswers) {
    SignIn();
    OpenBookPage("pep3a");
    ASSERT_TRUE(WaitFor([&] { return frame_.Count(WM_REDRAWPLAN) > 0; }, 10s));

    bool asked = false;
    WhenReady inStudy(
        [] {
            auto* study = dynamic_cast<CStudyDlg*>(platform::WindowFromHandle(platform::FindWindow("StudyDlg")));
            return study && study->CurrentWord() != nullptr && !study->IsBusy() && study->IsWindowVisible();
        },
        [&] {
            auto& study = dynamic_cast<CStudyDlg&>(*platform::WindowFromHandle(platform::FindWindow("StudyDlg")));
            ASSERT_TRUE(platform::gtk::WaitUntilDrawn(study, 5s));
            ASSERT_TRUE(ClickInStudy(study, "#UNREMEMBER"));
            ASSERT_TRUE(WaitFor([&] { return !study.IsBusy() && TextOf(study, "nowPos") == "2"; }));
            ASSERT_TRUE(ClickInStudy(study, "#REMEMBER"));
            ASSERT_TRUE(WaitFor([&] { return !study.IsBusy() && TextOf(study, "nowPos") == "3"; }));
            asked = lexmora_test::SendWindowManagerClose(platform::gtk::XWindowOf(study));
        });
    ASSERT_TRUE(ClickInBook("#FIRSTSTUDY"));
    ASSERT_TRUE(WaitFor([&] { return inStudy.done && platform::FindWindow("StudyDlg") == 0; }, 60s));
    EXPECT_TRUE(asked) << "the close request did not go out";

    // The main window has its parts back and the page shows the two answers.
    EXPECT_TRUE(WaitFor([&] { return frame_.Count(WM_ENABLE_MAIN_CONTROLS) == 1; }));
    EXPECT_TRUE(frame_.IsWindowEnabled());
    ASSERT_TRUE(WaitFor([&] { return TextOf(book_, "studiedCount") == "2"; }));
    Screenshot(frame_, "textbook_page_after_window_manager_close.png");
    CUser::GetInstance()->MemoryWords().WaitForHardCounts();
    EXPECT_EQ(QueryInt("log.db", "select count(*) from StudyLog where Type=0 and WordCount=2 and UserId=1001"), 1);
    EXPECT_EQ(QueryInt("userbook.db", "select count(*) from WordInfo where unitcode=? and nState=1", {kUnit1}), 2);
    EXPECT_EQ(QueryInt("UnfamiliarWordsInfo.db",
                       "select count(*) from UnfamiliarWords where Code='pep3a_unit_00001_01' and nSign=0"),
              1);
    EXPECT_EQ(CUser::GetInstance()->MemoryWords().GetCount(), 0);
    EXPECT_TRUE(boxes_->Requests().empty());
}

// "开始熟记" on a unit never studied: the pupil is told there is nothing to
// study, and no empty study window opens.
TEST_F(PupilsRoad, TheSecondStudyOfAnUnstudiedUnitSaysThereIsNothingToStudy) {
    SignIn();
    OpenBookPage("pep3a");
    ASSERT_TRUE(WaitFor([&] { return frame_.Count(WM_REDRAWPLAN) > 0; }, 10s));
    bool studyWindowSeen = false;
    WhenReady watch([] { return platform::FindWindow("StudyDlg") != 0; }, [&] { studyWindowSeen = true; });
    ASSERT_TRUE(ClickInBook("#SECONDSTUDY"));
    ASSERT_TRUE(WaitFor([&] { return !boxes_->Requests().empty(); }));
    EXPECT_EQ(boxes_->Requests()[0].text, "没有需要熟记的生词，请学习其它内容。");
    EXPECT_TRUE(WaitFor([&] { return frame_.Count(WM_ENABLE_MAIN_CONTROLS) == 1; }));
    EXPECT_FALSE(studyWindowSeen);
    EXPECT_EQ(platform::FindWindow("StudyDlg"), 0u);
    EXPECT_EQ(frame_.Count(WM_DISABLE_MAIN_CONTROLS), 0);
    Screenshot(frame_, "textbook_page_no_second_study.png");
}

TEST_F(PupilsRoad, WithoutATextbookTheWelcomePageLeadsToTheDownload) {
    OpenBookPage("");
    // The welcome page sends WM_REDRAWPLAN as well, so it serves as the sign that the page is
    // ready here too.
    ASSERT_TRUE(WaitFor([&] { return frame_.Count(WM_REDRAWPLAN) > 0; }, 10s));
    EXPECT_EQ(Eval(book_, "document.querySelector('h1').textContent"), "欢迎来到 Quorvel！");
    Screenshot(frame_, "newuser_page.png");
    ASSERT_TRUE(ClickInBook("#DOWNLOAD"));
    EXPECT_TRUE(WaitFor([&] { return frame_.Count(WM_OPEN_BOOK_SELECT) == 1; }));
}

}  // namespace
