#pragma once
// Scaffolding of the plan and textbook-choice tests: a data folder of its
// own with a signed-in pupil and the session's databases open, textbooks
// of any size written into userbook.db, book.db and their .bok files,
// unfamiliar words, a fake clock in a fixed time zone, recorded message
// boxes and reports, windows that record what they are told, and a way to
// act inside a modal window's loop.

#include <gtest/gtest.h>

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
#include "data/common/PlanDays.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"
#include "platform/Clock.h"
#include "platform/FakePage.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "tests/common/LoopScript.h"
#include "tests/common/MessageLog.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/ui/skin_fixture.h"
#include "ui/DHtmlDialog.h"

namespace plan_test {

namespace fs = std::filesystem;

using lexmora_test::MessageLog;

inline platform::FakePage& PageOf(const CDHtmlDialog& dialog) {
    return dynamic_cast<platform::FakePage&>(*dialog.GetPage());
}

// A textbook of the tests: units of the given sizes, words <unit>_01, ...
struct BookSpec {
    std::string code = "pep3a";
    std::string name = "小学英语三年级上册";
    std::vector<int> unitWords = {5};
    std::vector<int> scores = {};      // per unit; 0 when not given
    std::vector<int> wordStates = {};  // nState of the words in book order; 0 when not given
    bool current = true;
    bool writeFile = true;
    // Units of userbook.db that the file lacks (their positions, 0-based).
    std::vector<int> unitsMissingInFile = {};
};

inline std::string UnitCode(const std::string& book, int unit) {
    return book + "_unit_" + std::string(unit < 9 ? "0000" : "000") + std::to_string(unit + 1);
}
inline std::string WordCode(const std::string& unit, int word) {
    return unit + (word < 9 ? "_0" : "_") + std::to_string(word + 1);
}

// What RunModal ends a dialog with that was still open after the steps.
inline constexpr std::int64_t kStillOpen = -77;

class PlanTest : public ::testing::Test {
protected:
    static constexpr const char* kUser = "pupil";
    static constexpr const char* kUserId = "1001";

    PlanTest()
        : env_("LEXMORA_HOME", home_.Path().string() + "/"),
          clock_(std::make_shared<platform::FakeClock>(LocalTime(2013, 5, 6, 8))),
          scopedClock_(clock_) {}

