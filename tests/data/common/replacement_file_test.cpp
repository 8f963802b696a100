/*
 * Checks that a file is replaced as a whole or not at all. New bytes go to a temporary file in the
 * target's folder, and Commit moves it over the target; an object destroyed without a successful
 * commit removes its temporary. The tests count the folder's entries after the object's scope has
 * ended, so a temporary left behind shows up.
 */
#include "data/common/ReplacementFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>

#include "tests/common/FileSizeLimit.h"
#include "tests/common/Files.h"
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
        EXPECT_EQ(fs::path(file.TemporaryPath()).parent_path(), dir.Path()) << "beside, so the rename stays on one disk";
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
