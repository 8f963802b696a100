#pragma once
// Scaffolding of the test window's headless tests: a signed-in session in a
// data folder of its own with one textbook (a unit of ten fruit words with
// real pronunciations), a fake clock and time zone, the main window and the
// textbook page as windows that record what they are told, a FakePage that
// plays the test pages' script (it judges the answer box as the real pages
// do), and the message boxes, error reports and sounds recorded.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/app/PathConfig.h"
#include "data/book/Book.h"
#include "data/common/ErrorReport.h"
#include "data/common/PrivateInfo.h"
#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"
#include "pages/TestDlg.h"
#include "platform/Clock.h"
#include "platform/FakePage.h"
#include "platform/MessageBox.h"
#include "platform/RecordingSoundOutput.h"
#include "platform/TimeZone.h"
#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "tests/common/Files.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestData.h"
#include "tests/ui/skin_fixture.h"

namespace testdlg_test {

using lexmora_test::TempSkin;

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

inline constexpr const char* kUser = "pupil";
inline constexpr const char* kBook = "fruit";
inline constexpr const char* kUnit = "fruit_unit_00001";  // longer than 14 characters: a chosen unit
inline constexpr const char* kOtherUnit = "fruit_unit_00002";
inline constexpr const char* kEmptyUnit = "fruit_unit_00003";

struct FruitWord {
    const char* code;
    const char* spell;
    const char* chinese;
};

// The unit of the tests, in its order. The seventh meaning has two senses.
inline const std::vector<FruitWord>& FruitWords() {
    static const std::vector<FruitWord> words = {
        {"fruit_w01", "apple", "n. 苹果"},
        {"fruit_w02", "banana", "n. 香蕉"},
        {"fruit_w03", "orange", "n. 橙子"},
        {"fruit_w04", "pear", "n. 梨"},
        {"fruit_w05", "grape", "n. 葡萄"},
        {"fruit_w06", "lemon", "n. 柠檬"},
        {"fruit_w07", "peach", "n. 桃子<br>adj. 桃色的"},
        {"fruit_w08", "melon", "n. 甜瓜"},
        {"fruit_w09", "cherry", "n. 樱桃"},
        {"fruit_w10", "mango", "n. 芒果"},
    };
    return words;
}

// The bytes of one of the local service's recorded words.
inline std::vector<std::uint8_t> SampleSound(int index) {
    const fs::path folder = lexmora_test::SourceFolder() / "service" / "sample" / "files" / "sounds" / "pep3a";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const std::string bytes = testsupport::ReadFile(files.at(static_cast<std::size_t>(index) % files.size()));
    return {bytes.begin(), bytes.end()};
}

// Waits up to five seconds for a file with something in it (written by a child process).
inline bool WaitForFile(const fs::path& path) {
    for (int i = 0; i < 500; ++i) {
        std::error_code error;
        if (fs::file_size(path, error) > 0 && !error) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct Message {
    unsigned msg = 0;
    std::string text;
    std::int64_t number = 0;
    bool operator==(const Message&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Message& m) {
    return out << "{0x" << std::hex << m.msg << std::dec << ", \"" << m.text << "\", " << m.number << "}";
}

// A window that records what it is told; a title makes it findable.
class RecordingWindow : public platform::MessageWindow {
public:
    explicit RecordingWindow(std::string title = {}) : MessageWindow(std::move(title)) {}
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == platform::WM_TIMER) return 0;
        messages.push_back({msg, w.Text(), l.Int()});
        if (onMessage) onMessage(messages.back());
        return 0;
    }
    std::vector<unsigned> Codes() const {
        std::vector<unsigned> codes;
        for (const Message& m : messages) codes.push_back(m.msg);
        return codes;
    }
    std::vector<Message> messages;
    std::function<void(const Message&)> onMessage;
};

// What the test pages' script does, as far as the window can tell: the
// answer box is emptied for every word and test() judges it against the
// word's spelling, trimmed and without regard to case.
class PageScript {
public:
    static constexpr const char* kFunctions[] = {"setWordsNum",      "setNowPos",   "setWrongCount", "setInfo",
                                                 "setCaretPosition", "initT",       "goToNext",      "next",
                                                 "show_result",      "setWrongNum", "setTimeMin",    "setTimeSec",
                                                 "setTestMark",      "isPass",      "hideSecondBtn", "showFullMarks"};

    void Install(platform::FakePage& page) {
        for (const char* name : kFunctions) page.DefineFunction(name, "");
        page.SetElement(CTestDlg::kAnswerBox, "");
        page.DefineFunction("add_textbox_btn", [this, &page](const Args& args) -> std::optional<std::string> {
            expected_ = args.empty() ? "" : args[0];
            page.SetElement(CTestDlg::kAnswerBox, "");
            return "";
        });
        page.DefineFunction("test", [this, &page](const Args&) -> std::optional<std::string> {
            const std::string typed = page.ElementValue(CTestDlg::kAnswerBox).value_or("");
            return Normal(typed) == Normal(expected_) ? "true" : "false";
        });
    }

private:
    static std::string Normal(std::string text) {
        const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
        text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), blank));
        text.erase(std::find_if_not(text.rbegin(), text.rend(), blank).base(), text.end());
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    std::string expected_;
};

