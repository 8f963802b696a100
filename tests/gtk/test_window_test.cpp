// Unit tests as a pupil takes them: a signed-in session (the local service in
// this process, a textbook with a unit of ten fruit words and one of five
// colours, every word first-studied), the textbook page in a stand-in of the
// main window, its test buttons opening the test window with the real pages
// of the skin, answers typed with the keyboard, Enter and clicks through
// xdotool, the mark on the result page, in the databases and on the
// textbook page, whose learning path moves on. The pupil types into the test
// window as soon as it has the focus, and leaves the result page with Enter
// or Esc. Screenshots of the tests, of
// their result pages and of the textbook page are left under
// artifacts/tests/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/app/PathConfig.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"
#include "data/userbook/UserBook.h"
#include "pages/BookDlg.h"
#include "pages/TestDlg.h"
#include "pages/WindowMessages.h"
#include "platform/RecordingSoundOutput.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/data/session_service_fixture.h"
#include "tests/gtk/gtk_fixture.h"
#include "ui/CommonDlg.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using lexmora_test::ClickAt;
using lexmora_test::WaitFor;
using lexmora_test::Xdotool;

constexpr platform::Rect kMain{40, 30, 802, 502};
constexpr platform::Rect kPage{6, 85, 584, 388};  // the textbook page in the main window
constexpr const char* kUser = "pupil";
constexpr const char* kPassword = "lexmora";
constexpr const char* kFruitUnit = "fruit_unit_00001";   // ten words
constexpr const char* kColourUnit = "fruit_unit_00002";  // five words

struct SampleWord {
    const char* spell;
    const char* chinese;
};

const std::vector<SampleWord> kFruits = {
    {"apple", "n. 苹果"}, {"banana", "n. 香蕉"}, {"orange", "n. 橙子"}, {"pear", "n. 梨"},     {"grape", "n. 葡萄"},
    {"lemon", "n. 柠檬"}, {"peach", "n. 桃子"},  {"melon", "n. 甜瓜"},  {"cherry", "n. 樱桃"}, {"mango", "n. 芒果"}};
const std::vector<SampleWord> kColours = {{"red", "adj. 红色的"},
                                          {"green", "adj. 绿色的"},
                                          {"blue", "adj. 蓝色的"},
                                          {"yellow", "adj. 黄色的"},
                                          {"white", "adj. 白色的"}};

// Codes count from one with two digits: index 0 of the fruit unit gives fruit_unit_00001_01 and
// index 9 gives fruit_unit_00001_10.
std::string WordCode(const std::string& unit, std::size_t i) {
    return unit + "_" + (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
}

// The local service's data set: the pupil owns the fruit textbook, every word
// of it first-studied, so both units wait for their test. The recordings are
// the sample textbook's.
void WriteDataSet(const fs::path& folder) {
    std::ostringstream book;
    book << "<book_content ver=\"1\" name=\"水果和颜色\" code=\"fruit\" grade=\"三年级\" pressname=\"示例出版社\" "
            "typename=\"同步教材\" unitcount=\"2\">\n";
    std::ostringstream units;
    const auto unit = [&](const char* code, const char* name, const std::vector<SampleWord>& words) {
        book << "  <unit code=\"" << code << "\" wordcount=\"" << words.size() << "\">\n    <name>" << name
             << "</name>\n";
        units << "      <unit code=\"" << code << "\" nhasstudycount=\"" << words.size()
              << "\" nstate=\"2\" nscore=\"0\" test_date=\"\" last_study_date=\"2027-03-04 18:30:00\" "
                 "start_date=\"\" end_date=\"\">\n";
        for (std::size_t i = 0; i < words.size(); ++i) {
            book << "    <word code=\"" << WordCode(code, i) << "\" spell=\"" << words[i].spell << "\" pronunciation=\""
                 << words[i].spell << "\" phonetic=\"\" phoneme=\"\" chinese=\"" << words[i].chinese
                 << "\" profile=\"\" soundurl=\"/sounds/pep3a/pep3a_unit_0000" << (i % 3 + 1) << "_0" << (i % 5 + 1)
                 << ".mp3\"/>\n";
            units << "        <word nstate=\"1\">" << WordCode(code, i) << "</word>\n";
        }
        book << "  </unit>\n";
        units << "      </unit>\n";
    };
    unit(kFruitUnit, "Unit 1 Fruit", kFruits);
    unit(kColourUnit, "Unit 2 Colours", kColours);
    book << "</book_content>\n";
    testsupport::WriteFile(folder / "books" / "fruit.xml", book.str());
    testsupport::WriteFile(
        folder / "accounts.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<accounts>\n"
        "  <guest user=\"guest\" password=\"wafer\" id=\"-1\" nickname=\"游客\" type=\"0\" downcount=\"7\" />\n"
        "  <account user=\"pupil\" password=\"lexmora\" id=\"1001\" nickname=\"小明\" type=\"1\">\n"
        "    <book code=\"fruit\" state=\"1\" iscurrent=\"1\" last_study_date=\"2027-03-04 18:30:00\" "
        "start_date=\"\" end_date=\"\">\n" +
            units.str() + "    </book>\n  </account>\n</accounts>\n");
    fs::create_symlink(service::SampleFilesFolder(), folder / "files");
}

// The main window's stand-in: the frame the textbook page sits in, titled
// as the main window, keeping what the learning windows tell it.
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
    // The four messages are noted in order of arrival and end here; everything else goes on to the
    // base class.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override {
        if (msg == WM_DISABLE_MAIN_CONTROLS || msg == WM_ENABLE_MAIN_CONTROLS || msg == WM_WORD_RESULT ||
            msg == WM_REDRAWPLAN) {
            heard.push_back(msg);
            return 0;
        }
        return CCommonDlg::OnMessage(msg, wParam, lParam);
    }
    // Counts since the frame was made, set-up included, so an expected 1 means once in the whole
    // test.
    int Count(unsigned msg) const { return static_cast<int>(std::count(heard.begin(), heard.end(), msg)); }
    std::vector<unsigned> heard;
};