    void SetUp() override {
        previousReporter_ = SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(reportsMutex_);
            reports_.push_back(func + " | " + text);
        });
        SignIn(kUser, kUserId);
    }

    void TearDown() override {
        CUser::DestroyInstance();
        SetErrorReporter(previousReporter_);
    }

    // The time_t of a local wall-clock time in the zone in force.
    static std::time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0) {
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_isdst = -1;
        return std::mktime(&local);
    }

    void SignIn(const std::string& user, const std::string& id, bool offline = true) {
        CUser::DestroyInstance();
        PrivateInfo info;
        info.user = user;
        info.id = id;
        info.nickname = "小明";
        info.offline = offline ? 1 : 0;
        session_ = CUser::GetInstance();
        session_->SetSignedInUser(info);
        session_->OpenUserDbs("User");
    }

    fs::path UserDir() const { return home_.Path() / "User" / session_->Info().user; }
    std::string UserFile(const std::string& name) const { return (UserDir() / name).string(); }

    // userbook.db rows, the .bok file and the catalogue row of a textbook.
    void AddTextbook(const BookSpec& spec) {
        fs::create_directories(UserDir() / "books");
        CDBAccess db;
        db.OpenUserBookDb(UserFile("userbook.db"));
        if (spec.current) db.ExecDML("update BookInfo set iscurrent=0");
        db.ExecDML("insert into BookInfo values(?,0,?,'','','')", {spec.code, spec.current ? 1 : 0});
        CBook book;
        book.m_header.code = spec.code;
        book.m_header.name = spec.name;
        int position = 0;
        for (int u = 0; u < static_cast<int>(spec.unitWords.size()); ++u) {
            const std::string unit = UnitCode(spec.code, u);
            const int score = u < static_cast<int>(spec.scores.size()) ? spec.scores[u] : 0;
            db.ExecDML("insert into UnitInfo values(?,0,0,?,'','',?,'','')", {unit, score, spec.code});
            const bool inFile = std::find(spec.unitsMissingInFile.begin(), spec.unitsMissingInFile.end(), u) ==
                                spec.unitsMissingInFile.end();
            if (inFile) {
                auto fileUnit = std::make_unique<tagBookUnit>();
                fileUnit->code = unit;
                fileUnit->name = "Unit " + std::to_string(u + 1);
                fileUnit->wordcount = spec.unitWords[u];
                book.m_units.emplace(unit, std::move(fileUnit));
            }
            for (int w = 0; w < spec.unitWords[u]; ++w, ++position) {
                const std::string code = WordCode(unit, w);
                const int state = position < static_cast<int>(spec.wordStates.size()) ? spec.wordStates[position] : 0;
                db.ExecDML("insert into WordInfo values(?,?,?,'',0)", {code, state, unit});
                if (!inFile) continue;
                auto word = std::make_unique<tagWord>();
                word->code = code;
                word->spell = "word" + std::to_string(position + 1);
                word->chinese = "意思";
                book.m_words.emplace(code, std::move(word));
            }
        }
        if (!spec.writeFile) return;
        ASSERT_EQ(book.write((UserDir() / "books" / (spec.code + ".bok")).string()), CBook::kOk);
        session_->WithBook([&](CBook& catalogue) { return catalogue.SaveToBookDb(book); });
    }

    void AddUnfamiliarWord(const std::string& wordCode, const std::string& unitCode) {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(UserFile("UnfamiliarWordsInfo.db"));
        db.ExecDML("insert into UnfamiliarWords (UserId, Code, UnitCode) values(?,?,?)",
                   {std::int64_t{1001}, wordCode, unitCode});
    }

    void StorePlan(const std::string& code, const std::string& start, const std::string& end) {
        Exec("update BookInfo set startdate=?, enddate=? where code=?", {start, end, code});
    }

    int Exec(const std::string& sql, const SqlParams& params = {}) {
        CDBAccess db;
        db.OpenUserBookDb(UserFile("userbook.db"));
        return db.ExecDML(sql, params);
    }

    // Words of the textbook planned for each day, in calendar order.
    std::map<std::string, int> WordsPerDay(const std::string& code = "pep3a") {
        CDBAccess db;
        db.OpenUserBookDb(UserFile("userbook.db"));
        std::map<std::string, int> days;
        SqliteQuery q = db.Query(
            "select study_date, count(*) from WordInfo where unitcode in (select code from UnitInfo where "
            "bookcode=?) group by study_date",
            {code});
        for (; !q.Eof(); q.NextRow()) days[q.GetStringField(0)] = q.GetIntField(1);
        return days;
    }

    std::pair<std::string, std::string> PlanDates(const std::string& code = "pep3a") {
        CDBAccess db;
        db.OpenUserBookDb(UserFile("userbook.db"));
        std::string start, end;
        db.GetBookPlanDates(code, start, end);
        return {start, end};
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

    // Runs the dialog modally while steps act inside its loop, once the
    // frame has built its parts; a dialog still open after the steps is
    // ended with kStillOpen.
    std::int64_t RunModal(CDialog& dialog, std::function<void()> steps) {
        script_.Post([this, &dialog, steps = std::move(steps)]() mutable {
            script_.Post([this, &dialog, steps = std::move(steps)] {
                steps();
                // By handle: the dialog may be gone by then, and another in its place.
                script_.Post([handle = dialog.Handle()] {
                    auto* open = dynamic_cast<CDialog*>(platform::WindowFromHandle(handle));
                    if (open && open->IsCreated()) open->EndDialog(kStillOpen);
                });
            });
        });
        return dialog.DoModal();
    }

    testsupport::TempDir home_{"lexmora-plans"};
    testsupport::ScopedEnv env_;
    platform::ScopedTimeZone timeZone_{"CST-8"};
    std::shared_ptr<platform::FakeClock> clock_;
    platform::ScopedClock scopedClock_;
    platform::ScopedUiLoop loop_;
    lexmora_test::TempSkin skin_;
    platform::ScopedMessageBoxRecorder boxes_;
    MessageLog main_{"Quorvel"};
    testsupport::LoopScript script_;
    CUser* session_ = nullptr;
    ErrorReporter previousReporter_;
    std::mutex reportsMutex_;
    std::vector<std::string> reports_;
};

}  // namespace plan_test
