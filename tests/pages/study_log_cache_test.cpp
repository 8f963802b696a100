// The study-log cache: the file as it is written (golden files), rows that
// leave log.db only once they are safely in the file, an older unsent file
// merged with the new rows, and the upload per kind of user, which deletes
// the file only when the service answers ok.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/net/HttpRequest.h"
#include "pages/LogDlg.h"
#include "pages/StudyLogCache.h"
#include "tests/common/Files.h"
#include "tests/common/HostileXml.h"
#include "tests/common/SyncRecorder.h"
#include "tests/common/TestData.h"
#include "tests/pages/review_fixture.h"

namespace {

using namespace review_test;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Expected file contents are kept as whole files and compared byte for byte, so a change in
// spacing, attribute order or escaping of the written XML fails the tests that read them.
fs::path Golden(const std::string& name) {
    return lexmora_test::TestDataFolder() / "studylog" / name;
}

// Every test works on a log.db and a cache file in the user folder, under the names the program's
// own constants give. The helpers each open log.db through a CDBAccess of their own that ends with
// the helper, so no test holds one open while WriteCacheFile works on the same database.
class StudyLogCacheTest : public ReviewTest {
protected:
    std::string LogDb() { return UserFile(studylog::kLogDatabase); }
    std::string Cache() { return UserFile(studylog::kCacheFile); }

    void AddStudy(const std::string& start, int seconds, int type, int words) {
        CDBAccess db;
        db.OpenLogDb(LogDb());
        // ASSERT_TRUE leaves only this helper when it fails. The test is marked as failed but goes
        // on, so later mismatches in the same test may just follow from a missing row.
        ASSERT_TRUE(db.InsertStudyLog(1001, ParseTime(start), seconds, type, words));
    }
    void AddTest(const std::string& start, int seconds, const std::string& book, const std::string& unit, int score) {
        CDBAccess db;
        db.OpenLogDb(LogDb());
        ASSERT_TRUE(db.InsertTestLog(1001, ParseTime(start), seconds, book, unit, score));
    }
    int Rows(const std::string& table) {
        CDBAccess db;
        db.OpenLogDb(LogDb());
        SqliteQuery query = db.Query("select count(*) from " + table);
        return query.GetIntField(0);
    }
    // The names are sorted because directory_iterator gives no fixed order. Comparing the whole
    // list, and not just looking for one name, also catches temporary files left behind by a
    // write.
    std::vector<std::string> FilesInUserDir() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(UserDir())) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // One object serves both writing and uploading, and it keeps the guest id between calls.
    CLogDlg log_;
};

TEST_F(StudyLogCacheTest, WithoutRowsNothingIsWrittenAndAnOlderFileStays) {
    // False here means that there was nothing to write, not that something failed, which is why
    // the test also expects no report at its end.
    EXPECT_FALSE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    EXPECT_FALSE(fs::exists(Cache()));
    // With an older file present but no new rows, the call must not rewrite, merge or remove that
    // file.
    WriteFile(Cache(), ReadFile(Golden("one_study_row.xml")));
    EXPECT_FALSE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    EXPECT_EQ(ReadFile(Cache()), ReadFile(Golden("one_study_row.xml")));
    EXPECT_TRUE(Reports().empty());
}

TEST_F(StudyLogCacheTest, OneStudyRow) {
    // The values reach the file unconverted: 125 seconds becomes studytimelen="125", type 0 stays
    // "0" and 5 words become wordcount="5".
    AddStudy("2013-05-07 08:00:00", 125, 0, 5);
    EXPECT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    EXPECT_EQ(ReadFile(Cache()), ReadFile(Golden("one_study_row.xml")));
    EXPECT_EQ(Rows("StudyLog"), 0);
    EXPECT_EQ(Rows("TestLog"), 0);
    EXPECT_EQ(FilesInUserDir(), (std::vector<std::string>{"log.db", "studylog_cache.xml"}));
}

// The rows leave the database only once the file that holds them is on the
// disk in its place: a power failure cannot lose them.
TEST_F(StudyLogCacheTest, TheCacheIsOnTheDiskInItsPlaceBeforeTheRowsAreDeleted) {
    AddStudy("2013-05-07 08:00:00", 125, 0, 5);
    struct stat folder {};
    // The folder's inode is taken before the write so that a sync of this folder can be told from
    // a sync of a file or of another folder.
    ASSERT_EQ(::stat(fs::path(Cache()).parent_path().c_str(), &folder), 0);
    // What the lambda returns ends up in each sync's seen field: the cache file's text, a bar and
    // the number of study rows. The recorder starts after AddStudy, so the row is already in
    // log.db when recording begins.
    testsupport::SyncRecorder syncs([this] { return ReadFile(Cache()) + "|" + std::to_string(Rows("StudyLog")); });
    EXPECT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    const std::string written = ReadFile(Golden("one_study_row.xml"));
    bool placedWithRowsKept = false;
    for (const auto& sync : syncs.Syncs()) {
        // One matching sync is enough. It must be on the cache's folder, with the complete file
        // under its final name and "|1" for the row still in the table; a sync that sees the row
        // gone gives "|0" and does not count.
        placedWithRowsKept |= sync.folder && sync.inode == folder.st_ino && sync.seen == written + "|1";
    }
    EXPECT_TRUE(placedWithRowsKept) << "the folder is synced after the rename, while the row is still kept";
}

