// The signing tool, run as a program: a key, a signed list the updater
// accepts, and refusals.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "data/app/UpdateListSignature.h"
#include "tests/common/Files.h"
#include "tests/common/TempDir.h"
#include "updater/FileDigest.h"
#include "updater/UpdateList.h"

#ifndef LEXMORA_SIGN_TOOL
#error "the build names the signing tool"
#endif

namespace {

namespace fs = std::filesystem;

// An exit code of -1 means the pipe could not be opened or the command did not end by itself. Real
// exit codes run from 0 to 255, so it cannot be mistaken for one.
struct ToolRun {
    int exitCode = -1;
    std::string output;
};

// Runs the tool through the shell with its input from a file.
ToolRun RunTool(const std::string& arguments, const fs::path& input = "/dev/null") {
    // Callers put their own single quotes around paths and keys inside the arguments; only the
    // tool and the input file are quoted here. The default input ends at once, so a tool that
    // reads paths does not wait. Error text is dropped, which lets the tests compare the output
    // exactly.
    const std::string command = std::string("'") + LEXMORA_SIGN_TOOL + "' " + arguments + " < '" + input.string() +
                                "' 2>/dev/null";
    ToolRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> block{};
    // The output is read to its end before the pipe is closed. Closing earlier could end a tool
    // that is still writing, and its exit code would then say nothing about its work.
    std::size_t read = 0;
    while ((read = std::fread(block.data(), 1, block.size(), pipe)) > 0) run.output.append(block.data(), read);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A printed key ends with a line end that must go before the key is compared or placed in a later
// command line.
std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

class SignToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The key comes from the tool itself, so each test also depends on this command. If the
        // assertion fails, googletest skips the test body.
        const ToolRun made = RunTool("--new-key '" + key_.string() + "'");
        ASSERT_EQ(made.exitCode, 0);
        publicKey_ = WithoutLineEnd(made.output);
        testsupport::WriteFile(files_ / "a.dll", "library");
        testsupport::WriteFile(files_ / "Skins/face.png", "image");
    }

    // Members are built in this order, and the two paths below are taken from this folder, so it
    // has to stay first.
    testsupport::TempDir dir_{"lexmora-sign"};
    fs::path key_ = dir_.Path() / "release.pem";
    fs::path files_ = dir_.Path() / "kestrana";
    std::string publicKey_;
};

TEST_F(SignToolTest, ANewKeyIsOwnerOnlyAndGivesItsPublicHalfAgain) {
    struct stat info {};
    ASSERT_EQ(::stat(key_.c_str(), &info), 0);
    // The mask leaves out the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(WithoutLineEnd(RunTool("--public-key '" + key_.string() + "'").output), publicKey_);
    EXPECT_NE(RunTool("--new-key '" + key_.string() + "'").exitCode, 0);  // never overwrites a key
}

TEST_F(SignToolTest, SignsAListWithEachFilesDigestThatTheUpdaterAccepts) {
    // The second line has a backslash and an old text after the bar. It must come out as
    // "Skins/face.png" with a fresh digest, and the blank line must give no entry, which leaves
    // two.
    testsupport::WriteFile(dir_.Path() / "paths", "a.dll\nSkins\\face.png|old text\n\n");
    const ToolRun run = RunTool("'" + key_.string() + "' '" + files_.string() + "' 1.3", dir_.Path() / "paths");
    ASSERT_EQ(run.exitCode, 0);
    const auto verified = VerifyUpdateList(run.output, publicKey_, "1.2.0.0");
    ASSERT_EQ(verified.verdict, ListVerdict::Valid);
    EXPECT_EQ(verified.version, "1.3.0.0");
    const auto entries = updater::ParseUpdateListText(verified.body);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].relativePath, "a.dll");
    EXPECT_EQ(entries[0].check, updater::DigestOfBytes("library"));
    EXPECT_EQ(entries[1].relativePath, "Skins/face.png");
    EXPECT_EQ(entries[1].check, updater::DigestOfBytes("image"));
}

// The tool checks a list the way the programs do: for the version they run.
TEST_F(SignToolTest, VerifiesAListForTheVersionThatWouldTakeIt) {
    testsupport::WriteFile(dir_.Path() / "paths", "a.dll\n");
    const ToolRun made = RunTool("'" + key_.string() + "' '" + files_.string() + "' 1.3", dir_.Path() / "paths");
    ASSERT_EQ(made.exitCode, 0);
    testsupport::WriteFile(dir_.Path() / "update.txt", made.output);
    struct Case {
        const char* running;
        int exitCode;
        const char* said;
    } cases[] = {
        {"1.2.0.0", 0, "valid (updates to 1.3.0.0)\n"},
        {"1.3.0.0", 1, "its version is not newer than the running one (updates to 1.3.0.0)\n"},
        {"1.4", 1, "its version is not newer than the running one (updates to 1.3.0.0)\n"},
    };
    // An equal version is refused just as an older one is. The verdict goes to standard output
    // even when the exit code is 1.
    for (const Case& c : cases) {
        const ToolRun run = RunTool("--verify '" + publicKey_ + "' " + c.running, dir_.Path() / "update.txt");
        EXPECT_EQ(run.exitCode, c.exitCode) << c.running;
        EXPECT_EQ(run.output, c.said) << c.running;
    }
    // Version 1.2 would take this list under the right key, so the foreign key is the only reason
    // left for the refusal.
    const std::string otherKey = WithoutLineEnd(
        RunTool("--new-key '" + (dir_.Path() / "other.pem").string() + "'").output);
    EXPECT_EQ(RunTool("--verify '" + otherKey + "' 1.2", dir_.Path() / "update.txt").exitCode, 1);
}

TEST_F(SignToolTest, AListWithoutAVersionIsNotSigned) {
    testsupport::WriteFile(dir_.Path() / "paths", "a.dll\n");
    // The empty string leaves the argument out altogether, while the other two reach the tool as
    // versions with a letter and with five parts.
    for (const char* version : {"", "'1.x'", "'1.2.3.4.5'"}) {
        const ToolRun run = RunTool("'" + key_.string() + "' '" + files_.string() + "' " + version,
                                    dir_.Path() / "paths");
        EXPECT_NE(run.exitCode, 0) << version;
        EXPECT_EQ(run.output, "") << version;
    }
}

TEST_F(SignToolTest, NoPathsGiveAnEmptyList) {
    // Without an input file the tool reads no paths. That counts as success, but the output has no
    // signature either.
    const ToolRun run = RunTool("'" + key_.string() + "' '" + files_.string() + "' 1.3");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "");
}

TEST_F(SignToolTest, RefusesPathsOutsideTheFolderMissingFilesAndBadKeys) {
    for (const char* paths : {"../secret\n", "missing.dll\n", "/etc/passwd\n"}) {
        testsupport::WriteFile(dir_.Path() / "paths", paths);
        const ToolRun run = RunTool("'" + key_.string() + "' '" + files_.string() + "' 1.3", dir_.Path() / "paths");
        EXPECT_NE(run.exitCode, 0) << paths;
        // A refusal prints nothing, so a caller that stores the output does not get part of a
        // list.
        EXPECT_EQ(run.output, "") << paths;
    }
    testsupport::WriteFile(dir_.Path() / "not-a-key.pem", "hello");
    EXPECT_NE(RunTool("'" + (dir_.Path() / "not-a-key.pem").string() + "' '" + files_.string() + "' 1.3").exitCode, 0);
    // A call without arguments has an exit code of its own, apart from the 1 of a list that fails
    // verification.
    EXPECT_EQ(RunTool("").exitCode, 2);
}

}  // namespace
