#pragma once
// A download of a pronunciation may be an error page (HttpGetToMemory hands
// error bodies back as bytes): only bytes that look like MP3 count as sound.

#include <cstdint>
#include <vector>

// True when the first size bytes start with an ID3 tag or an MP3 frame sync.
bool LooksLikeMp3(const std::vector<std::uint8_t>& bytes, int size);
