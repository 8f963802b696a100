/*
 * Checks size against the buffer before reading, then accepts "ID3" or eleven set bits: FF FB
 * passes.
 */
#include "data/net/Mp3Bytes.h"

bool LooksLikeMp3(const std::vector<std::uint8_t>& bytes, int size) {
    if (size < 0 || static_cast<std::size_t>(size) > bytes.size()) return false;
    if (size >= 3 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3') return true;
    return size >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0;
}
