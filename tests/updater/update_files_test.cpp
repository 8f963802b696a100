// Listed paths, the folders they may reach, putting files in place, and
// finding and starting programs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "tests/common/Files.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "updater/FileDigest.h"
#include "updater/FileReplace.h"
#include "updater/MainProgram.h"
#include "updater/UpdatePaths.h"
#include "updater/UpdaterConfig.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// Counts the direct entries, hidden ones and folders included, without going into subfolders.
std::size_t FilesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The mask keeps the set-id and sticky bits besides the permissions. A file that is not there
// gives 0, which cannot pass for any of the nonzero modes expected below.
unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(UpdatePathsTest, OnlyPlainRelativePathsAreSafe) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Paths are refused, not tidied up: "a/.." would end inside the folder and "a//b" names an
    // ordinary file, yet both fail. Backslashes and control characters such as the line feed and
    // 0x7f are refused as well.
    const Case cases[] = {
        {"a.dll", true},
        {"Skins/blue/a.png", true},
        {"setup/setup.exe", true},
        {"..", false},
        {"../a", false},
        {"a/../../b", false},
        {"a/..", false},
        {".", false},
        {"./a", false},
        {"/etc/passwd", false},
        {"a//b", false},
        {"a/", false},
        {"", false},
        {"a\\b", false},
        {"a\nb", false},
        {"a\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(updater::IsSafeRelativePath(c.path), c.safe) << c.path;
    // A name of 256 characters is too long even though each character is allowed.
    EXPECT_FALSE(updater::IsSafeRelativePath(std::string(256, 'a')));
    // The explicit length keeps the zero byte inside the string. Built without it, the string
    // would end at "a" and the check would not see the rest.
    EXPECT_FALSE(updater::IsSafeRelativePath(std::string("a\0b", 3)));
}

TEST(UpdatePathsTest, APathBelowARootPassesNoLink) {
    testsupport::TempDir root;
    const fs::path outside = root.Path() / "outside";
    const fs::path program = root.Path() / "program";
    fs::create_directories(outside);
    fs::create_directories(program / "lib");
    fs::create_directory_symlink(outside, program / "linked");
    // The target "outside/x" does not exist, so a check that follows links would find nothing
    // here. The link itself has to be noticed.
    fs::create_symlink(outside / "x", program / "lib/file-link");

    // The folder "lib/new" does not exist yet. Missing parts are allowed, because a new file may
    // bring its own folders.
    EXPECT_EQ(updater::PathBelow(program, "lib/new/a.so"), program / "lib/new/a.so");
    EXPECT_EQ(updater::PathBelow(program, "a.dll"), program / "a.dll");
    EXPECT_FALSE(updater::PathBelow(program, "linked/a.so"));
    EXPECT_FALSE(updater::PathBelow(program, "lib/file-link"));
    EXPECT_FALSE(updater::PathBelow(program, "../outside/a"));
}

// A staging and a program folder, each opened once, as the installation has them.
class FileReplaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(staging_);
        fs::create_directories(program_);
        std::string error;
        auto staging = updater::OpenRootFolder(staging_, error);
        auto program = updater::OpenRootFolder(program_, error);
        // Both results are checked before they are dereferenced below. The error text is shared,
        // so it tells of whichever folder failed.
        ASSERT_TRUE(staging && program) << error;
        stagingFd_ = std::move(*staging);
        programFd_ = std::move(*program);
    }

    // One relative path names both the staged source and the target, so a file lands in the
    // program folder at the place it had in staging.
    bool Place(const std::string& path, std::string& error) {
        return updater::PlaceFile(stagingFd_.Get(), programFd_.Get(), path, error);
    }

    testsupport::TempDir dir_;
    fs::path staging_ = dir_.Path() / "staging";
    fs::path program_ = dir_.Path() / "program";
    fs::path outside_ = dir_.Path() / "outside";
    // Holds no descriptor until SetUp moves one in. Being declared after the temporary folder,
    // both descriptors are destroyed before it.
    FileDescriptor stagingFd_{-1};
    FileDescriptor programFd_{-1};
};

