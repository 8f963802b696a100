/*
 * Checks the WAV writer and reader against each other, against the byte layout and against sox as
 * an independent reader. Clip makes sample data, while Fmt, Chunk and Riff build files by hand,
 * including ones the writer would not produce. Errors are compared by their PlayerFailure value,
 * which FailureOf takes out of the thrown PlayerError.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "data/audio/PlayerError.h"
#include "data/audio/WavFile.h"
#include "tests/data/audio/audio_fixture.h"

namespace {

using namespace testsupport;

// The samples spread over the whole 16-bit range, so swapped or lost bytes show: index 0 gives
// -32768, index 1 gives -24849, and index 9 wraps (71271 - 65536 - 32768) to -27033. For stereo,
// frames * channels interleaved samples are made.
platform::SoundClip Clip(unsigned rate, unsigned channels, std::size_t frames) {
    platform::SoundClip clip{rate, channels, {}};
    for (std::size_t i = 0; i < frames * channels; ++i) {
        clip.samples.push_back(static_cast<std::int16_t>((i * 7919) % 65536 - 32768));
    }
    return clip;
}

// Other exception types pass through and fail the test by themselves. If nothing is thrown,
// ADD_FAILURE marks the test as failed; the value returned after it is just a filler, so a caller
// that expects File still fails.
PlayerFailure FailureOf(const std::function<void()>& step) {
    try {
        step();
    } catch (const PlayerError& error) {
        return error.Failure();
    }
    ADD_FAILURE() << "no PlayerError";
    return PlayerFailure::File;
}

// Each byte goes through uint8_t first, as a negative char would otherwise set all higher bits.
// The top byte is widened to uint32_t before its shift, because 0x80 << 24 does not fit an int.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint8_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3])) << 24;
}

TEST(WavFile, WritesARiffWaveFileThatReadsBackAndThatSoxKnows) {
    TempDir folder;
    for (const auto& clip : {Clip(22050, 1, 23040), Clip(44100, 2, 26460), Clip(32000, 2, 1)}) {
        SCOPED_TRACE(clip.rate);
        const std::string path = folder.File("wavfile.wav");
        WriteWavFile(path, clip);

        const std::string bytes = ReadFile(path);
        const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
        // The header takes 44 bytes and each sample two: 23040 mono frames give 46080 data bytes
        // and a file of 46124. The size at offset 4 leaves out the first 8 bytes, hence 36 +
        // dataBytes.
        ASSERT_EQ(bytes.size(), 44 + dataBytes);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(Le32(bytes, 4), 36 + dataBytes);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(Le32(bytes, 24), clip.rate);
        EXPECT_EQ(Le32(bytes, 28), clip.rate * clip.channels * 2);  // bytes per second
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(Le32(bytes, 40), dataBytes);

        const platform::SoundClip back = ReadWavFile(path);
        EXPECT_EQ(back.rate, clip.rate);
        EXPECT_EQ(back.channels, clip.channels);
        EXPECT_EQ(back.samples, clip.samples);

        const RunResult info = RunProgram({"sox", "--i", path});
        ASSERT_EQ(info.exitCode, 0) << "sox is a test dependency";
        EXPECT_NE(info.output.find("Sample Rate    : " + std::to_string(clip.rate)), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Channels       : " + std::to_string(clip.channels)), std::string::npos);
        EXPECT_NE(info.output.find(std::to_string(clip.Frames()) + " samples"), std::string::npos);
        EXPECT_NE(info.output.find("16-bit Signed Integer PCM"), std::string::npos);
    }
}

TEST(WavFile, TheFileIsTheOwnersAlone) {
    TempDir folder;
    WriteWavFile(folder.File("wavfile.wav"), Clip(22050, 1, 10));
    struct stat info {};
    ASSERT_EQ(::stat(folder.File("wavfile.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A WAVE file from its chunks: "fmt " of the given format tag, channels and bits.
std::string Fmt(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint32_t rate = 22050) {
    // Builds the tag, the size 16 and the 16 body bytes, 24 in all, with numbers in little-endian
    // order. For 2 channels of 16 bits at 22050 the derived fields are 88200 bytes per second and
    // 4 bytes per frame.
    std::string chunk = "fmt ";
    auto put = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) chunk.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(16, 4);
    put(tag, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * channels * bits / 8, 4);
    put(channels * bits / 8, 2);
    put(bits, 2);
    return chunk;
}

// The default of `claimed` means "use the real body size"; another value lets the size field lie
// about the body.
std::string Chunk(const std::string& tag, const std::string& body, std::uint32_t claimed = 0xFFFFFFFF) {
    const std::uint32_t size = claimed == 0xFFFFFFFF ? static_cast<std::uint32_t>(body.size()) : claimed;
    std::string chunk = tag;
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<char>(size >> (8 * i)));
    chunk += body;
    // RIFF chunks start at even offsets. The padding byte is not counted in the size field.
    if (body.size() % 2) chunk.push_back('\0');
    return chunk;
}

// The RIFF size stays zero, so a file built here reads back only if the reader does not rely on
// that field.
std::string Riff(const std::string& chunks) {
    return "RIFF" + std::string(4, '\0') + "WAVE" + chunks;
}

TEST(WavFile, FilesThatAreNotA16BitPcmWaveFileAreRefused) {
    TempDir folder;
    const std::string samples(8, '\x01');
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"an MP3", ReadFile(SampleWordSounds().at(0))},
        {"8-bit samples", Riff(Fmt(1, 1, 8) + Chunk("data", samples))},
        {"float samples", Riff(Fmt(3, 1, 32) + Chunk("data", samples))},
        {"no channels", Riff(Fmt(1, 0, 16) + Chunk("data", samples))},
        {"a rate of zero", Riff(Fmt(1, 1, 16, 0) + Chunk("data", samples))},
        {"data before the format", Riff(Chunk("data", samples) + Fmt(1, 1, 16))},
        {"no data", Riff(Fmt(1, 1, 16))},
        {"a cut format chunk", Riff(Fmt(1, 1, 16).substr(0, 14))},
    };
    // The cut format chunk keeps 14 of its 24 bytes: tag, size, format tag, channels and half of
    // the rate. A missing file has to give the same failure as unusable content.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(folder.Path() / "wavfile.wav", c.bytes);
        EXPECT_EQ(FailureOf([&] { ReadWavFile(folder.File("wavfile.wav")); }), PlayerFailure::NoWav);
    }
    EXPECT_EQ(FailureOf([&] { ReadWavFile(folder.File("missing.wav")); }), PlayerFailure::NoWav);
}

TEST(WavFile, OtherChunksAreSkippedAndACutFileReadsItsWholeFrames) {
    TempDir folder;
    // Three stereo frames; the data chunk claims five, and a LIST chunk of odd size comes first.
    std::string samples;
    for (int i = 1; i <= 6; ++i) samples += {static_cast<char>(i), 0};
    // The claim of 20 bytes is five frames of 4 bytes. Present are 12 sample bytes, the stray 07
    // and its padding byte, 14 in all, so three whole frames come back and the last 2 bytes are
    // dropped. The 3-byte LIST body checks that the reader steps over the padding as well.
    const std::string bytes = Riff(Fmt(1, 2, 16) + Chunk("LIST", "odd") + Chunk("data", samples + "\x07", 20));
    WriteFile(folder.Path() / "wavfile.wav", bytes);
    const platform::SoundClip clip = ReadWavFile(folder.File("wavfile.wav"));
    EXPECT_EQ(clip.channels, 2u);
    EXPECT_EQ(clip.samples, (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6}));
}

TEST(WavFile, AWriteThatDoesNotFitLeavesNoFile) {
    TempDir folder;
    // A file size limit stands in for a full disk: writes past it fail.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ would end the test process by default; once it is ignored, a write past the limit
    // returns an error instead.
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The clip needs 44 + 44100 bytes, far above the limit of 4096. The old limit returns before
    // the checks, so that they and later tests can write freely.
    const PlayerFailure failure = FailureOf([&] { WriteWavFile(folder.File("wavfile.wav"), Clip(22050, 1, 22050)); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(failure, PlayerFailure::File);
    EXPECT_FALSE(std::filesystem::exists(folder.File("wavfile.wav")));
}

}  // namespace
