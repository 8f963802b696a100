#pragma once
// What the player's tests share: the committed MP3s, a reference decoder
// (mpg123, a test dependency) and running a program without a shell.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/audio/WavFile.h"
#include "platform/SoundOutput.h"
#include "tests/common/Files.h"
#include "tests/common/TempDir.h"
#include "tests/common/TestData.h"

extern char** environ;

namespace testsupport {

inline std::filesystem::path TestData() {
    return lexmora_test::TestDataFolder();
}

// The spoken words of the local service's sample textbooks.
inline std::vector<std::filesystem::path> SampleWordSounds() {
    std::vector<std::filesystem::path> files;
    const auto folder = lexmora_test::SourceFolder() / "service" / "sample" / "files" / "sounds";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.path().extension() == ".mp3") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

inline std::filesystem::path AudioFixture(const std::string& name) {
    return TestData() / "audio" / name;
}

inline std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
    const std::string text = ReadFile(path);
    return {text.begin(), text.end()};
}

inline std::vector<std::uint8_t> SampleWord(int index = 0) {
    return FileBytes(SampleWordSounds().at(index));
}

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs argv[0] (looked up in PATH) with argv, its output captured.
inline RunResult RunProgram(const std::vector<std::string>& args) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    RunResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, n);
    ::close(pipeFds[0]);
    if (spawned != 0) return result;
    int status = 0;
    ::waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The sound as mpg123 decodes it (with its defaults: encoder silence cut off
// where the stream says how much), read back through its own WAVE file.
inline platform::SoundClip ReferenceDecode(const std::filesystem::path& mp3) {
    TempDir folder("lexmora-reference");
    const std::string wav = folder.File("reference.wav");
    const RunResult run = RunProgram({"mpg123", "-q", "-w", wav, mp3.string()});
    if (run.exitCode != 0) throw std::runtime_error("mpg123 could not decode " + mp3.string());
    return ReadWavFile(wav);
}

// The largest difference between two sounds' samples, over their common length.
inline int LargestDifference(const platform::SoundClip& a, const platform::SoundClip& b) {
    int largest = 0;
    const std::size_t n = std::min(a.samples.size(), b.samples.size());
    for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, std::abs(a.samples[i] - b.samples[i]));
    return largest;
}

// An MPEG-2 layer III mono frame at 22.05 kHz and 32 kbit/s (the sample
// words' format) that holds only an "Info" tag without an encoder tag.
inline std::vector<std::uint8_t> InfoFrame() {
    std::vector<std::uint8_t> frame{0xFF, 0xF3, 0x40, 0xC4};
    frame.resize(4 + 9, 0);  // side information
    frame.insert(frame.end(), {'I', 'n', 'f', 'o', 0, 0, 0, 0});
    frame.resize(104, 0);
    return frame;
}

// An ID3v2.3 tag with a body of the given size.
inline std::vector<std::uint8_t> Id3Tag(std::size_t body) {
    std::vector<std::uint8_t> tag{'I', 'D', '3', 3, 0, 0};
    for (int shift : {21, 14, 7, 0}) tag.push_back(static_cast<std::uint8_t>((body >> shift) & 0x7F));
    tag.resize(10 + body, 0);
    return tag;
}

inline std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The strength of one frequency in one channel of a stretch of a sound
// (Goertzel's filter), as the amplitude of a sine of that frequency.
inline double ToneLevel(const platform::SoundClip& clip, double frequency, unsigned channel = 0,
                        std::size_t firstFrame = 0, std::size_t frames = SIZE_MAX) {
    frames = std::min(frames, clip.Frames() - std::min(firstFrame, clip.Frames()));
    if (frames == 0) return 0;
    const double w = 2 * 3.141592653589793 * frequency / clip.rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const double s = clip.samples[(firstFrame + i) * clip.channels + channel] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(frames);
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace testsupport