TEST_F(FileReplaceTest, ReplacesKeepingTheModeOfWhatWasThere) {
    WriteFile(program_ / "Lexmora", "old program");
    fs::permissions(program_ / "Lexmora", static_cast<fs::perms>(0750));
    WriteFile(staging_ / "Lexmora", "new program");
    // The two modes differ on purpose: 0750 on the result can only come from the old target, not
    // from the staged file's 0600.
    fs::permissions(staging_ / "Lexmora", static_cast<fs::perms>(0600));

    std::string error;
    ASSERT_TRUE(Place("Lexmora", error)) << error;
    EXPECT_EQ(ReadFile(program_ / "Lexmora"), "new program");
    EXPECT_EQ(ModeOf(program_ / "Lexmora"), 0750u);
    // The file is moved, not copied, so nothing stays staged after success.
    EXPECT_FALSE(fs::exists(staging_ / "Lexmora"));
}

TEST_F(FileReplaceTest, MakesTheMissingFoldersOfANewFile) {
    WriteFile(staging_ / "a/b/c.dat", "data");
    std::string error;
    // The program folder is empty here, so both "a" and "a/b" have to be made on the way.
    ASSERT_TRUE(Place("a/b/c.dat", error)) << error;
    EXPECT_EQ(ReadFile(program_ / "a/b/c.dat"), "data");
}

TEST_F(FileReplaceTest, RefusesAFolderTargetAndAMissingSourceLeavingAllAsItWas) {
    WriteFile(staging_ / "folder", "data");
    // The target is a folder that is not empty, which a file cannot replace by a rename.
    fs::create_directories(program_ / "folder/inner");
    std::string error;
    EXPECT_FALSE(Place("folder", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(program_ / "folder/inner"));
    // The staged file survives the refusal and is still there for another try.
    EXPECT_EQ(ReadFile(staging_ / "folder"), "data");
    EXPECT_FALSE(Place("missing", error));
    // A missing source must not leave an empty target behind.
    EXPECT_FALSE(fs::exists(program_ / "missing"));
}

// Links on either side are never followed: a file reaches nothing outside.
TEST_F(FileReplaceTest, NoLinkIsFollowedOnEitherSide) {
    fs::create_directories(outside_);
    WriteFile(outside_ / "kept", "kept");
    fs::create_directory_symlink(outside_, program_ / "linked");
    fs::create_symlink(outside_ / "kept", program_ / "file-link");
    // This link lies on the staging side, while the two before it lie on the program side, one as
    // a folder on the way and one as the last part.
    fs::create_directory_symlink(outside_, staging_ / "from-outside");
    WriteFile(staging_ / "linked/a.so", "library");
    WriteFile(staging_ / "file-link", "over the link");
    struct Case {
        const char* path;
        bool passes;  // PassesNoLink below the program folder
    } cases[] = {{"linked/a.so", false}, {"file-link", false}, {"from-outside/kept", true}};
    // The last case passes the check below the program folder because nothing there is called
    // "from-outside". PlaceFile still has to fail, so it must refuse links in the staged path by
    // itself.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(updater::PassesNoLink(programFd_.Get(), c.path), c.passes) << c.path;
        EXPECT_FALSE(Place(c.path, error)) << c.path;
    }
    EXPECT_EQ(ReadFile(outside_ / "kept"), "kept");
    // The count shows that "a.so" was not written through the linked folder, which the unchanged
    // text of "kept" alone would not show.
    EXPECT_EQ(FilesIn(outside_), 1u);
    // Folders that do not exist yet contain no link, so the path passes.
    EXPECT_TRUE(updater::PassesNoLink(programFd_.Get(), "new/folder/a.so"));
    EXPECT_FALSE(updater::OpenFileBelow(stagingFd_.Get(), "from-outside/kept").IsOpen());
}

TEST_F(FileReplaceTest, AWalkKnowsWhenOneOfItsFoldersWasMovedOrSwapped) {
    std::string error;
    // With true the walk makes the missing folders: the program folder starts empty, yet "a" can
    // be renamed below. The last part, "c.so", is only named and not created.
    const auto walk = updater::FolderWalk::Open(programFd_.Get(), "a/b/c.so", true, error);
    ASSERT_TRUE(walk) << error;
    EXPECT_EQ(walk->Name(), "c.so");
    EXPECT_TRUE(walk->StillInPlace());
    // An open folder stays reachable through its descriptor after a rename, so the walk has to
    // look the names up again to notice the move.
    fs::rename(program_ / "a", program_ / "a.moved");
    EXPECT_FALSE(walk->StillInPlace());
    // Following this link leads to the very folder the walk opened. The answer must still be
    // false, because a link now stands where the folder was.
    fs::create_directory_symlink(program_ / "a.moved", program_ / "a");
    EXPECT_FALSE(walk->StillInPlace());
}

