/*
 * Moves damaged files aside under a name that carries the time, and checks the resulting names,
 * contents and reports. A fake clock and a fixed time zone make the names predictable, and each
 * test works in its own temporary folder while a log collects what is reported.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "data/common/TimeText.h"
#include "data/session/DamagedFiles.h"
#include "platform/Clock.h"
#include "platform/TimeZone.h"
#include "tests/common/Files.h"
#include "tests/common/ReportLog.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::ReportLog;
using testsupport::TempDir;
using testsupport::WriteFile;

class SetAsideTest : public ::testing::Test {
protected:
    // The members are ready before this body runs, so the text is read in the fixed zone. In POSIX
    // notation CST-8 means eight hours ahead of UTC.
    SetAsideTest() { clock_->Set(ParseTime("2027-01-03 10:15:30")); }

    std::string Path(const std::string& name) const { return dir_.File(name); }

    platform::ScopedTimeZone tz_{"CST-8"};
    std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>();
    platform::ScopedClock scopedClock_{clock_};
    TempDir dir_;
    ReportLog reports_;
};

TEST_F(SetAsideTest, TheFileGetsItsTimeInItsName) {
    EXPECT_EQ(damaged::KeptName("userbook.db", ParseTime("2027-01-03 10:15:30")),
              "userbook.db.damaged-2027-01-03-101530");
    WriteFile(Path("userbook.db"), "damaged bytes");
    const auto kept = damaged::SetAside(Path("userbook.db"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, Path("userbook.db.damaged-2027-01-03-101530"));
    EXPECT_EQ(ReadFile(*kept), "damaged bytes");
    EXPECT_FALSE(fs::exists(Path("userbook.db")));
    EXPECT_TRUE(reports_.Has("userbook.db kept as userbook.db.damaged-2027-01-03-101530"));
}

TEST_F(SetAsideTest, AnotherKeptFileOfTheSameSecondIsNeverReplaced) {
    WriteFile(Path("book.db"), "first");
    ASSERT_TRUE(damaged::SetAside(Path("book.db")));
    WriteFile(Path("book.db"), "second");
    // No file has the plain -2 name, but its journal name is taken, and that alone rules the
    // number out. With -3 in use as well, the next free one is -4.
    WriteFile(Path("book.db.damaged-2027-01-03-101530-2-journal"), "a stray journal");
    WriteFile(Path("book.db.damaged-2027-01-03-101530-3"), "third");
    // Overwrites "second", which was never set aside, so "fourth" is what moves.
    WriteFile(Path("book.db"), "fourth");

    const auto kept = damaged::SetAside(Path("book.db"));

    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, Path("book.db.damaged-2027-01-03-101530-4"));
    EXPECT_EQ(ReadFile(Path("book.db.damaged-2027-01-03-101530")), "first");
    EXPECT_EQ(ReadFile(Path("book.db.damaged-2027-01-03-101530-3")), "third");
    EXPECT_EQ(ReadFile(*kept), "fourth");
}

// A new file at the old name must not meet the damaged one's journal.
TEST_F(SetAsideTest, SqlitesJournalFilesGoAlong) {
    WriteFile(Path("log.db"), "database");
    WriteFile(Path("log.db-journal"), "journal");
    WriteFile(Path("log.db-wal"), "wal");
    const auto kept = damaged::SetAside(Path("log.db"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(ReadFile(*kept + "-journal"), "journal");
    EXPECT_EQ(ReadFile(*kept + "-wal"), "wal");
    // There was no -shm file to begin with, so none may appear beside the kept one.
    EXPECT_FALSE(fs::exists(*kept + "-shm"));
    for (const char* left : {"log.db", "log.db-journal", "log.db-wal"}) EXPECT_FALSE(fs::exists(Path(left))) << left;
}

// Failure gives an empty result and a report, not an exception.
TEST_F(SetAsideTest, AFileThatCannotBeMovedStaysAndIsReported) {
    EXPECT_FALSE(damaged::SetAside(Path("missing.bok")));
    EXPECT_TRUE(reports_.Has("missing.bok could not be kept aside"));
}

}  // namespace
