#pragma once
// MP3 to 16-bit PCM with libmad, the whole sound at once: pronunciations are
// a word or two long. The sound keeps the stream's sample rate and channels.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/SoundOutput.h"

// Decodes every audio frame of the bytes. Leading ID3v2 tags and the
// encoder's Xing/Info frame are not sound and are skipped; when that frame
// says how much silence the encoder added at both ends, it is cut off, so
// the sound is as long as the one encoded. Damaged frames are skipped;
// frames whose rate or channels differ from the first audio frame's are
// skipped, since one sound has one format. nullopt when the bytes hold no
// MP3 audio frame at all.
std::optional<platform::SoundClip> DecodeMp3(std::span<const std::uint8_t> mp3);