// The pupil in front of the test window: once it is up and its page ready,
// plays it from inside its modal run.
class Pupil : public platform::MessageWindow {
public:
    // The test window's modal run holds up the code that opened it, so the pupil has to act from a
    // timer message, which that run still delivers. It looks for the window every 50 ms.
    explicit Pupil(std::function<void(CTestDlg&)> play) : play_(std::move(play)) {
        platform::SetTimer(Handle(), 1, 50);
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        // Playing the test runs the message loop again, so a tick still under way could come back
        // in here. The flag keeps the play from starting twice.
        if (msg != platform::WM_TIMER || done) return 0;
        auto* dlg = dynamic_cast<CTestDlg*>(platform::WindowFromHandle(platform::FindWindow("TestDlg")));
        // The page pointer is checked before it is used, and each unmet condition just waits for
        // the next tick. Typing begins only with a word set and the window not busy.
        if (!dlg || !dlg->GetPage() || !dlg->GetPage()->IsDocumentReady() || !dlg->CurrentWord() || dlg->IsBusy()) {
            return 0;
        }
        // The timer is stopped and the flag set before the play begins, because the play waits in
        // the message loop itself.
        platform::KillTimer(Handle(), 1);
        done = true;
        play_(*dlg);
        // A failed ASSERT inside the play only leaves the play and not the test, so the window may
        // still be open. It is cancelled here, since otherwise its modal run would go on with
        // nobody to end it.
        if (!dlg->EndResult()) {
            ADD_FAILURE() << "the test window was still open";
            dlg->EndDialog(platform::IDCANCEL);
        }
        return 0;
    }
    bool done = false;

private:
    std::function<void(CTestDlg&)> play_;
};

class TestWindowOnDisplay : public ::testing::Test {
protected:
    // One data set serves the whole suite and exists before the first fixture starts its service.
    // The home folder, by contrast, is new for each test, so marks and logs start empty.
    static void SetUpTestSuite() { WriteDataSet(DataSet()); }
    static const fs::path& DataSet() {
        static const testsupport::TempDir folder("lexmora-testdlg-data");
        return folder.Path();
    }

    // The variable is built from home_, so home_ must stay declared before env_: members are
    // initialised in the order of their declaration.
    TestWindowOnDisplay() : env_("LEXMORA_HOME", home_.Path().string() + "/") {}

