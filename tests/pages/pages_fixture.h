#pragma once
// Scaffolding of the learning pages' headless tests: a data folder of its
// own with a signed-in pupil and the session's databases open, a textbook
// written into userbook.db and its .bok file, unfamiliar words in the book,
// a fake clock, a main window and an opening page that record what they
// are told, recorded message boxes, reports and sounds, and a way to play
// the pupil inside a modal window's loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/app/PathConfig.h"
#include "data/book/Book.h"
#include "data/common/ErrorReport.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"
#include "platform/Clock.h"
#include "platform/FakePage.h"
#include "platform/MessageBox.h"
#include "platform/RecordingSoundOutput.h"
#include "platform/SoundOutput.h"
#include "platform/TimeZone.h"
#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "tests/common/Files.h"
#include "tests/common/LoopScript.h"
#include "tests/common/MessageLog.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestData.h"
#include "tests/pages/row_calls.h"
#include "tests/ui/skin_fixture.h"
#include "ui/DHtmlDialog.h"

namespace pages_test {

namespace fs = std::filesystem;

using lexmora_test::MessageLog;

// Runs posted functions inside whichever loop runs then: what a test uses
// to act inside a modal loop.
using Driver = testsupport::LoopScript;

inline platform::FakePage& PageOf(const CDHtmlDialog& dialog) {
    return dynamic_cast<platform::FakePage&>(*dialog.GetPage());
}

// The arguments of every call of the function, made or failed, since the
// page was created; a list's rows one by one.
inline std::vector<std::vector<std::string>> CallsOf(const platform::FakePage& page, const std::string& name) {
    std::vector<std::vector<std::string>> calls;
    for (const auto& call : testsupport::RowByRow(page)) {
        if (call.name == name) calls.push_back(call.args);
    }
    return calls;
}

inline std::vector<std::string> CallNames(const platform::FakePage& page, std::size_t from = 0) {
    std::vector<std::string> names;
    for (const auto& call : testsupport::RowByRow(page, from)) names.push_back(call.name);
    return names;
}

// A real, short MP3 of the local service's sample textbook.
inline std::vector<std::uint8_t> SampleSound() {
    const fs::path file = lexmora_test::SourceFolder() / "service" / "sample" / "files" / "sounds" / "pep3a" /
                          "pep3a_unit_00001_01.mp3";
    const std::string bytes = testsupport::ReadFile(file);
    return {bytes.begin(), bytes.end()};
}

// One unit of a test textbook: its words are <code>_01, <code>_02 ... with
// the given first-study states.
struct UnitSpec {
    std::string code;
    std::string name;
    std::vector<int> states;
    int score = 0;
    // Words that the unit lists but the textbook file lacks (1-based positions).
    std::vector<int> missingInFile = {};
};

inline std::string WordCode(const std::string& unit, int position) {
    return unit + (position < 10 ? "_0" : "_") + std::to_string(position);
}

struct UnfamiliarSpec {
    std::string code;
    std::string unitCode;
    int nSign = 0;
    int flag = 0;
    int state = 1;  // days
    std::string addDate = "2013-05-06 08:00:00";
    bool sound = true;
};

class PagesTest : public ::testing::Test {
protected:
    static constexpr const char* kUser = "pupil";
    static constexpr const char* kUserId = "1001";
    static constexpr const char* kBook = "pep3a";
    static constexpr const char* kBookName = "小学英语三年级上册";
    static constexpr const char* kUnit1 = "pep3a_unit_00001";
    static constexpr const char* kUnit2 = "pep3a_unit_00002";
    static constexpr const char* kUnit3 = "pep3a_unit_00003";

    PagesTest()
        : env_("LEXMORA_HOME", home_.Path().string() + "/"),
          clock_(std::make_shared<platform::FakeClock>(ParseTime("2013-05-07 08:00:00"))),
          scopedClock_(clock_),
          sound_(std::make_shared<platform::RecordingSoundOutput>()),
          scopedSound_(sound_) {}