// Rows are added alternately, study, test, study, test, so a file ordered by time of insertion
// would differ from the expected one. The book name b&"<x>' holds all five characters that XML has
// predefined entities for.
TEST_F(StudyLogCacheTest, StudiesThenTestsInTableOrderWithValuesEscaped) {
    AddStudy("2013-05-07 08:00:00", 125, 0, 5);
    AddTest("2013-05-07 08:10:00", 300, "pep3a", "pep3a_unit_00001", 95);
    AddStudy("2013-05-07 09:00:00", 61, 2, 3);
    AddTest("2013-05-07 09:30:00", 45, "b&\"<x>'", "u1", 60);
    EXPECT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    EXPECT_EQ(ReadFile(Cache()), ReadFile(Golden("studies_and_tests.xml")));
}

TEST_F(StudyLogCacheTest, AnOlderUnsentFilesRowsGoAheadOfTheNewOnes) {
    // The older file already holds both kinds of row, so the merge has to read back studies and
    // tests, including the escaped book name.
    WriteFile(Cache(), ReadFile(Golden("studies_and_tests.xml")));
    AddStudy("2013-05-08 07:00:00", 30, 1, 2);
    AddTest("2013-05-08 07:05:00", 90, "pep3a", "pep3a_unit_00002", 100);
    EXPECT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    EXPECT_EQ(ReadFile(Cache()), ReadFile(Golden("merged.xml")));
    EXPECT_EQ(Rows("StudyLog") + Rows("TestLog"), 0);

    // The next close merges again: nothing is ever dropped.
    AddStudy("2013-05-09 07:00:00", 10, 3, 1);
    // This time the older file is itself the result of a merge, so the call must be able to read
    // its own output again.
    EXPECT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    const std::string text = ReadFile(Cache());
    EXPECT_NE(text.find("starttime=\"2013-05-07 08:00:00\""), std::string::npos);
    EXPECT_NE(text.find("starttime=\"2013-05-09 07:00:00\""), std::string::npos);
}

TEST_F(StudyLogCacheTest, AGuestsFileCarriesTheInstallationsGuestId) {
    SignInAs(SignIn::Guest);
    log_.SetGuestId("g-7");
    AddStudy("2013-05-07 08:00:00", 125, 0, 5);
    // The caller passes "-1" as the user id, yet the file must name the id given to SetGuestId.
    EXPECT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), "-1"));
    EXPECT_NE(ReadFile(Cache()).find("<user id=\"g-7\"></user>"), std::string::npos);
    log_.SetGuestId("g-42");
    AddStudy("2013-05-07 09:00:00", 5, 0, 1);
    // The second write merges with a file that says g-7. The user element must follow the id set
    // now and not be copied from the older file.
    EXPECT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), "-1"));
    EXPECT_NE(ReadFile(Cache()).find("<user id=\"g-42\"></user>"), std::string::npos);
}

// A file cut short, or one nested deeper than the XML reader can go.
TEST_F(StudyLogCacheTest, AnUnreadableOlderFileIsKeptBesideTheNewOne) {
    const std::string unreadable[] = {
        "<xml><studylog starttime=\"2013-05-01",
        "<xml>" + lexmora_test::Nested(200000) + "</xml>",
    };
    std::size_t reported = 0;
    for (const std::string& older : unreadable) {
        // Only the first 40 characters go into the trace, since the second text is far too long
        // for a failure message.
        SCOPED_TRACE(older.substr(0, 40));
        WriteFile(Cache(), older);
        AddStudy("2013-05-07 08:00:00", 125, 0, 5);
        EXPECT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
        EXPECT_EQ(ReadFile(Cache()), ReadFile(Golden("one_study_row.xml")));
        // The older file is set aside under its own name plus ".unreadable-" and a time to the
        // second, with dashes in place of the space and the colons.
        const std::string kept = Cache() + ".unreadable-2013-05-07-08-00-00";
        EXPECT_EQ(ReadFile(kept), older);
        // Reports add up over the loop, so the expected size is 1 in the first round and 2 in the
        // second. The assertion also guards the call to back() below.
        ASSERT_EQ(Reports().size(), ++reported);
        EXPECT_NE(Reports().back().find("unreadable"), std::string::npos);
        // Both rounds expect the same kept name, so both files are removed to give the second text
        // the same starting point.
        fs::remove(kept);
        fs::remove(Cache());
    }
}

