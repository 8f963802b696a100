/*
 * Drives CPlayer through its three steps: SaveMp3 writes the bytes to Mp3Path, Mp3ToWav decodes
 * that file into WavPath, and PlayWav hands the WAV to the installed sound output. The steps pass
 * the sound on through these files, so the order of calls matters and a leftover file could be
 * taken for the new sound. A recording output stands in for the speakers and lets the tests see
 * what was played. Failures arrive as PlayerError, whose PlayerFailure value tells the cases
 * apart.
 */
#include "data/audio/Player.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <memory>

#include "data/audio/Mp3Decoder.h"
#include "data/audio/SoundFolder.h"
#include "platform/RecordingSoundOutput.h"
#include "tests/data/audio/audio_fixture.h"

namespace {

using namespace testsupport;

// The test keeps its own pointer to the recording output that it installs, to read back the clips.
// It must be declared before the guard that is built from it.
class PlayerTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::RecordingSoundOutput> output = std::make_shared<platform::RecordingSoundOutput>();
    platform::ScopedSoundOutput installed{output};
    CPlayer player;

    // A step that throws ends the sequence, and the exception reaches the test.
    void Play(const std::vector<std::uint8_t>& sound) {
        player.SaveMp3(sound.data(), static_cast<std::int64_t>(sound.size()));
        player.Mp3ToWav();
        player.PlayWav();
    }
};

// Gives std::nullopt when the step completes. An exception of another type is not caught and fails
// the test.
std::optional<PlayerFailure> FailureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const PlayerError& error) {
        EXPECT_STRNE(error.what(), "");
        return error.Failure();
    }
    return std::nullopt;
}

// Only for bytes known to decode: value() throws when there is no sound.
platform::SoundClip Decoded(const std::vector<std::uint8_t>& mp3) {
    return DecodeMp3(std::span<const std::uint8_t>(mp3)).value();
}

TEST_F(PlayerTest, TheThreeStepsPlayTheWordsSoundThroughItsFiles) {
    const std::vector<std::uint8_t> word = SampleWord(3);
    Play(word);

    EXPECT_EQ(FileBytes(CPlayer::Mp3Path()), word);
    const platform::SoundClip wav = ReadWavFile(CPlayer::WavPath());
    EXPECT_EQ(wav.rate, 22050u);
    EXPECT_EQ(wav.channels, 1u);
    EXPECT_EQ(wav.samples, Decoded(word).samples);
    ASSERT_EQ(output->PlayCount(), 1u);
    EXPECT_EQ(output->Played()[0].samples, wav.samples);
}

TEST_F(PlayerTest, EachPlayReplacesBothFiles) {
    const std::vector<std::uint8_t> first = SampleWord(0);
    const std::vector<std::uint8_t> second = SampleWord(7);
    // Goes from one word to the other and back, then repeats one. If the words differ in length,
    // one of the changes is from the longer to the shorter, where a file that was not truncated
    // would keep the old end.
    for (const auto* word : {&first, &second, &first, &first}) {
        Play(*word);
        EXPECT_EQ(FileBytes(CPlayer::Mp3Path()), *word);
        EXPECT_EQ(ReadWavFile(CPlayer::WavPath()).samples, Decoded(*word).samples);
        EXPECT_EQ(output->Played().back().samples, Decoded(*word).samples);
    }
    EXPECT_EQ(output->PlayCount(), 4u);
}

