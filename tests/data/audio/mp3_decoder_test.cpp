/*
 * Holds DecodeMp3 against mpg123 and against facts known about the fixtures. Whole and cut files
 * are decoded by both and compared sample by sample; the other tests look at channel separation,
 * tags in front of the sound, input without audio and damaged bytes. A decode that finds no sound
 * gives an empty optional, so the tests check for a value before they read the clip.
 */
#include <gtest/gtest.h>

#include <random>

#include "data/audio/Mp3Decoder.h"
#include "tests/data/audio/audio_fixture.h"

namespace {

using namespace testsupport;

std::optional<platform::SoundClip> Decode(const std::vector<std::uint8_t>& bytes) {
    return DecodeMp3(std::span<const std::uint8_t>(bytes));
}

// Two correct decoders differ by rounding only.
constexpr int kTolerance = 2;

// The sample counts are compared separately because LargestDifference looks only at the common
// length: a clip that ends too early would otherwise pass.
void ExpectSameSound(const platform::SoundClip& ours, const platform::SoundClip& reference) {
    EXPECT_EQ(ours.rate, reference.rate);
    EXPECT_EQ(ours.channels, reference.channels);
    EXPECT_EQ(ours.samples.size(), reference.samples.size());
    EXPECT_LE(LargestDifference(ours, reference), kTolerance);
}

TEST(Mp3Decoder, EverySampleWordAndFixtureDecodesAsTheReferenceDecoderDoes) {
    std::vector<std::filesystem::path> files = SampleWordSounds();
    // Without this, a missing sample folder content would go unnoticed, as the two fixtures added
    // below keep the loop busy.
    ASSERT_FALSE(files.empty());
    // MPEG-1 stereo at 44.1 and 32 kHz, with a Xing frame that gives the
    // encoder's silence, and behind an ID3v2 tag.
    files.push_back(AudioFixture("stereo-vbr.mp3"));
    files.push_back(AudioFixture("stereo-id3.mp3"));
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const auto ours = Decode(FileBytes(file));
        ASSERT_TRUE(ours.has_value());
        ExpectSameSound(*ours, ReferenceDecode(file));
    }
}

TEST(Mp3Decoder, TheStereoFixtureKeepsItsChannelsApartAndItsEncodedLength) {
    const auto sound = Decode(FileBytes(AudioFixture("stereo-vbr.mp3")));
    ASSERT_TRUE(sound.has_value());
    EXPECT_EQ(sound->rate, 44100u);
    // Has to stop the test on failure: ToneLevel for channel 1 would read the wrong samples, and
    // past the end, in a mono clip.
    ASSERT_EQ(sound->channels, 2u);
    // 0.6 s at 44100 Hz is 26460. Whole MPEG-1 frames of 1152 samples give 25344 or 26496, never
    // this number, so it comes out only when the encoder's padding is cut off.
    EXPECT_EQ(sound->Frames(), 26460u);  // the 0.6 s that were encoded, not a frame more
    // 440 Hz on the left and 660 Hz on the right, each a loud tone of its own.
    EXPECT_GT(ToneLevel(*sound, 440, 0), 20 * ToneLevel(*sound, 660, 0));
    EXPECT_GT(ToneLevel(*sound, 660, 1), 20 * ToneLevel(*sound, 440, 1));
    // The ratios above would also hold for two very faint tones; this one asks for real loudness.
    EXPECT_GT(ToneLevel(*sound, 440, 0), 10000);
}

TEST(Mp3Decoder, TagsAndAnInfoFrameInFrontAreNotSound) {
    const std::vector<std::uint8_t> word = SampleWord();
    const auto plain = Decode(word);
    ASSERT_TRUE(plain.has_value());
    // A body of 300 bytes needs two of the tag's 7-bit size bytes (2 * 128 + 44), so reading the
    // size wrongly shows. The last input has two tags in a row. Equality is exact here, since the
    // same decoder gets the same audio frames.
    for (const auto& bytes :
         {Concat(InfoFrame(), word), Concat(Id3Tag(300), word), Concat(Id3Tag(64), Concat(Id3Tag(20), word))}) {
        const auto tagged = Decode(bytes);
        ASSERT_TRUE(tagged.has_value());
        EXPECT_EQ(tagged->samples, plain->samples);
    }
}

TEST(Mp3Decoder, BytesWithoutMp3AudioGiveNoSound) {
    const std::vector<std::uint8_t> word = SampleWord();
    // The sample words' frames are about 104 bytes long, so 60 bytes cut the first one short. The
    // overlong tag claims 268435455 bytes, four size bytes of 0x7F, with only three behind it.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"nothing", {}},
        {"an error page", Bytes("<html><body><h1>404 Not Found</h1></body></html>")},
        {"zeros", std::vector<std::uint8_t>(4096, 0)},
        {"a frame header alone", {word.begin(), word.begin() + 4}},
        {"half a frame", {word.begin(), word.begin() + 60}},
        {"an ID3 tag alone", Id3Tag(40)},
        {"an ID3 tag longer than the file", {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 1, 2, 3}},
        {"an Info frame alone", InfoFrame()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Decode(c.bytes).has_value());
    }
}

TEST(Mp3Decoder, ACutSoundDecodesItsWholeFramesAsTheReferenceDoes) {
    TempDir folder;
    const std::vector<std::uint8_t> word = SampleWord();
    const auto whole = Decode(word);
    ASSERT_TRUE(whole.has_value());
    // One byte less already costs the whole last frame, and 300 bytes hold two frames and part of
    // a third.
    for (std::size_t cut : {std::size_t{2000}, word.size() - 1, std::size_t{300}}) {
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> part(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(cut));
        const auto sound = Decode(part);
        ASSERT_TRUE(sound.has_value());
        WriteFile(folder.File("cut.mp3"), std::string(part.begin(), part.end()));
        ExpectSameSound(*sound, ReferenceDecode(folder.File("cut.mp3")));
        // Also guards the next line: std::equal with three iterators needs the second range to be
        // at least as long as the first.
        ASSERT_LT(sound->samples.size(), whole->samples.size());
        EXPECT_TRUE(std::equal(sound->samples.begin(), sound->samples.end(), whole->samples.begin()));
    }
}

TEST(Mp3Decoder, DamagedOrRandomBytesNeverCrashIt) {
    // A fixed seed gives the same bytes on every run, so a failing round can be repeated.
    std::mt19937 random(11);
    const std::vector<std::uint8_t> word = SampleWord();
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes = round % 2 ? word : std::vector<std::uint8_t>(4096);
        // Damage every byte after a random point in half of the rounds, a few bytes in the rest.
        const std::size_t from = random() % bytes.size();
        // Together with the parity above, four rounds cover each mix: 0 is zeros with a random
        // tail, 1 a word with a random tail, 2 and 3 the same two with every 97th byte replaced.
        for (std::size_t i = from; i < bytes.size(); i += (round % 4 < 2 ? 1 : 97)) {
            bytes[i] = static_cast<std::uint8_t>(random());
        }
        const auto sound = Decode(bytes);
        // Either outcome is allowed for such input, but a clip that is returned must have a rate
        // and whole frames.
        if (sound) {
            EXPECT_GT(sound->rate, 0u);
            EXPECT_EQ(sound->samples.size() % sound->channels, 0u);
        }
    }
}

}  // namespace