    void SetUp() override {
        ASSERT_TRUE(service_.Started());
        ASSERT_TRUE(frame_.Create());
        frame_.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame_, 5s));
        session_ = CUser::GetInstance();
        session_->SetNotifyWindow(loginPage_.Handle(), kLoginMessages);
        const PrivateInfo info = session_->Login(kUser, kPassword);
        ASSERT_EQ(info.user, kUser);
        ASSERT_TRUE(WaitFor([&] { return loginPage_.Has(WM_LOGINDONE); }, 60s)) << "the login work did not end";
        ASSERT_TRUE(WaitFor([&] { return !session_->IsLoginRunning(); }, 60s));
        session_->SetSignedInUser(info);
        session_->OpenUserDbs("User");
        ASSERT_TRUE(session_->IsDbOpen());
        session_->MemoryWords().OpenDb("User");

        // The textbook page as the main window makes it, its unit tests the test window.
        ASSERT_TRUE(book_.Create(frame_.Handle()));
        book_.MoveWindow(kPage.x, kPage.y, kPage.width, kPage.height);
        book_.SetMainWnd(frame_.Handle());
        book_.SetUnitTestRunner([](CBookDlg::UnitTestKind kind, CUserBook& unit, platform::HWND page) {
            RunUnitTestWindow(kind == CBookDlg::UnitTestKind::Dictation ? TestKind::Dictation : TestKind::Writing, unit,
                              page);
        });
        book_.ShowWindow(true);
        platform::SendMessage(book_.Handle(), WM_SET_CURRENT_BOOK, "fruit");
        ASSERT_TRUE(WaitFor([&] { return frame_.Count(WM_REDRAWPLAN) > 0; }, 10s));
    }

    void TearDown() override {
        // The page is closed while the session still exists. TearDown also runs when SetUp stopped
        // half-way, and session_ must not be used after it.
        book_.DestroyWindow();
        CUser::DestroyInstance();
    }

    // Clicks the textbook page's button and lets the pupil take the test it opens.
    void TakeTest(const std::string& button, std::function<void(CTestDlg&)> play) {
        // The pupil must exist before the click, for the test window it opens keeps control until
        // it is closed. The play is moved in, so it serves one test.
        Pupil pupil(std::move(play));
        ASSERT_TRUE(ClickInBook("#" + button));
        // Both are needed: the play has ended, and the window is gone from the display. The long
        // limit covers a whole test at typing speed, with the pauses before each recording.
        ASSERT_TRUE(WaitFor([&] { return pupil.done && platform::FindWindow("TestDlg") == 0; }, 120s));
    }

    // What the textbook page shows of the chosen unit: its mark and due step.
    std::string BookText(const std::string& id) {
        return Eval(book_, "document.getElementById('" + id + "').textContent");
    }
    std::string DueStep() {
        return Eval(book_,
                    "(function () { const s = document.querySelector('.step.current'); return s ? s.id : ''; })()");
    }
    bool ClickInBook(const std::string& selector) {
        std::istringstream at(
            Eval(book_, "(function () { const r = document.querySelector('" + selector +
                            "').getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ' ' "
                            "+ Math.round(r.top + r.height / 2); })()"));
        int x = 0;
        int y = 0;
        if (!(at >> x >> y)) return false;
        return ClickAt(kMain.x + kPage.x + x, kMain.y + kPage.y + y);
    }

    // ---- The pupil's eyes and hands ----

    static std::string Eval(CDHtmlDialog& dlg, const std::string& expression) {
        return dlg.CallScript("eval", expression).value_or("<failed>");
    }
    static std::string TextOf(CTestDlg& dlg, const std::string& id) {
        return Eval(dlg, "document.getElementById('" + id + "').textContent");
    }
    static bool PageShows(CTestDlg& dlg, const std::string& page) {
        return dlg.GetPage() && dlg.GetPage()->IsDocumentReady() &&
               dlg.GetPage()->CurrentUrl() == CDHtmlDialog::LocalPageUrl(page);
    }
    static bool ClickOn(CTestDlg& dlg, const std::string& id) {
        std::istringstream at(Eval(dlg, "(function () { const r = document.getElementById('" + id +
                                            "').getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ' ' "
                                            "+ Math.round(r.top + r.height / 2); })()"));
        int x = 0;
        int y = 0;
        if (!(at >> x >> y)) return false;
        const platform::Rect window = dlg.GetWindowRect();
        return ClickAt(window.x + x, window.y + y);
    }
    // Types into the answer box, which has the focus from each word on, and
    // waits until the box holds the text.
    static bool Type(CTestDlg& dlg, const std::string& text) {
        if (!text.empty() && !lexmora_test::TypeText(text)) return false;
        return WaitFor([&] { return Eval(dlg, "document.getElementById('TEXTBOX').value") == text; });
    }
    // Types the answer and presses Enter, as a pupil does.
    static bool AnswerWith(CTestDlg& dlg, const std::string& text) {
        return Type(dlg, text) && Xdotool({"key", "Return"});
    }
    static void Screenshot(const platform::MessageWindow& dlg, const std::string& name) {
        const fs::path folder = lexmora_test::ArtifactFolder() / "tests";
        fs::create_directories(folder);
        EXPECT_TRUE(platform::gtk::WaitUntilPainted(dlg, 5s));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(dlg, (folder / name).string()));
    }

    // Reads the mark through a connection of its own from the file in the home folder, so it
    // proves what was stored and not what the session holds in memory.
    int UnitScore(const std::string& unit) {
        CDBAccess db;
        db.OpenUserBookDb((home_.Path() / "User" / kUser / "userbook.db").string());
        return db.Query("select nScore from UnitInfo where code=?", {unit}).GetIntField(0);
    }
    int TestLogRows(const std::string& unit) {
        CDBAccess db;
        db.OpenLogDb((home_.Path() / "User" / kUser / "log.db").string());
        return db.Query("select count(*) from TestLog where UnitCode=?", {unit}).GetIntField(0);
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The home folder and its variable come before all that may use them, the sound
    // recorder before the scope that installs it, and the frame before the textbook page inside
    // it.
    testsupport::TempDir home_{"lexmora-testdlg-home"};
    testsupport::ScopedEnv env_;
    lexmora_test::SampleService service_{DataSet()};
    std::shared_ptr<platform::RecordingSoundOutput> sound_ = std::make_shared<platform::RecordingSoundOutput>();
    platform::ScopedSoundOutput scopedSound_{sound_};
    // Keeps message boxes as requests that the tests can inspect; both tests expect none.
    platform::ScopedMessageBoxRecorder boxes_;
    lexmora_test::RecordingWindow loginPage_;
    MainFrame frame_;
    CBookDlg book_;
    // Not owned by the fixture: it points to the single session, which TearDown destroys.
    CUser* session_ = nullptr;
};

