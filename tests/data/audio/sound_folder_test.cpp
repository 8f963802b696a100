/*
 * Checks, from outside the process, where a helper program puts its sound folder, which
 * permissions the folder has and that it is gone once the program exits. A Helper object starts
 * the program with its input and output on pipes; the tests read folder paths from it line by line
 * and end it by closing its input. Environment overrides have to stand before a Helper is
 * constructed, because the program gets its environment when it is spawned.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "data/audio/SoundFolder.h"
#include "tests/common/ScopedEnv.h"
#include "tests/data/audio/audio_fixture.h"

namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// The helper program, run with pipes to its input and output.
class Helper {
public:
    Helper() {
        int in[2], out[2];
        // Close-on-exec matters as soon as two helpers run: without it the second would inherit
        // the write end of the first one's input, and closing that end here would no longer give
        // the first helper an end of input.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copies that dup2 makes do not carry the close-on-exec flag, so of the pipe ends just
        // these two survive into the helper.
        posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        const std::string program = LEXMORA_SOUND_FOLDER_HELPER;
        const std::string sound = SampleWordSounds().at(0).string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(sound.c_str()), nullptr};
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        if (spawned != 0) throw std::runtime_error("cannot start the helper");
        input_ = in[1];
        output_ = ::fdopen(out[0], "r");
    }
    ~Helper() {
        // The input is closed before the wait, since the helper ends on end of input. After Finish
        // both values are -1 and neither step runs twice.
        if (input_ >= 0) ::close(input_);
        if (output_) std::fclose(output_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Blocks until the helper has written a line. End of output gives an empty string, so a helper
    // that died early shows up as an empty path.
    std::string Line() {
        char buffer[4096];
        if (!std::fgets(buffer, sizeof buffer, output_)) return "";
        std::string line = buffer;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
    // Lets the helper end normally and returns its exit code.
    int Finish() {
        ::close(std::exchange(input_, -1));
        int status = 0;
        ::waitpid(std::exchange(pid_, -1), &status, 0);
        // -1 stands for a helper ended by a signal, which no exit code can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    std::FILE* output_ = nullptr;
};

TEST(SoundFolder, EachProcessHasAnOwnerOnlyFolderThatGoesWhenItExits) {
    TempDir runtime("lexmora-runtime");
    ScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().string());
    Helper first, second;
    const fs::path folder = first.Line();
    const fs::path child = first.Line();
    EXPECT_EQ(first.Line(), "kept");  // the forked child left its parent's folder alone
    const fs::path other = second.Line();

    EXPECT_EQ(folder.parent_path(), runtime.Path());
    EXPECT_EQ(other.parent_path(), runtime.Path());
    EXPECT_NE(folder, other);
    EXPECT_NE(folder, child);
    EXPECT_FALSE(fs::exists(child));
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::exists(folder / "tmp.mp3"));
    EXPECT_TRUE(fs::exists(folder / "wavfile.wav"));

    EXPECT_EQ(first.Finish(), 0);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(other));  // the other copy of the program is still playing
    EXPECT_EQ(second.Finish(), 0);
    EXPECT_FALSE(fs::exists(other));
}

TEST(SoundFolder, WithoutARuntimeFolderItGoesToTheTemporaryFolder) {
    TempDir temp("lexmora-tmp");
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmpdir("TMPDIR", temp.Path().string());
    Helper helper;
    const fs::path folder = helper.Line();
    EXPECT_EQ(folder.parent_path(), temp.Path());
    EXPECT_EQ(helper.Finish(), 0);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