// /dev/shm is a file system of its own on most machines: the move copies.
TEST(FileReplaceAcrossDisks, MovesByCopyThenRename) {
    std::string pattern = "/dev/shm/lexmora-replace-XXXXXX";
    // mkdtemp replaces the six X characters in the string itself, so the pattern afterwards holds
    // the real folder name.
    if (!fs::is_directory("/dev/shm") || !::mkdtemp(pattern.data())) GTEST_SKIP() << "no /dev/shm";
    const fs::path other = pattern;
    testsupport::TempDir dir;
    struct stat a {
    }, b{};
    ::stat(other.c_str(), &a);
    ::stat(dir.Path().c_str(), &b);
    // A rename works only within one file system. With equal device numbers the copy would not be
    // needed and the test would prove nothing about it.
    if (a.st_dev == b.st_dev) {
        // GTEST_SKIP returns from the test, so the folder has to be removed first.
        fs::remove_all(other);
        GTEST_SKIP() << "one file system only";
    }
    // The size makes the copy take several rounds with any buffer smaller than 300000 bytes, so a
    // lost or repeated block would show.
    const std::string bytes(300000, 'm');
    WriteFile(other / "Lexmora", bytes);
    WriteFile(dir.Path() / "Lexmora", "old");
    fs::permissions(dir.Path() / "Lexmora", static_cast<fs::perms>(0755));

    std::string error;
    const auto staging = updater::OpenRootFolder(other, error);
    const auto program = updater::OpenRootFolder(dir.Path(), error);
    ASSERT_TRUE(staging && program);
    ASSERT_TRUE(updater::PlaceFile(staging->Get(), program->Get(), "Lexmora", error)) << error;
    EXPECT_EQ(ReadFile(dir.Path() / "Lexmora"), bytes);
    // The mode is that of the replaced file here too, although the bytes arrived by copy.
    EXPECT_EQ(ModeOf(dir.Path() / "Lexmora"), 0755u);
    EXPECT_FALSE(fs::exists(other / "Lexmora"));
    // No hidden copy is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    // This folder was made by mkdtemp and not by a TempDir, so it is removed by hand.
    fs::remove_all(other);
}

