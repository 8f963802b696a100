/*
 * Passes a bounded piece of a word's MP3 data through the player: save, convert, play.
 */
#include "pages/Pronunciation.h"

#include <algorithm>

#include "data/audio/Player.h"

namespace pages {

void PlayPronunciation(CPlayer& player, std::span<const std::uint8_t> sound, std::int64_t length) {
    if (length == 0) return;
    // Clamped to 0..sound.size(): a length of 500 over 300 bytes saves 300.
    const std::int64_t size = std::min<std::int64_t>(std::max<std::int64_t>(length, 0),
                                                     static_cast<std::int64_t>(sound.size()));
    player.SaveMp3(sound.data(), size);
    player.Mp3ToWav();
    player.PlayWav();
}

}  // namespace pages