TEST_F(TestWindowOnDisplay, ADictationOfTenWordsWithOneWrongGivesNinetyAndTheWrongWordComesNext) {
    EXPECT_EQ(DueStep(), "stepTest") << "every word is studied: the unit waits for its test";
    TakeTest("THIRDTESTSOUND", [&](CTestDlg& dlg) {
        ASSERT_TRUE(WaitFor([&] { return PageShows(dlg, "TestSound.htm") && TextOf(dlg, "wordsNum") == "10"; }, 10s));
        ASSERT_TRUE(lexmora_test::GiveFocus(dlg));
        for (std::size_t i = 0; i < kFruits.size(); ++i) {
            SCOPED_TRACE(kFruits[i].spell);
            // The word is heard a second after it shows.
            ASSERT_TRUE(WaitFor([&] { return sound_->PlayCount() >= i + 1; }, 5s));
            ASSERT_EQ(TextOf(dlg, "nowPos"), std::to_string(i + 1));
            if (i == 3) {
                ASSERT_TRUE(AnswerWith(dlg, "paer"));
                ASSERT_TRUE(WaitFor([&] { return dlg.GetAnswerState() == CTestDlg::kAnsweredWrong; }));
                EXPECT_EQ(TextOf(dlg, "verdict"), "不对哦，正确拼写是 pear。按回车键继续");
                EXPECT_EQ(TextOf(dlg, "wrongCount"), "1") << "the page counts the wrong word at once";
                Screenshot(dlg, "dictation_wrong.png");
                ASSERT_TRUE(Xdotool({"key", "Return"}));
            } else {
                // Typed as a pupil might: in capitals and with a blank after it.
                ASSERT_TRUE(AnswerWith(dlg, i == 5 ? "LEMON " : kFruits[i].spell));
                if (i == 2) {
                    ASSERT_TRUE(WaitFor([&] { return dlg.Position() == 4; }));
                    EXPECT_EQ(TextOf(dlg, "verdict"), "上一个答对了：orange");
                    Screenshot(dlg, "dictation.png");
                }
            }
            ASSERT_TRUE(WaitFor(
                [&] { return dlg.Position() == static_cast<int>(i) + 2 || dlg.GetPhase() == CTestDlg::kResult; }));
        }
        ASSERT_TRUE(
            WaitFor([&] { return PageShows(dlg, "TestSoundResult.html") && TextOf(dlg, "testMark") == "90"; }, 10s));
        EXPECT_EQ(TextOf(dlg, "wordsNum"), "10");
        EXPECT_EQ(TextOf(dlg, "wrongNum"), "1");
        EXPECT_EQ(TextOf(dlg, "verdict"), "恭喜过关！");
        EXPECT_EQ(TextOf(dlg, "rows"), "pearpaern. 梨");
        EXPECT_EQ(Eval(dlg, "String(document.getElementById('SECONDSTUDY').hidden)"), "false");
        Screenshot(dlg, "dictation_result.png");
        ASSERT_TRUE(Xdotool({"key", "Return"})) << "Enter is the result page's 我知道了";
        ASSERT_TRUE(WaitFor([&] { return dlg.EndResult().has_value(); }));
    });

    // The mark is kept and passes; the word answered wrong waits for its
    // second study, which is now the unit's step.
    EXPECT_EQ(UnitScore(kFruitUnit), 90);
    EXPECT_EQ(TestLogRows(kFruitUnit), 1);
    const std::unique_ptr<CUserBook> after = session_->GetCurrentBook();
    ASSERT_NE(after->FindUnit(kFruitUnit), nullptr);
    EXPECT_TRUE(IsUnitPassed(*after->FindUnit(kFruitUnit))) << "90 passes";
    ASSERT_TRUE(WaitFor([&] { return BookText("testResult") == "90分"; }));
    EXPECT_EQ(DueStep(), "stepSecond");
    EXPECT_EQ(BookText("secondCount"), "1");
    EXPECT_TRUE(book_.IsWindowEnabled());
    EXPECT_TRUE(WaitFor([&] { return frame_.Count(WM_ENABLE_MAIN_CONTROLS) == 1; })) << "posted as it closed";
    EXPECT_EQ(frame_.Count(WM_DISABLE_MAIN_CONTROLS), 1);
    EXPECT_EQ(frame_.Count(WM_WORD_RESULT), 10);
    EXPECT_TRUE(boxes_->Requests().empty());
    Screenshot(frame_, "textbook_after_dictation.png");
}

