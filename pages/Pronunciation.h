#pragma once
// Playing a word's pronunciation: the player's three steps in order.

#include <cstdint>
#include <span>

class CPlayer;

namespace pages {

// Plays the first `length` MP3 bytes of sound (never more than it holds).
// Nothing for a length of 0: a word without a pronunciation stays silent.
// A step that fails throws its PlayerError to the caller.
void PlayPronunciation(CPlayer& player, std::span<const std::uint8_t> sound, std::int64_t length);

}  // namespace pages