    void SetUp() override {
        previousReporter_ = SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(reportsMutex_);
            reports_.push_back(func + " | " + text);
        });
        SignIn(false);
        fs::create_directories(UserDir() / "books");
    }

    void TearDown() override {
        CUser::DestroyInstance();
        SetErrorReporter(previousReporter_);
    }

    // A registered pupil (offline: the difficulty counts ask no service), or a guest.
    void SignIn(bool guest) {
        CUser::DestroyInstance();
        PrivateInfo info;
        info.user = guest ? "guest" : kUser;
        info.id = guest ? "-1" : kUserId;
        info.nickname = guest ? "guest" : "小明";
        info.offline = 1;
        session_ = CUser::GetInstance();
        session_->SetSignedInUser(info);
        session_->OpenUserDbs("User");
        session_->MemoryWords().OpenDb("User");
    }

    fs::path UserDir() const { return home_.Path() / "User" / session_->Info().user; }
    std::string UserFile(const std::string& name) const { return (UserDir() / name).string(); }

    // The textbook in userbook.db (current) and its file, every word with
    // the sample sound unless told otherwise.
    void AddTextbook(const std::vector<UnitSpec>& units, bool withSounds = true, const std::string& code = kBook,
                     const std::string& name = kBookName) {
        fs::create_directories(UserDir() / "books");
        CDBAccess db;
        db.OpenUserBookDb(UserFile("userbook.db"));
        db.ExecDML("insert into BookInfo values(?,0,1,'','','')", {code});
        CBook book;
        book.m_header.code = code;
        book.m_header.name = name;
        const std::vector<std::uint8_t> sound = withSounds ? SampleSound() : std::vector<std::uint8_t>{};
        for (const UnitSpec& unit : units) {
            int studied = 0;
            for (int s : unit.states) studied += s > 0 ? 1 : 0;
            db.ExecDML("insert into UnitInfo values(?,?,?,?,'','',?,'','')",
                       {unit.code, studied, studied == 0 ? 0 : 1, unit.score, code});
            auto fileUnit = std::make_unique<tagBookUnit>();
            fileUnit->code = unit.code;
            fileUnit->name = unit.name;
            // The file's own counts add up: it simply holds no word of that code.
            fileUnit->wordcount = static_cast<std::int32_t>(unit.states.size() - unit.missingInFile.size());
            book.m_units.emplace(unit.code, std::move(fileUnit));
            for (std::size_t i = 0; i < unit.states.size(); ++i) {
                const int position = static_cast<int>(i) + 1;
                const std::string wordCode = WordCode(unit.code, position);
                db.ExecDML("insert into WordInfo values(?,?,?,'',0)", {wordCode, unit.states[i], unit.code});
                if (std::find(unit.missingInFile.begin(), unit.missingInFile.end(), position) !=
                    unit.missingInFile.end()) {
                    continue;
                }
                auto word = std::make_unique<tagWord>();
                word->code = wordCode;
                word->spell = "word" + std::to_string(position) + unit.code.substr(unit.code.size() - 1);
                word->chinese = "意思" + std::to_string(position) + "<br>第二义";
                word->phonetic = "[w&#602;d" + std::to_string(position) + "]";
                word->sound = sound;
                word->soundlen = static_cast<std::int32_t>(sound.size());
                book.m_words.emplace(wordCode, std::move(word));
            }
        }
        ASSERT_EQ(book.write((UserDir() / "books" / (code + ".bok")).string()), CBook::kOk);
    }

    void AddUnfamiliarWord(const UnfamiliarSpec& word) {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(UserFile("UnfamiliarWordsInfo.db"));
        const std::vector<std::uint8_t> sound = word.sound ? SampleSound() : std::vector<std::uint8_t>{};
        db.ExecDML("insert into UnfamiliarWords values(?,?,?,?,?,?,?,'','',?,'',?,?,?,0,1,?,0,?)",
                   {std::int64_t{1001}, word.code, std::int64_t{word.state}, std::int64_t{word.flag}, word.addDate,
                    word.addDate, "spell-" + word.code, "生词" + word.code + "<br>又一义", word.unitCode, sound,
                    static_cast<std::int64_t>(sound.size()), std::int64_t{word.nSign}, "[&#602;" + word.code + "]"});
    }

    // One integer column of the first row of a query on a user database.
    int QueryInt(const std::string& file, const std::string& sql, const SqlParams& params = {}) {
        CDBAccess db;
        if (file == "log.db")
            db.OpenLogDb(UserFile(file));
        else if (file == "userbook.db")
            db.OpenUserBookDb(UserFile(file));
        else
            db.OpenUnfamiliarWordsDb(UserFile(file));
        SqliteQuery query = db.Query(sql, params);
        return query.Eof() ? -1 : query.GetIntField(0);
    }
    std::string QueryText(const std::string& file, const std::string& sql, const SqlParams& params = {}) {
        CDBAccess db;
        if (file == "log.db")
            db.OpenLogDb(UserFile(file));
        else if (file == "userbook.db")
            db.OpenUserBookDb(UserFile(file));
        else
            db.OpenUnfamiliarWordsDb(UserFile(file));
        SqliteQuery query = db.Query(sql, params);
        return query.Eof() ? "<none>" : query.GetStringField(0);
    }
    int WordState(const std::string& wordCode) {
        return QueryInt("userbook.db", "select nState from WordInfo where code=?", {wordCode});
    }

    // Runs the dialog modally while script plays the pupil inside its loop;
    // a dialog still open after the script is ended with kStillOpen.
    static constexpr std::int64_t kStillOpen = -77;
    std::int64_t RunModal(CDialog& dialog, std::function<void()> script) {
        auto finished = std::make_shared<bool>(false);
        driver_.Post([this, &dialog, script = std::move(script), finished] {
            script();
            // The page goes with the window; what it was asked stays for the checks.
            if (dialog.IsCreated()) {
                if (auto* page = dynamic_cast<CDHtmlDialog&>(dialog).GetPage()) {
                    recorded_[&dialog] = dynamic_cast<platform::FakePage&>(*page).ScriptCalls();
                }
            }
            driver_.Post([&dialog, finished] {
                if (!*finished) dialog.EndDialog(kStillOpen);
            });
        });
        const std::int64_t result = dialog.DoModal();
        *finished = true;
        return result;
    }

    // The script calls of a dialog's page: while it lives, from the page;
    // afterwards, as RunModal kept them.
    std::vector<platform::FakePage::ScriptCall> CallsFor(const CDHtmlDialog& dialog) const {
        if (dialog.GetPage()) return PageOf(dialog).ScriptCalls();
        const auto found = recorded_.find(&dialog);
        return found == recorded_.end() ? std::vector<platform::FakePage::ScriptCall>{} : found->second;
    }
    std::vector<std::vector<std::string>> CallsOf(const CDHtmlDialog& dialog, const std::string& name) const {
        std::vector<std::vector<std::string>> calls;
        for (const auto& call : testsupport::RowByRow(CallsFor(dialog))) {
            if (call.name == name) calls.push_back(call.args);
        }
        return calls;
    }

    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& box : boxes_->Requests()) texts.push_back(box.text);
        return texts;
    }
    std::vector<std::string> Reports() {
        std::lock_guard lock(reportsMutex_);
        return reports_;
    }

    testsupport::TempDir home_{"lexmora-pages"};
    testsupport::ScopedEnv env_;
    std::shared_ptr<platform::FakeClock> clock_;
    platform::ScopedClock scopedClock_;
    platform::ScopedTimeZone timeZone_{"CST-8"};
    std::shared_ptr<platform::RecordingSoundOutput> sound_;
    platform::ScopedSoundOutput scopedSound_;
    platform::ScopedUiLoop loop_;
    lexmora_test::TempSkin skin_;
    platform::ScopedMessageBoxRecorder boxes_;
    MessageLog main_{"Quorvel"};
    MessageLog opener_;
    Driver driver_;
    std::map<const CDialog*, std::vector<platform::FakePage::ScriptCall>> recorded_;
    CUser* session_ = nullptr;
    ErrorReporter previousReporter_;
    std::mutex reportsMutex_;
    std::vector<std::string> reports_;
};

}  // namespace pages_test
