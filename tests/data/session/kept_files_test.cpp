// Damaged local data at a sign-in against the local service: each kind of
// file the sign-in uses, found damaged offline and online. The file is kept
// aside whole under a name with its time, the session goes on with a new
// one, the windows learn of it once, and an online sign-in brings the data
// back from the service.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "data/book/Book.h"
#include "data/db/DBAccess.h"
#include "tests/data/session_service_fixture.h"

namespace {

using lexmora_test::FileNamesUnder;
using lexmora_test::ReadFile;
using lexmora_test::SessionServiceTest;
using lexmora_test::WriteFile;
namespace fs = std::filesystem;

enum class Damage {
    Garbage,  // every byte overwritten: no database, no textbook
    CutHalf,  // the second half of the file is gone
};

struct DamageCase {
    const char* name;
    const char* file;  // in the user's folder
    damaged::DataKind kind;
    Damage damage;
    bool backOnline;  // an online sign-in brings the data back
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c) {
    return out << c.name;
}

const DamageCase kCases[] = {
    {"StudyState", "userbook.db", damaged::DataKind::StudyState, Damage::CutHalf, true},
    {"Catalogue", "book.db", damaged::DataKind::Catalogue, Damage::Garbage, true},
    {"WordBook", "UnfamiliarWordsInfo.db", damaged::DataKind::WordBook, Damage::CutHalf, true},
    {"StudyLog", "log.db", damaged::DataKind::StudyLog, Damage::Garbage, false},
    {"Textbook", "books/pep3a.bok", damaged::DataKind::Textbook, Damage::CutHalf, true},
};

class DamagedData : public SessionServiceTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    PrivateInfo Pupil(bool offline) const {
        PrivateInfo info;
        info.user = kUser;
        info.password = kPassword;
        info.id = "1001";
        info.offline = offline ? 1 : 0;
        return info;
    }

    // A sign-in that filled the user's folder, a study log row, and the
    // program ended.
    void SetUp() override {
        SessionServiceTest::SetUp();
        ASSERT_TRUE(SignIn());
        ASSERT_TRUE(WaitForLoginEnd());
        FinishSignIn(Pupil(false));
        CDBAccess log;
        log.OpenLogDb((UserDir() / "log.db").string());
        ASSERT_TRUE(log.InsertStudyLog(1001, 1800000000, 600, 0, 12));
        log.Close();
        ASSERT_EQ(session_->GetCurrentBook()->Info().code, "pep3a");
        before_ = DataOf(GetParam().kind);
        ASSERT_FALSE(before_.empty());
        NewSession();
    }

    // The program starts again.
    void NewSession() {
        CUser::DestroyInstance();
        session_ = CUser::GetInstance();
        session_->SetNotifyWindow(window_.Handle(), lexmora_test::kTestLoginMessages);
        session_->SetProgressWnd(window_.Handle(), lexmora_test::kTestDownloadMessages);
    }

    fs::path File() const { return UserDir() / GetParam().file; }

    void DamageTheFile() {
        std::string bytes = ReadFile(File());
        ASSERT_GE(bytes.size(), 8192u) << "too small to lose half and keep a page";
        if (GetParam().damage == Damage::Garbage) {
            bytes.assign(bytes.size(), 'x');
        } else {
            bytes.resize(bytes.size() / 2);
        }
        WriteFile(File(), bytes);
        damagedBytes_ = bytes;
    }

    // What the file holds that the sign-in brings back, as one text.
    std::string DataOf(damaged::DataKind kind) {
        if (kind == damaged::DataKind::Textbook) return ReadFile(File());
        CDBAccess db;
        std::string sql;
        switch (kind) {
        case damaged::DataKind::StudyState:
            db.OpenUserBookDb(File().string());
            sql =
                "select (select group_concat(code || ':' || iscurrent) from (select * from BookInfo order by code))"
                " || '/' || (select count(*) from UnitInfo) || '/' || (select count(*) from WordInfo)";
            break;
        case damaged::DataKind::Catalogue:
            db.OpenBookDb(File().string());
            sql = "select group_concat(code || ':' || ver) from (select * from bookinfo order by code)";
            break;
        case damaged::DataKind::WordBook:
            db.OpenUnfamiliarWordsDb(File().string());
            sql =
                "select group_concat(Code || ':' || length(Sound)) "
                "from (select * from UnfamiliarWords order by Code)";
            break;
        default:
            db.OpenLogDb(File().string());
            sql = "select count(*) from StudyLog";
            break;
        }
        return db.Query(sql).GetStringField(0);
    }

    // The one file kept aside: where it is now, the damaged bytes in it.
    void ExpectKeptOnce(const std::vector<damaged::KeptFile>& kept, bool restored) {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].kind, GetParam().kind);
        EXPECT_EQ(fs::path(kept[0].path).filename(), File().filename());
        EXPECT_EQ(kept[0].restored, restored);
        const fs::path keptName = fs::path(kept[0].keptAs).filename();
        EXPECT_TRUE(std::regex_match(keptName.string(),
                                     std::regex(File().filename().string() + "\\.damaged-\\d{4}-\\d\\d-\\d\\d-\\d{6}")))
            << keptName;
        EXPECT_EQ(ReadFile(File().parent_path() / keptName), damagedBytes_) << "kept whole, in the same folder";
        EXPECT_TRUE(session_->TakeKeptFiles().empty()) << "told once";
    }

    std::string before_;
    std::string damagedBytes_;
};

TEST_P(DamagedData, OfflineTheFileIsKeptAsideAndTheSessionGoesOn) {
    DamageTheFile();
    service_.PointSettingsAt("http://127.0.0.1:1/", "http://127.0.0.1:1/");
    int told = 0;
    session_->SetKeptFilesListener([&] { ++told; });
    session_->SetSignedInUser(Pupil(true));
    session_->OpenUserDbs("User");
    const auto book = session_->GetCurrentBook();

    ASSERT_TRUE(session_->IsDbOpen());
    EXPECT_EQ(told, 1);
    ExpectKeptOnce(session_->TakeKeptFiles(), false);
    if (GetParam().kind == damaged::DataKind::StudyState) {
        EXPECT_TRUE(book->Info().code.empty()) << "no state until the next online sign-in";
    } else {
        EXPECT_EQ(book->Info().code, "pep3a");
    }
    if (GetParam().kind == damaged::DataKind::Textbook) {
        EXPECT_TRUE(book->Book().m_words.empty());
        EXPECT_FALSE(fs::exists(File()));
        EXPECT_TRUE(session_->GetCurrentBook()->Book().m_words.empty());
        EXPECT_TRUE(session_->TakeKeptFiles().empty()) << "a file gone is not damaged again";
    }
}

TEST_P(DamagedData, AnOnlineSignInBringsTheDataBackFromTheService) {
    DamageTheFile();
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    FinishSignIn(Pupil(false));

    ExpectKeptOnce(session_->TakeKeptFiles(), GetParam().backOnline);
    EXPECT_TRUE(FileNamesUnder(TempDir()).empty());
    session_->CloseDb();
    if (GetParam().backOnline) {
        EXPECT_EQ(DataOf(GetParam().kind), before_);
    } else {
        EXPECT_FALSE(fs::exists(File())) << "nothing on the service to bring back";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedData, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