TEST_F(TestWindowOnDisplay, AWrittenTestOfTheSecondUnitAllRightPassesItAndThePathEnds) {
    ASSERT_TRUE(ClickInBook(std::string(".unit-tab[data-code=\"") + kColourUnit + "\"]"));
    ASSERT_TRUE(WaitFor([&] { return BookText("wordCount") == "5"; }));
    EXPECT_EQ(DueStep(), "stepTest");
    TakeTest("THIRDREMEMBER", [&](CTestDlg& dlg) {
        ASSERT_TRUE(WaitFor([&] { return PageShows(dlg, "TestChinese.htm") && TextOf(dlg, "wordsNum") == "5"; }, 10s));
        ASSERT_TRUE(lexmora_test::GiveFocus(dlg));
        for (std::size_t i = 0; i < kColours.size(); ++i) {
            SCOPED_TRACE(kColours[i].spell);
            ASSERT_EQ(TextOf(dlg, "meaning"), kColours[i].chinese) << "the meaning is what the pupil sees";
            if (i == 1) {
                ASSERT_TRUE(Type(dlg, "Green"));
                Screenshot(dlg, "writing.png");
                ASSERT_TRUE(ClickOn(dlg, "COMMIT"));
            } else {
                ASSERT_TRUE(AnswerWith(dlg, kColours[i].spell));
            }
            ASSERT_TRUE(WaitFor(
                [&] { return dlg.Position() == static_cast<int>(i) + 2 || dlg.GetPhase() == CTestDlg::kResult; }));
        }
        ASSERT_TRUE(
            WaitFor([&] { return PageShows(dlg, "TestChineseResult.html") && TextOf(dlg, "testMark") == "100"; }, 10s));
        EXPECT_EQ(TextOf(dlg, "verdict"), "恭喜过关！");
        EXPECT_EQ(Eval(dlg, "String(document.getElementById('fullMarks').hidden)"), "false");
        EXPECT_EQ(Eval(dlg, "String(document.getElementById('SECONDSTUDY').hidden)"), "true");
        Screenshot(dlg, "writing_result.png");
        ASSERT_TRUE(Xdotool({"key", "Escape"})) << "Esc leaves the result page as 我知道了 does";
        ASSERT_TRUE(WaitFor([&] { return dlg.EndResult().has_value(); }));
    });

    EXPECT_EQ(UnitScore(kColourUnit), 100);
    ASSERT_TRUE(WaitFor([&] { return BookText("testResult") == "100分"; }));
    EXPECT_EQ(DueStep(), "stepPassed");
    EXPECT_EQ(BookText("passedBadge"), "已过关");
    EXPECT_TRUE(WaitFor([&] { return frame_.Count(WM_ENABLE_MAIN_CONTROLS) == 1; })) << "posted as it closed";
    EXPECT_TRUE(boxes_->Requests().empty());
    Screenshot(frame_, "textbook_after_writing.png");
}

}  // namespace