inline PrivateInfo Pupil() {
    PrivateInfo info;
    info.user = kUser;
    info.password = "secret";
    info.nickname = "小明";
    info.type = 1;
    info.id = "1001";
    return info;
}

class TestDlgTest : public ::testing::Test {
public:
    TestDlgTest() : env_("LEXMORA_HOME", home_.Path().string() + "/") {}

    void SetUp() override {
        previousReporter_ = SetErrorReporter(
            [this](const std::string& func, const std::string& text) { reports.push_back(func + " | " + text); });
        session = CUser::GetInstance();
        session->SetSignedInUser(Pupil());
        session->OpenUserDbs("User");
        ASSERT_TRUE(session->IsDbOpen());
        session->MemoryWords().OpenDb("User");
        AddFruitBook(static_cast<int>(FruitWords().size()));
    }

    void TearDown() override {
        dialog.reset();
        CUser::DestroyInstance();
        SetErrorReporter(previousReporter_);
    }

    // ---- The data ----

    fs::path UserDir() const { return home_.Path() / "User" / kUser; }

    // The textbook, current, with the first `words` fruit words in its first
    // unit and one word in a second unit; each word with a sound.
    void AddFruitBook(int words) {
        tagUserBookInfo info;
        info.code = kBook;
        info.iscurrent = 1;
        session->UserBook().SaveUserBook_BookInfo(info);
        CBook book;
        book.m_header.code = kBook;
        book.m_header.name = "水果英语";
        book.m_header.ver = "1";
        AddUnit(book, kUnit, std::vector<FruitWord>(FruitWords().begin(), FruitWords().begin() + words));
        AddUnit(book, kOtherUnit, {{"fruit_w11", "kiwi", "n. 猕猴桃"}});
        AddUnit(book, kEmptyUnit, {});
        book.m_header.unitcount = 3;
        fs::create_directories(BokPath().parent_path());
        ASSERT_EQ(book.write(BokPath().string()), CBook::kOk);
    }

    void AddUnit(CBook& book, const std::string& code, const std::vector<FruitWord>& words) {
        CUserUnit unit;
        unit.code = code;
        session->UserBook().SaveUserBook_UnitInfo(kBook, unit);
        book.m_units.emplace(code, std::make_unique<tagBookUnit>(tagBookUnit{"Unit " + code.substr(code.size() - 1),
                                                                             code, static_cast<int>(words.size())}));
        for (std::size_t i = 0; i < words.size(); ++i) {
            session->UserBook().SaveUserBook_WordInfo(code, words[i].code, 1);
            auto word = std::make_unique<tagWord>();
            word->code = words[i].code;
            word->spell = words[i].spell;
            word->chinese = words[i].chinese;
            word->sound = SampleSound(static_cast<int>(i));
            word->soundlen = static_cast<int>(word->sound.size());
            book.m_words.emplace(word->code, std::move(word));
        }
    }

    fs::path BokPath() const { return UserDir() / "books" / (std::string(kBook) + ".bok"); }