TEST_F(PlayerTest, ASoundThatCannotBeDecodedNeverPlaysTheLastOne) {
    const std::vector<std::uint8_t> word = SampleWord();
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        PlayerFailure failure;
    } cases[] = {
        {"no sound bytes", {}, PlayerFailure::NoSound},
        {"an error page", Bytes("<html><body>500 Internal Server Error</body></html>"), PlayerFailure::NotMp3},
        {"a frame header alone", {word.begin(), word.begin() + 4}, PlayerFailure::NotMp3},
        {"an ID3 tag alone", Id3Tag(100), PlayerFailure::NotMp3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Play(word);  // leaves a playable wavfile.wav behind
        const std::size_t played = output->PlayCount();

        // Saving accepts any bytes, even none, and writes them as they are; whether they are a
        // sound is decided in Mp3ToWav.
        player.SaveMp3(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(FileBytes(CPlayer::Mp3Path()), c.bytes);
        EXPECT_EQ(FailureOf([&] { player.Mp3ToWav(); }), c.failure);
        // The previous word's WAV has to be gone after a failed decoding, or PlayWav would play
        // the wrong word.
        EXPECT_FALSE(std::filesystem::exists(CPlayer::WavPath()));
        EXPECT_EQ(FailureOf([&] { player.PlayWav(); }), PlayerFailure::NoWav);
        EXPECT_EQ(output->PlayCount(), played);
    }
}

TEST_F(PlayerTest, ACutSoundPlaysWhatIsThere) {
    const std::vector<std::uint8_t> word = SampleWord();
    const std::vector<std::uint8_t> cut(word.begin(), word.begin() + 1500);
    Play(cut);
    ASSERT_EQ(output->PlayCount(), 1u);
    const std::size_t frames = output->Played()[0].Frames();
    EXPECT_GT(frames, 0u);
    EXPECT_LT(frames, Decoded(word).Frames());
}

TEST_F(PlayerTest, NoSoundOutputIsTheCallersOutcomeAndPlaysNothing) {
    const std::vector<std::uint8_t> word = SampleWord();
    // The failure comes in the last step, when both files are already written. That is why PlayWav
    // alone is enough to play the sound further down.
    output->FailNextPlay("no sound server (Connection refused)");
    try {
        Play(word);
        FAIL() << "played without a sound server";
    } catch (const PlayerError& error) {
        EXPECT_EQ(error.Failure(), PlayerFailure::NoOutput);
        EXPECT_NE(std::string(error.what()).find("Connection refused"), std::string::npos);
    }
    EXPECT_EQ(output->PlayCount(), 0u);
    player.PlayWav();  // the server is back: the same sound plays
    EXPECT_EQ(output->PlayCount(), 1u);

    platform::ScopedSoundOutput none(nullptr);  // the program set up no output at all
    EXPECT_EQ(FailureOf([&] { player.PlayWav(); }), PlayerFailure::NoOutput);
}

TEST_F(PlayerTest, StepsOutOfOrderOrWithAWrongLengthSayWhatIsMissing) {
    // The paths belong to the process and not to the player object, so files of an earlier test
    // may still be there.
    std::filesystem::remove(CPlayer::Mp3Path());
    std::filesystem::remove(CPlayer::WavPath());
    EXPECT_EQ(FailureOf([&] { player.PlayWav(); }), PlayerFailure::NoWav);
    EXPECT_EQ(FailureOf([&] { player.Mp3ToWav(); }), PlayerFailure::File);
    const std::uint8_t byte = 0;
    // A negative length and a null pointer with a positive length are refused. Null with length 0
    // is allowed, since data() of an empty vector may be null.
    EXPECT_EQ(FailureOf([&] { player.SaveMp3(&byte, -1); }), PlayerFailure::NoSound);
    EXPECT_EQ(FailureOf([&] { player.SaveMp3(nullptr, 10); }), PlayerFailure::NoSound);
    EXPECT_EQ(FailureOf([&] { player.SaveMp3(nullptr, 0); }), std::nullopt);
    EXPECT_EQ(output->PlayCount(), 0u);
}

TEST_F(PlayerTest, ASoundThatDoesNotFitOnTheDiskLeavesNoFile) {
    const std::vector<std::uint8_t> word = SampleWord();
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error the player can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without privileges.
    small.rlim_cur = 1000;  // a quarter of the MP3, a fiftieth of its WAV
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcome is kept and checked after the limit is restored, so that the test's own output
    // is not cut by it.
    const auto saveFailure = FailureOf([&] { player.SaveMp3(word.data(), static_cast<std::int64_t>(word.size())); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(saveFailure, PlayerFailure::File);
    EXPECT_FALSE(std::filesystem::exists(CPlayer::Mp3Path()));

    player.SaveMp3(word.data(), static_cast<std::int64_t>(word.size()));
    // By the proportions above the MP3 has about 4000 bytes and the WAV about 50000, so this limit
    // stops the WAV partway.
    small.rlim_cur = 10000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto decodeFailure = FailureOf([&] { player.Mp3ToWav(); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(decodeFailure, PlayerFailure::File);
    EXPECT_FALSE(std::filesystem::exists(CPlayer::WavPath()));
    EXPECT_EQ(FailureOf([&] { player.PlayWav(); }), PlayerFailure::NoWav);
}

TEST_F(PlayerTest, TheFilesLiveInAFolderOfThisProcessAlone) {
    Play(SampleWord());
    const std::filesystem::path folder = SoundFolder();
    EXPECT_EQ(CPlayer::Mp3Path().parent_path(), folder);
    EXPECT_NE(folder, std::filesystem::current_path());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::getuid());
    for (const auto& file : {CPlayer::Mp3Path(), CPlayer::WavPath()}) {
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
}

}  // namespace
