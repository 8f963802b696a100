// A word's pronunciation as its owners play it: the bytes it holds and the
// length it gives, which a word book row or a hand-made word may set apart.

#include "pages/Pronunciation.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>

#include "data/audio/Mp3Decoder.h"
#include "data/audio/Player.h"
#include "platform/RecordingSoundOutput.h"
#include "tests/data/audio/audio_fixture.h"

namespace {

using namespace testsupport;

struct LengthCase {
    const char* name;
    std::size_t held;    // bytes of the word's sound the word holds
    std::int64_t given;  // the length it gives, relative to the whole word
    std::size_t played;  // bytes that reach the player
};

TEST(Pronunciation, PlaysTheBytesTheWordHoldsUpToItsLength) {
    const std::vector<std::uint8_t> word = SampleWord();
    const auto whole = static_cast<std::int64_t>(word.size());
    const LengthCase cases[] = {
        {"its own length", word.size(), whole, word.size()},
        {"a length longer than its bytes", word.size(), whole + 5000, word.size()},
        {"a cut sound with the whole word's length", 1500, whole, 1500},
        {"a shorter length", word.size(), 1500, 1500},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto output = std::make_shared<platform::RecordingSoundOutput>();
        platform::ScopedSoundOutput installed(output);
        // The word's bytes are followed by others in memory: a read past
        // them would take these into the sound.
        std::vector<std::uint8_t> memory(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(c.held));
        memory.resize(memory.size() + 8000, 0xFF);
        const std::span<const std::uint8_t> sound(memory.data(), c.held);
        CPlayer player;

        ASSERT_NO_THROW(pages::PlayPronunciation(player, sound, c.given));

        const std::vector<std::uint8_t> played(word.begin(), word.begin() + static_cast<std::ptrdiff_t>(c.played));
        const std::vector<std::uint8_t> saved = FileBytes(CPlayer::Mp3Path());
        EXPECT_EQ(saved.size(), c.played);
        EXPECT_TRUE(saved == played) << "the saved bytes are the word's own";
        ASSERT_EQ(output->PlayCount(), 1u);
        EXPECT_TRUE(output->Played()[0].samples == DecodeMp3(std::span<const std::uint8_t>(played))->samples);
    }
}

TEST(Pronunciation, AWordWithALengthOfNothingStaysSilent) {
    auto output = std::make_shared<platform::RecordingSoundOutput>();
    platform::ScopedSoundOutput installed(output);
    const std::vector<std::uint8_t> word = SampleWord();
    CPlayer player;
    pages::PlayPronunciation(player, word, 0);
    pages::PlayPronunciation(player, {}, 0);
    EXPECT_EQ(output->PlayCount(), 0u);
}

}  // namespace