    // The first column of the first row of a query on one of the user's files.
    int Int(const std::string& file, const std::string& sql, const SqlParams& params = {}) {
        CDBAccess reader;
        const std::string path = (UserDir() / file).string();
        if (file == "userbook.db") reader.OpenUserBookDb(path);
        if (file == "log.db") reader.OpenLogDb(path);
        if (file == "UnfamiliarWordsInfo.db") reader.OpenUnfamiliarWordsDb(path);
        return reader.Query(sql, params).GetIntField(0);
    }
    int TestLogRows() { return Int("log.db", "select count(*) from TestLog"); }
    int BookWords() { return Int("UnfamiliarWordsInfo.db", "select count(*) from UnfamiliarWords"); }
    int UnitScore() { return Int("userbook.db", "select nScore from UnitInfo where code=?", {kUnit}); }

    // ---- The window ----

    // A unit test of the fruit unit, from a fresh snapshot as the textbook page makes it.
    CTestDlg& OpenUnitTest(TestKind kind, const std::string& unit = kUnit) {
        snapshot = session->GetCurrentBook();
        snapshot->SetCurrentUnitCode(unit);
        auto& dlg = NewDialog();
        if (kind == TestKind::Dictation) {
            dlg.TestSound(snapshot.get());
        } else {
            dlg.TestChinese(snapshot.get());
        }
        dlg.SetBookWnd(bookPage.Handle());
        return Open(dlg);
    }

    CTestDlg& NewDialog() {
        dialog = std::make_unique<CTestDlg>(bookPage.Handle());
        return *dialog;
    }

    // Puts the prepared window on the (headless) display, its page loaded.
    CTestDlg& Open(CTestDlg& dlg) {
        dlg.SetPageAccess({skin.Folder(), ""});
        EXPECT_TRUE(dlg.Create());
        dlg.ShowWindow(true);
        script.Install(Page());
        Page().FinishLoad();
        return dlg;
    }

    platform::FakePage& Page() { return dynamic_cast<platform::FakePage&>(*dialog->GetPage()); }

    // The pupil's doings on the page.
    void Type(const std::string& text) { Page().SetElement(CTestDlg::kAnswerBox, text); }
    void Click(const std::string& id) { Page().ClickElement(id); }
    void Enter() { Page().PressKey(platform::VK_RETURN); }
    void Answer(const std::string& text) {
        Type(text);
        Click("COMMIT");
    }
    // The spelling of the word on the page.
    std::string Spell() const { return dialog->CurrentWord() ? dialog->CurrentWord()->spell : "(none)"; }
    // Answers every word: right, except the positions (1-based) listed as wrong.
    void AnswerAll(const std::vector<int>& wrongAt) {
        for (int position = 1; dialog->GetPhase() == CTestDlg::kTesting; ++position) {
            if (std::find(wrongAt.begin(), wrongAt.end(), position) != wrongAt.end()) {
                Answer("wrong");
                Enter();
            } else {
                Answer(Spell());
            }
        }
    }

    // The main window's messages other than timers, as posted and sent.
    std::vector<unsigned> MainCodes() {
        loop->RunPending();
        return mainWindow.Codes();
    }

    testsupport::TempDir home_{"lexmora-testdlg"};
    testsupport::ScopedEnv env_;
    platform::ScopedTimeZone tz_{"CST-8"};
    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(
        ParseTime("2013-05-06 08:30:00"));
    platform::ScopedClock scopedClock_{clock};
    platform::ScopedUiLoop loop;
    platform::ScopedMessageBoxRecorder boxes;
    std::shared_ptr<platform::RecordingSoundOutput> sound = std::make_shared<platform::RecordingSoundOutput>();
    platform::ScopedSoundOutput scopedSound_{sound};
    TempSkin skin;
    RecordingWindow mainWindow{"Quorvel"};
    RecordingWindow bookPage{"BookDialog"};
    CUser* session = nullptr;
    std::unique_ptr<CUserBook> snapshot;
    std::unique_ptr<CTestDlg> dialog;
    PageScript script;
    std::vector<std::string> reports;

private:
    ErrorReporter previousReporter_;
};

}  // namespace testdlg_test
