#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>

#include "data/common/ReplacementFile.h"
#include "tests/common/FileSizeLimit.h"
#include "tests/common/Files.h"
#include "tests/common/SyncRecorder.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Counts direct entries and doesn't descend, so a target that is itself a folder counts as one.
std::size_t EntriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(ReplacementFile, CommitPutsTheNewBytesInPlaceAndLeavesNothingBeside) {
    testsupport::TempDir dir;
    const std::string target = dir.File("cache.xml");
    testsupport::WriteFile(target, "older");
    {
        ReplacementFile file(target);
        EXPECT_EQ(fs::path(file.TemporaryPath()).parent_path(), dir.Path())
            << "beside, so the rename stays on one disk";
        file.Write("new ", 4);
        file.Write("bytes", 5);
        EXPECT_EQ(testsupport::ReadFile(target), "older") << "nobody sees the new bytes before the commit";
        file.Commit();
    }
    EXPECT_EQ(testsupport::ReadFile(target), "new bytes");
    EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

// Every way a replacement can end without its commit keeps the older file
// and removes the temporary.
struct FailureCase {
    const char* name;
    // Gets the target path too, because the rename case has to put a folder in the target's place
    // while the replacement is open.
    std::function<void(ReplacementFile&, const std::string& target)> fail;
};

const FailureCase kFailures[] = {
    {"NeverCommitted", [](ReplacementFile& file, const std::string&) { file.Write("half", 4); }},
    {"DiskFullWhileWriting",
     [](ReplacementFile& file, const std::string&) {
         // The 21 bytes written next exceed this limit of 8, which stands in for a full disk. The
         // limit ends with the lambda, before the test reads its files.
         testsupport::FileSizeLimit limit(8);
         ASSERT_TRUE(limit.ok());
         EXPECT_THROW(file.Write("more than eight bytes", 21), std::system_error);
     }},
    {"RenameRefused",
     [](ReplacementFile& file, const std::string& target) {
         // A folder that is not empty cannot be replaced by a file.
         fs::remove(target);
         fs::create_directories(fs::path(target) / "inside");
         file.Write("x", 1);
         EXPECT_THROW(file.Commit(), std::system_error);
     }},
};

class ReplacementFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ReplacementFailure, KeepsTheOlderFileAndRemovesTheTemporary) {
    testsupport::TempDir dir;
    const std::string target = dir.File("book.bok");
    testsupport::WriteFile(target, "older");
    std::string temporary;
    {
        ReplacementFile file(target);
        // The name has to be kept now, because the object that knows it is gone when the check
        // below runs.
        temporary = file.TemporaryPath();
        GetParam().fail(file, target);
    }
    EXPECT_FALSE(fs::exists(temporary));
    // In the rename case the target has become a folder, so there are no older bytes to compare;
    // the entry count still applies.
    if (fs::is_regular_file(target)) {
        EXPECT_EQ(testsupport::ReadFile(target), "older");
    }
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "only the target is left";
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplacementFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& param) { return std::string(param.param.name); });

// A name that must stay as it is once taken (a key another copy of the
// program made first) is only ever filled, never replaced: not a file, not
// a link, not the file a link points to.
struct FreeNameCase {
    const char* name;
    std::function<void(const testsupport::TempDir&, const std::string& target)> before;
    bool placed;
};

const FreeNameCase kFreeNames[] = {
    {"Free", [](const testsupport::TempDir&, const std::string&) {}, true},
    {"TakenByAFile",
     [](const testsupport::TempDir&, const std::string& target) { testsupport::WriteFile(target, "first"); }, false},
    {"TakenByALink",
     [](const testsupport::TempDir& dir, const std::string& target) {
         testsupport::WriteFile(dir.File("elsewhere"), "first");
         fs::create_symlink(dir.File("elsewhere"), target);
     },
     false},
};

class FreeNameCommit : public ::testing::TestWithParam<FreeNameCase> {};

TEST_P(FreeNameCommit, FillsAFreeNameOnlyAndLeavesNothingBeside) {
    const FreeNameCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string target = dir.File("account.key");
    c.before(dir, target);
    const std::size_t entries = EntriesIn(dir.Path());
    {
        ReplacementFile file(target, S_IRUSR | S_IWUSR);
        struct stat temporary {};
        ASSERT_EQ(::stat(file.TemporaryPath().c_str(), &temporary), 0);
        EXPECT_EQ(temporary.st_mode & 077, 0u) << "private from its first byte on";
        file.Write("second", 6);
        EXPECT_EQ(file.CommitNoReplace(), c.placed);
    }
    if (c.placed) {
        EXPECT_EQ(testsupport::ReadFile(target), "second");
        EXPECT_EQ(EntriesIn(dir.Path()), entries + 1);
    } else {
        EXPECT_EQ(testsupport::ReadFile(target), "first");
        EXPECT_EQ(EntriesIn(dir.Path()), entries) << "the temporary is gone";
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FreeNameCommit, ::testing::ValuesIn(kFreeNames),
                         [](const auto& param) { return std::string(param.param.name); });

// The constructor itself must throw, before any byte is written, and the error must carry both the
// system's code and the path asked for.
TEST(ReplacementFile, AFolderThatIsMissingIsRefusedAtOnce) {
    testsupport::TempDir dir;
    try {
        ReplacementFile file(dir.File("missing/book.bok"));
        FAIL() << "created in a folder that does not exist";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().value(), ENOENT);
        EXPECT_NE(std::string(error.what()).find("missing/book.bok"), std::string::npos) << error.what();
    }
}

}  // namespace