TEST(FileDigestTest, DigestsAFileInBlocksAsItsBytesWhole) {
    testsupport::TempDir dir;
    const std::string bytes(200000, 'd');
    WriteFile(dir.Path() / "f", bytes);
    EXPECT_EQ(updater::DigestOfFile(dir.Path() / "f"), updater::DigestOfBytes(bytes));
    // The published SHA-256 value for "abc" ties the digest to the standard. The comparison above
    // only shows that the two functions agree with each other.
    EXPECT_EQ(updater::DigestOfBytes("abc").sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(updater::DigestOfBytes("abc").size, 3u);
    // A file that cannot be read gives no digest, which differs from the digest of an empty file.
    EXPECT_FALSE(updater::DigestOfFile(dir.Path() / "missing"));
}

TEST(MainProgramTest, TheVersionComesFromTheMarkerOfTheFileBeside) {
    testsupport::TempDir dir;
    EXPECT_EQ(updater::GetMainProgramVersion(dir.Path()), "");
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the E of "ELF" would become part of the escape. The zero byte at the end closes the version
    // text.
    WriteFile(dir.Path() / "Lexmora", std::string("\x7f"
                                                  "ELF") +
                                          "LEXMORA_VERSION=1.3" + std::string(1, '\0'));
    EXPECT_EQ(updater::GetMainProgramVersion(dir.Path()), "1.3.0.0");
}

TEST(MainProgramTest, TheRunningMainProgramIsFoundByItsExecutableInTheProgramFolder) {
    testsupport::TempDir proc;
    // Builds an entry like those in /proc, where "exe" links to the running program. The targets
    // need not exist, since the link's text is what counts.
    auto process = [&](const char* pid, const char* exe) {
        fs::create_directories(proc.Path() / pid);
        fs::create_symlink(exe, proc.Path() / pid / "exe");
    };
    // An entry whose name is not a number must be passed over.
    fs::create_directories(proc.Path() / "self");
    fs::create_directories(proc.Path() / "17");  // no exe link: another user's process
    // This name and the next begin with "Lexmora", so a comparison of the beginning alone would
    // wrongly match them.
    process("23", "/opt/lexmora/bin/Lexmora-helper");
    process("31", "/opt/lexmora/bin/LexmoraX");
    process("35", "/home/other/lexmora/Lexmora");  // another copy: not the one being updated
    const fs::path folder = "/opt/lexmora/bin";
    EXPECT_FALSE(updater::FindMainProgramProcess(folder, proc.Path()));
    // Linux adds " (deleted)" to the link when the running file has been removed or replaced,
    // which is what an update does to it. Process 42 must still be found.
    process("42", "/opt/lexmora/bin/Lexmora (deleted)");
    EXPECT_EQ(updater::FindMainProgramProcess(folder, proc.Path()), 42);
    // The slash at the end of the folder must not spoil the comparison.
    EXPECT_EQ(updater::FindMainProgramProcess("/home/other/lexmora/", proc.Path()), 35);
    EXPECT_FALSE(updater::FindMainProgramProcess(folder, proc.Path() / "missing"));
}

TEST(MainProgramTest, StartsAProgramWithoutAShell) {
    testsupport::TempDir dir;
    const fs::path marker = dir.Path() / "ran";
    // The semicolon is part of the file name. A shell given this path unquoted would split it into
    // two commands, so the script itself would not be found.
    const fs::path script = dir.Path() / "setup; touch injected";
    // The script writes the number of its arguments, which must be 0.
    WriteFile(script, "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n");
    EXPECT_FALSE(updater::StartProgram(script));  // not runnable yet
    ASSERT_TRUE(updater::MakeRunnable(script));
    EXPECT_EQ(ModeOf(script) & 0111, 0111u);
    ASSERT_TRUE(updater::StartProgram(script));
    // Waits for the child to end, so the marker is complete before it is read.
    int status = 0;
    ::wait(&status);
    EXPECT_EQ(ReadFile(marker), "0\n");  // an empty command line
    EXPECT_FALSE(fs::exists(dir.Path() / "injected"));
    EXPECT_FALSE(updater::StartProgram(dir.Path() / "missing"));
}

TEST(UpdaterConfigTest, DownloadsArriveInTheCacheFolderAndWaitStagedInTheDataFolder) {
    testsupport::ScopedEnv cache("XDG_CACHE_HOME", "/home/p/.cache");
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", "/home/p/.config");
    // The data folder follows this variable: staging comes out below "/home/p/data" and not below
    // the configuration folder set above.
    testsupport::ScopedEnv home("LEXMORA_HOME", "/home/p/data");
    const updater::UpdateFolders folders = updater::UpdateFolders::ForThisProgram();
    EXPECT_EQ(folders.download, fs::path("/home/p/.cache/Kestrana/update"));
    EXPECT_EQ(folders.staging, fs::path("/home/p/data/update"));
}

TEST(UpdaterConfigTest, AddressesOfTheListAndTheFiles) {
    updater::UpdaterConfig config;
    config.updateServerUrl = "http://127.0.0.1:6395";
    EXPECT_EQ(config.ListUrl("1.2.0.0"), "http://127.0.0.1:6395/upgrade/update.py?product=kestrana&ver=1.2.0.0");
    EXPECT_EQ(config.FileUrl("a.dll"), "http://127.0.0.1:6395/kestrana/a.dll");
    // The slash stays a separator, while the space, "#" and "?" become %20, %23 and %3F. Left as
    // they are, "#" would start a fragment and "?" a query, and the server would be asked for
    // another file.
    EXPECT_EQ(config.FileUrl("Skins/a b#?.png"), "http://127.0.0.1:6395/kestrana/Skins/a%20b%23%3F.png");
}

}  // namespace
