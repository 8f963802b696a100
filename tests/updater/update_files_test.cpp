// Listed paths, the folders they may reach, putting files in place, and
// finding and starting programs.

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/common/Files.h"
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

// Checks the steps that put an update in place, on real files in temporary folders: which listed
// paths are accepted, where they may lead, how a staged file replaces the installed one, and how
// the main program is found and programs are started. Each test builds its own small folder tree,
// calls one updater function and looks at what is left on disk. ModeOf returns the permission bits
// for those checks, or 0 if the file cannot be read by stat.
unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

TEST(UpdatePathsTest, OnlyPlainRelativePathsAreSafe) {
    struct Case {
        const char* path;
        bool safe;
    };
    // Any "." or ".." part is refused, even where the path would stay inside, as in "a/..". So are
    // empty parts, backslashes and control characters.
    const Case cases[] = {
        {"a.dll", true},           {"Skins/blue/a.png", true}, {"setup/setup.exe", true},
        {"..", false},             {"../a", false},            {"a/../../b", false},
        {"a/..", false},           {".", false},               {"./a", false},
        {"/etc/passwd", false},    {"a//b", false},            {"a/", false},
        {"", false},               {"a\\b", false},            {"a\nb", false},
        {"a\x7f", false},
    };
    for (const Case& c : cases) EXPECT_EQ(updater::IsSafeRelativePath(c.path), c.safe) << c.path;
    EXPECT_FALSE(updater::IsSafeRelativePath(std::string(256, 'a')));
    // The length 3 is needed: without it the string would end at the zero byte and become "a",
    // which is safe.
    EXPECT_FALSE(updater::IsSafeRelativePath(std::string("a\0b", 3)));
}

TEST(UpdatePathsTest, APathBelowARootPassesNoLink) {
    testsupport::TempDir root;
    const fs::path outside = root.Path() / "outside";
    const fs::path program = root.Path() / "program";
    fs::create_directories(outside);
    fs::create_directories(program / "lib");
    fs::create_directory_symlink(outside, program / "linked");
    // The link's target does not exist, so the check has to notice the link itself, not what it
    // leads to.
    fs::create_symlink(outside / "x", program / "lib/file-link");

    // lib/new does not exist yet. Missing folders are allowed, since an update may add them.
    EXPECT_EQ(updater::PathBelow(program, "lib/new/a.so"), program / "lib/new/a.so");
    EXPECT_EQ(updater::PathBelow(program, "a.dll"), program / "a.dll");
    EXPECT_FALSE(updater::PathBelow(program, "linked/a.so"));
    EXPECT_FALSE(updater::PathBelow(program, "lib/file-link"));
    EXPECT_FALSE(updater::PathBelow(program, "../outside/a"));
}

TEST(FileReplaceTest, ReplacesKeepingTheModeOfWhatWasThere) {
    testsupport::TempDir dir;
    const fs::path program = dir.Path() / "Lexmora";
    const fs::path staged = dir.Path() / "staged";
    WriteFile(program, "old program");
    fs::permissions(program, static_cast<fs::perms>(0750));
    WriteFile(staged, "new program");
    // Differs from the target's 0750, so the check below shows which of the two modes was kept.
    fs::permissions(staged, static_cast<fs::perms>(0600));

    std::string error;
    ASSERT_TRUE(updater::ReplaceFileWith(staged, program, error)) << error;
    EXPECT_EQ(ReadFile(program), "new program");
    EXPECT_EQ(ModeOf(program), 0750u);
    // The staged file is moved, not copied.
    EXPECT_FALSE(fs::exists(staged));
}

TEST(FileReplaceTest, MakesTheMissingFoldersOfANewFile) {
    testsupport::TempDir dir;
    WriteFile(dir.Path() / "staged", "data");
    std::string error;
    ASSERT_TRUE(updater::ReplaceFileWith(dir.Path() / "staged", dir.Path() / "a/b/c.dat", error)) << error;
    EXPECT_EQ(ReadFile(dir.Path() / "a/b/c.dat"), "data");
}