// ---- durability: what is synced, and when --------------------------------------------

// A folder on /dev/shm, a file system of its own on most machines; none
// (empty) where it is the same one as the temporary folder.
class OtherDiskFolder {
public:
    explicit OtherDiskFolder(const fs::path& beside) {
        std::string pattern = "/dev/shm/lexmora-other-disk-XXXXXX";
        if (!fs::is_directory("/dev/shm") || !::mkdtemp(pattern.data())) return;
        struct stat a {
        }, b{};
        ::stat(pattern.c_str(), &a);
        ::stat(beside.c_str(), &b);
        if (a.st_dev == b.st_dev) {
            fs::remove_all(pattern);
            return;
        }
        path_ = pattern;
    }
    ~OtherDiskFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

struct DurableCase {
    const char* name;
    bool moves;  // an existing file, at source
    bool acrossDisks;
    // Puts bytes in place of target; source: a file of them where the case needs one.
    std::function<void(const std::string& bytes, const fs::path& source, const fs::path& target)> put;
};

const DurableCase kDurableWays[] = {
    {"ReplacementFile", false, false,
     [](const std::string& bytes, const fs::path&, const fs::path& target) {
         ReplacementFile file(target.string());
         file.Write(bytes.data(), bytes.size());
         file.Commit();
     }},
    {"MoveOnOneDisk", true, false,
     [](const std::string&, const fs::path& source, const fs::path& target) {
         MoveFileInPlace(source.string(), target.string());
     }},
    {"MoveAcrossDisks", true, true,
     [](const std::string&, const fs::path& source, const fs::path& target) {
         MoveFileInPlace(source.string(), target.string());
     }},
};

class DurableReplacement : public ::testing::TestWithParam<DurableCase> {};

// A power failure at any moment leaves the older file or the whole new one:
// the new bytes are on the disk before the rename, and the rename itself
// (the folder) after it.
TEST_P(DurableReplacement, SyncsTheNewBytesBeforeTheRenameAndTheFolderAfterIt) {
    testsupport::TempDir dir;
    OtherDiskFolder other(dir.Path());
    if (GetParam().acrossDisks && other.Path().empty()) GTEST_SKIP() << "one file system only";
    const fs::path target = dir.Path() / "program";
    const fs::path source = (GetParam().acrossDisks ? other.Path() : dir.Path()) / "staged";
    const std::string bytes(200000, 'n');
    testsupport::WriteFile(target, "older");
    if (GetParam().moves) testsupport::WriteFile(source, bytes);

    testsupport::SyncRecorder syncs([&] { return testsupport::ReadFile(target); });
    GetParam().put(bytes, source, target);

    EXPECT_EQ(testsupport::ReadFile(target), bytes);
    const auto fileSyncs = syncs.SyncsOf(bytes);
    ASSERT_FALSE(fileSyncs.empty()) << "the new bytes were never synced";
    for (const auto& sync : fileSyncs) EXPECT_EQ(sync.seen, "older") << "synced only after the rename";
    struct stat folder {};
    ASSERT_EQ(::stat(dir.Path().c_str(), &folder), 0);
    bool folderSynced = false;
    for (const auto& sync : syncs.Syncs())
        folderSynced |= sync.folder && sync.inode == folder.st_ino && sync.seen == bytes;
    EXPECT_TRUE(folderSynced) << "the folder is synced after the rename";
    EXPECT_EQ(EntriesIn(dir.Path()), 1u) << "nothing left beside";
    EXPECT_FALSE(fs::exists(source));
}

INSTANTIATE_TEST_SUITE_P(Ways, DurableReplacement, ::testing::ValuesIn(kDurableWays),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(MoveFileInPlace, AcrossDisksKeepsThePermissionBitsAndNeverFollowsALink) {
    testsupport::TempDir dir;
    OtherDiskFolder other(dir.Path());
    if (other.Path().empty()) GTEST_SKIP() << "one file system only";
    testsupport::WriteFile(other.Path() / "staged", "program");
    ::chmod((other.Path() / "staged").c_str(), 0750);
    MoveFileInPlace((other.Path() / "staged").string(), dir.File("program"));
    struct stat info {};
    ASSERT_EQ(::stat(dir.File("program").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u);

    // A link in the place of the source is no file to move.
    fs::create_symlink(dir.File("program"), other.Path() / "link");
    EXPECT_THROW(MoveFileInPlace((other.Path() / "link").string(), dir.File("moved")), std::system_error);
    EXPECT_FALSE(fs::exists(dir.File("moved")));
    EXPECT_EQ(testsupport::ReadFile(dir.File("program")), "program");
}