TEST_F(StudyLogCacheTest, AFileThatCannotBeWrittenKeepsTheRowsInTheDatabase) {
    AddStudy("2013-05-07 08:00:00", 125, 0, 5);
    // The folder "missing" is never created, so the file cannot be opened there. The listing at
    // the end shows that the call does not create the folder either.
    const std::string nowhere = (UserDir() / "missing" / studylog::kCacheFile).string();
    EXPECT_FALSE(log_.WriteCacheFile(nowhere, LogDb(), kUserId));
    EXPECT_EQ(Rows("StudyLog"), 1);
    ASSERT_EQ(Reports().size(), 1u);
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // rest of the report free to vary.
    EXPECT_EQ(
        Reports()[0].rfind(
            "void CLogDlg::WriteCacheFile(char strXmlPath[],char strDbPath[],char strUserId[]) | 写缓存文件出现错误",
            0),
        0u);
    EXPECT_EQ(FilesInUserDir(), (std::vector<std::string>{"log.db"}));
}

TEST_F(StudyLogCacheTest, RowsThatCannotBeDeletedLeaveTheOlderFileAsItWas) {
    WriteFile(Cache(), ReadFile(Golden("one_study_row.xml")));
    AddStudy("2013-05-08 07:00:00", 30, 1, 2);
    {
        CDBAccess db;
        db.OpenLogDb(LogDb());
        // The trigger aborts every delete on StudyLog, while reading the rows still works. The
        // failure therefore comes at the deletion and not earlier.
        db.ExecDML("CREATE TRIGGER keep BEFORE DELETE ON StudyLog BEGIN SELECT RAISE(ABORT, 'kept'); END");
    }
    EXPECT_FALSE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    // Neither lost nor carried twice: the row stays in log.db only.
    EXPECT_EQ(ReadFile(Cache()), ReadFile(Golden("one_study_row.xml")));
    EXPECT_EQ(Rows("StudyLog"), 1);
    EXPECT_EQ(boxes_->Requests().size(), 1u);  // the statement error, as every statement error shows
    EXPECT_EQ(FilesInUserDir(), (std::vector<std::string>{"log.db", "studylog_cache.xml"}));
    boxes_->Clear();
}

// A row the XML printer writes but cannot read back (its text ends in the
// middle of a character): the new file is not taken, so log.db keeps every
// row, the older file stays as it was and nothing is carried twice.
TEST_F(StudyLogCacheTest, ANewFileThatDoesNotReadBackKeepsTheRowsInTheDatabase) {
    WriteFile(Cache(), ReadFile(Golden("one_study_row.xml")));
    // This row is sound. It shows that one bad row holds back the whole batch, hence the two rows
    // expected below.
    AddStudy("2013-05-08 07:00:00", 30, 1, 2);
    {
        CDBAccess db;
        db.OpenLogDb(LogDb());
        // E6 opens a three-byte UTF-8 character and 97 is its second byte; the third is left out.
        const std::string cutStartTime = "2013-05-08 09:00:00\xE6\x97";
        ASSERT_EQ(db.ExecDML("insert into StudyLog values(1001, ?, 61, 0, 3)", {cutStartTime}), 1);
    }
    EXPECT_FALSE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    EXPECT_EQ(Rows("StudyLog"), 2);
    EXPECT_EQ(ReadFile(Cache()), ReadFile(Golden("one_study_row.xml")));
    EXPECT_EQ(FilesInUserDir(), (std::vector<std::string>{"log.db", "studylog_cache.xml"}));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find("is not what was written"), std::string::npos) << Reports()[0];
}

// ---- The upload ----

struct UploadBodyCase {
    std::string file;
    std::string body;
};

// Spaces at both ends of a line and the line feed go, while spaces inside a line stay: "
// lead\ntrail  \n" gives "leadtrail", and x="1 2" keeps its blank. Tabs and carriage returns are
// not treated as blanks.
TEST_F(StudyLogCacheTest, TheBodyIsTheFilesLinesWithoutTheirBlanks) {
    const UploadBodyCase cases[] = {
        {"<a>\n    <b x=\"1 2\"></b>\n</a>\n", "<a><b x=\"1 2\"></b></a>"},
        {"  lead\ntrail  \n", "leadtrail"},
        {"\tkeeps a tab\n", "\tkeeps a tab"},
        {"cr stays\r\nnext", "cr stays\rnext"},
        {"", ""},
    };
    for (const UploadBodyCase& c : cases) EXPECT_EQ(studylog::UploadBody(c.file), c.body);
    EXPECT_EQ(studylog::UploadBody(ReadFile(Golden("one_study_row.xml"))),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><xml><user id=\"1001\"></user>"
              "<studylog starttime=\"2013-05-07 08:00:00\" studytimelen=\"125\" type=\"0\" wordcount=\"5\">"
              "</studylog></xml>");
}