TEST(FileReplaceTest, RefusesAFolderTargetAndAMissingSourceLeavingAllAsItWas) {
    testsupport::TempDir dir;
    WriteFile(dir.Path() / "staged", "data");
    // The inner folder makes the target non-empty, and lets the test see that its content survived
    // the refusal.
    fs::create_directories(dir.Path() / "folder/inner");
    std::string error;
    EXPECT_FALSE(updater::ReplaceFileWith(dir.Path() / "staged", dir.Path() / "folder", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(dir.Path() / "folder/inner"));
    EXPECT_EQ(ReadFile(dir.Path() / "staged"), "data");
    // A missing source must not leave an empty target behind.
    EXPECT_FALSE(updater::ReplaceFileWith(dir.Path() / "missing", dir.Path() / "x", error));
    EXPECT_FALSE(fs::exists(dir.Path() / "x"));
}

// /dev/shm is a file system of its own on most machines: the move copies.
TEST(FileReplaceTest, MovesAcrossFileSystemsByCopyThenRename) {
    std::string pattern = "/dev/shm/lexmora-replace-XXXXXX";
    // mkdtemp writes the real name over the X's in pattern, so it needs the string's own buffer
    // and pattern is read only afterwards.
    if (!fs::is_directory("/dev/shm") || !::mkdtemp(pattern.data())) GTEST_SKIP() << "no /dev/shm";
    const fs::path other = pattern;
    testsupport::TempDir dir;
    struct stat a {}, b {};
    ::stat(other.c_str(), &a);
    ::stat(dir.Path().c_str(), &b);
    // Equal device numbers mean one file system, where a plain rename would do and the copy would
    // not be tested. GTEST_SKIP leaves the test, so the folder is removed first.
    if (a.st_dev == b.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "one file system only";
    }
    const std::string bytes(300000, 'm');
    WriteFile(other / "staged", bytes);
    WriteFile(dir.Path() / "Lexmora", "old");
    fs::permissions(dir.Path() / "Lexmora", static_cast<fs::perms>(0755));

    std::string error;
    ASSERT_TRUE(updater::ReplaceFileWith(other / "staged", dir.Path() / "Lexmora", error)) << error;
    EXPECT_EQ(ReadFile(dir.Path() / "Lexmora"), bytes);
    EXPECT_EQ(ModeOf(dir.Path() / "Lexmora"), 0755u);
    // Counts the entries of the folder: only Lexmora itself may be there.
    EXPECT_FALSE(fs::exists(other / "staged"));
    // No hidden copy is left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    // This folder was not made by TempDir, so the test removes it itself.
    fs::remove_all(other);
}

TEST(FileDigestTest, DigestsAFileInBlocksAsItsBytesWhole) {
    testsupport::TempDir dir;
    const std::string bytes(200000, 'd');
    WriteFile(dir.Path() / "f", bytes);
    EXPECT_EQ(updater::DigestOfFile(dir.Path() / "f"), updater::DigestOfBytes(bytes));
    // The comparison above would hold for any digest used consistently; this known value fixes
    // SHA-256 in lower-case hex.
    EXPECT_EQ(updater::DigestOfBytes("abc").sha256,
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(updater::DigestOfBytes("abc").size, 3u);
    EXPECT_FALSE(updater::DigestOfFile(dir.Path() / "missing"));
}

TEST(MainProgramTest, TheVersionComesFromTheMarkerOfTheFileBeside) {
    testsupport::TempDir dir;
    EXPECT_EQ(updater::GetMainProgramVersion(dir.Path()), "");
    // The literal is split because E is a hex digit and would otherwise become part of the \x7f
    // escape. The zero byte ends the version, and 1.3 is filled up to four parts.
    WriteFile(dir.Path() / "Lexmora", std::string("\x7f" "ELF") + "LEXMORA_VERSION=1.3" + std::string(1, '\0'));
    EXPECT_EQ(updater::GetMainProgramVersion(dir.Path()), "1.3.0.0");
}

TEST(MainProgramTest, TheRunningMainProgramIsFoundByItsExecutableInTheProgramFolder) {
    testsupport::TempDir proc;
    // Adds one process to an imitation of /proc. The link need not lead to an existing file, so
    // the finder has to go by the link's text.
    auto process = [&](const char* pid, const char* exe) {
        fs::create_directories(proc.Path() / pid);
        fs::create_symlink(exe, proc.Path() / pid / "exe");
    };
    fs::create_directories(proc.Path() / "self");
    fs::create_directories(proc.Path() / "17");  // no exe link: another user's process
    // This name and the next begin with Lexmora but are other programs, so matching a prefix would
    // be wrong.
    process("23", "/opt/lexmora/bin/Lexmora-helper");
    process("31", "/opt/lexmora/bin/LexmoraX");
    process("35", "/home/other/lexmora/Lexmora");  // another copy: not the one being updated
    const fs::path folder = "/opt/lexmora/bin";
    EXPECT_FALSE(updater::FindMainProgramProcess(folder, proc.Path()));
    // Linux adds " (deleted)" to the link once the running file has been removed or replaced,
    // which is what an update does to it. The process must still be found.
    process("42", "/opt/lexmora/bin/Lexmora (deleted)");
    EXPECT_EQ(updater::FindMainProgramProcess(folder, proc.Path()), 42);
    // The slash at the end of the folder must make no difference.
    EXPECT_EQ(updater::FindMainProgramProcess("/home/other/lexmora/", proc.Path()), 35);
    EXPECT_FALSE(updater::FindMainProgramProcess(folder, proc.Path() / "missing"));
}

TEST(MainProgramTest, StartsAProgramWithoutAShell) {
    testsupport::TempDir dir;
    const fs::path marker = dir.Path() / "ran";
    // A shell would split this name at the semicolon and run the second part as a command.
    const fs::path script = dir.Path() / "setup; touch injected";
    // The script writes the number of its arguments to the marker.
    WriteFile(script, "#!/bin/sh\necho \"$#\" > '" + marker.string() + "'\n");
    EXPECT_FALSE(updater::StartProgram(script));  // not runnable yet
    ASSERT_TRUE(updater::MakeRunnable(script));
    EXPECT_EQ(ModeOf(script) & 0111, 0111u);
    ASSERT_TRUE(updater::StartProgram(script));
    // StartProgram may return while the script still runs; waiting for the child makes sure the
    // marker is written before it is read.
    int status = 0;
    ::wait(&status);
    EXPECT_EQ(ReadFile(marker), "0\n");  // an empty command line
    EXPECT_FALSE(fs::exists(dir.Path() / "injected"));
    EXPECT_FALSE(updater::StartProgram(dir.Path() / "missing"));
}

TEST(UpdaterConfigTest, AddressesOfTheListAndTheFiles) {
    updater::UpdaterConfig config;
    config.updateServerUrl = "http://127.0.0.1:6395";
    EXPECT_EQ(config.ListUrl("1.2.0.0"), "http://127.0.0.1:6395/upgrade/update.py?product=kestrana&ver=1.2.0.0");
    EXPECT_EQ(config.FileUrl("a.dll"), "http://127.0.0.1:6395/kestrana/a.dll");
    // Slashes stay, as they separate folders. An unescaped # would begin a fragment and a ? the
    // query, and the server would be asked for another path.
    EXPECT_EQ(config.FileUrl("Skins/a b#?.png"), "http://127.0.0.1:6395/kestrana/Skins/a%20b%23%3F.png");
}

}  // namespace