struct UserKindCase {
    const char* name;
    std::string user;
    std::string id;
    const char* path;
};

TEST_F(StudyLogCacheTest, EachKindOfUserUploadsToItsAddress) {
    // Either mark alone makes a guest, the name "guest" or the id "-1". The registered address is
    // used only when neither applies.
    const UserKindCase cases[] = {
        {"registered", "pupil", "1001", studylog::kUserUploadPath},
        {"guest", "guest", "-1", studylog::kGuestUploadPath},
        {"id -1 with another name", "pupil", "-1", studylog::kGuestUploadPath},
        {"the name guest with another id", "guest", "1001", studylog::kGuestUploadPath},
    };
    for (const UserKindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Three of the cases share the guest address, so without clearing, the bodies of earlier
        // rounds would be counted again in the comparison below.
        service_->Uploads().Clear();
        // An accepted upload deletes the file, so each round has to write it anew.
        WriteFile(Cache(), ReadFile(Golden("one_study_row.xml")));
        PrivateInfo user;
        user.user = c.user;
        user.id = c.id;
        CHttpRequest http;
        EXPECT_EQ(studylog::UploadCacheFile(Cache(), user, http), studylog::UploadResult::Accepted);
        EXPECT_EQ(service_->Uploads().Bodies(c.path),
                  std::vector<std::string>{studylog::UploadBody(ReadFile(Golden("one_study_row.xml")))});
        EXPECT_FALSE(fs::exists(Cache()));
    }
}

struct ReplyCase {
    const char* name;
    service::Fault fault;
    // Serves as the expected return value too, since the upload reports success exactly when the
    // file is gone.
    bool deleted;
};

TEST_F(StudyLogCacheTest, TheFileGoesOnlyWhenTheServiceAnswersOk) {
    // Both the status and the text decide: a lower-case ok result may stand inside a longer reply,
    // but it does not count with status 500.
    const ReplyCase cases[] = {
        {"ok inside a longer reply", service::Fault::Answer(200, "<xml><result>ok</result><n>3</n></xml>"), true},
        {"OK in capitals", service::Fault::Answer(200, "<result>OK</result>"), false},
        {"an error", service::Fault::Answer(200, "<error>no such user</error>"), false},
        {"ok with a failing status", service::Fault::Answer(500, "<result>ok</result>"), false},
        {"a hang-up", service::Fault::Drop(), false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Cache(), ReadFile(Golden("merged.xml")));
        service_->SetFault(studylog::kUserUploadPath, c.fault);
        EXPECT_EQ(log_.UpdateCacheOfServer(Cache()), c.deleted);
        EXPECT_EQ(fs::exists(Cache()), !c.deleted);
        // A refused upload keeps every row: the file is as it was.
        if (!c.deleted) {
            EXPECT_EQ(ReadFile(Cache()), ReadFile(Golden("merged.xml")));
        }
    }
    // A refused or broken upload is an expected outcome and leaves no report.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(StudyLogCacheTest, ARefusedUploadKeepsEveryRowForTheNextClose) {
    AddStudy("2013-05-07 08:00:00", 125, 0, 5);
    ASSERT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    service_->SetFault(studylog::kUserUploadPath, service::Fault::Answer(503, "busy"));
    EXPECT_FALSE(log_.UpdateCacheOfServer(Cache()));

    // The next close: the older file's row and the new one go together.
    service_->ClearFault(studylog::kUserUploadPath);
    AddStudy("2013-05-08 07:00:00", 30, 1, 2);
    ASSERT_TRUE(log_.WriteCacheFile(Cache(), LogDb(), kUserId));
    EXPECT_TRUE(log_.UpdateCacheOfServer(Cache()));
    const std::vector<std::string> bodies = service_->Uploads().Bodies(studylog::kUserUploadPath);
    // Two uploads were tried but one body is expected: the attempt answered with 503 is not in the
    // recorded list. Both rows must therefore be in this single body.
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_NE(bodies[0].find("starttime=\"2013-05-07 08:00:00\""), std::string::npos);
    EXPECT_NE(bodies[0].find("starttime=\"2013-05-08 07:00:00\""), std::string::npos);
    EXPECT_FALSE(fs::exists(Cache()));
}

TEST_F(StudyLogCacheTest, WithoutAFileNothingIsSent) {
    // A missing file gives false without any request, so an empty body never reaches the service.
    EXPECT_FALSE(log_.UpdateCacheOfServer(Cache()));
    EXPECT_TRUE(service_->RequestsTo(studylog::kUserUploadPath).empty());
}

}  // namespace
