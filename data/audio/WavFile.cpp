/*
 * Turns a clip into the bytes of a WAVE file and back. Writing builds the whole file in memory,
 * fixed header first, and passes it on in one call; reading walks the chunks, takes the format
 * from "fmt " and returns at the first "data" chunk after it. Numbers go through the little-endian
 * helpers, so the files are the same whatever the machine's byte order. Content that cannot be
 * played ends in NotWav, which throws.
 */
#include "data/audio/WavFile.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "data/audio/PlayerError.h"
#include "data/audio/SoundFiles.h"

namespace {

// 12 bytes of RIFF and WAVE tags with the file size, 24 of format chunk, 8 of data chunk head.
constexpr std::size_t kHeaderBytes = 44;
constexpr std::uint16_t kPcm = 1;
// This limit and the next are applied when reading; WriteWavFile does not test the clip against
// them.
constexpr unsigned kMaxChannels = 8;
constexpr unsigned kMaxRate = 768000;

void Put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Copies four characters and no terminating zero, so tag must have at least four.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would be
// shifted into the sign bit.
std::uint32_t Get32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Being noreturn, it lets callers go on as if their test had passed, and lets ReadWavFile end
// without a return.
[[noreturn]] void NotWav(const std::filesystem::path& path, const std::string& why) {
    throw PlayerError(PlayerFailure::NoWav, path.filename().string() + " is not a sound to play (" + why + ")");
}

struct Format {
    unsigned channels = 0;
    unsigned rate = 0;
};

// The chunk pointer is past the 8-byte chunk head, and the caller has made sure that size bytes
// are there. Fields lie at 0 (encoding), 2 (channels), 4 (rate), 12 (frame bytes) and 14 (bits);
// the byte rate at 8 is not checked. A chunk longer than 16 bytes passes, its extra bytes unread.
Format ReadFormat(const std::filesystem::path& path, const std::uint8_t* chunk, std::uint32_t size) {
    if (size < 16) NotWav(path, "short format chunk");
    Format format{Get16(chunk + 2), Get32(chunk + 4)};
    const unsigned bits = Get16(chunk + 14);
    if (Get16(chunk) != kPcm || bits != 16) NotWav(path, "not 16-bit PCM");
    if (format.channels == 0 || format.channels > kMaxChannels) NotWav(path, "bad channel count");
    if (format.rate == 0 || format.rate > kMaxRate) NotWav(path, "bad sample rate");
    // A frame is one 2-byte sample for each channel, so stereo must say 4.
    if (Get16(chunk + 12) != format.channels * 2) NotWav(path, "bad frame size");
    return format;
}

}  // namespace

void WriteWavFile(const std::filesystem::path& path, const platform::SoundClip& clip) {
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(clip.samples.size()) * 2;
    // Computed in 64 bits, so the test itself cannot wrap; past it, both 32-bit sizes below hold
    // their values.
    if (dataBytes > std::numeric_limits<std::uint32_t>::max() - kHeaderBytes) {
        throw PlayerError(PlayerFailure::File, "the sound is too long for " + path.filename().string());
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kHeaderBytes + dataBytes);
    PutTag(bytes, "RIFF");
    // The RIFF size leaves out its own tag and size field: 1000 mono samples make 2000 data bytes
    // and a size of 2036.
    Put32(bytes, static_cast<std::uint32_t>(kHeaderBytes - 8 + dataBytes));
    PutTag(bytes, "WAVE");
    PutTag(bytes, "fmt ");
    Put32(bytes, 16);
    Put16(bytes, kPcm);
    Put16(bytes, static_cast<std::uint16_t>(clip.channels));
    Put32(bytes, clip.rate);
    Put32(bytes, clip.rate * clip.channels * 2);
    Put16(bytes, static_cast<std::uint16_t>(clip.channels * 2));
    Put16(bytes, 16);
    PutTag(bytes, "data");
    Put32(bytes, static_cast<std::uint32_t>(dataBytes));
    // On a little-endian machine the samples already lie in memory as the file wants them, so they
    // are copied in one block. Two-byte samples keep the data size even, so no padding byte
    // follows.
    if constexpr (std::endian::native == std::endian::little) {
        const auto* raw = reinterpret_cast<const std::uint8_t*>(clip.samples.data());
        bytes.insert(bytes.end(), raw, raw + dataBytes);
    } else {
        for (std::int16_t sample : clip.samples) Put16(bytes, static_cast<std::uint16_t>(sample));
    }
    WriteSoundFile(path, bytes.data(), bytes.size());
}

platform::SoundClip ReadWavFile(const std::filesystem::path& path) {
    const auto file = ReadSoundFile(path);
    if (!file) {
        throw PlayerError(PlayerFailure::NoWav,
                          "there is no decoded sound to play (" + path.filename().string() + " is missing)");
    }
    const std::vector<std::uint8_t>& bytes = *file;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        NotWav(path, "no RIFF WAVE header");
    }
    // Stays empty until a format chunk is read, which is how data that comes too early is noticed.
    std::optional<Format> format;
    std::size_t at = 12;
    // A chunk is looked at only when its 8-byte head fits, so the subtraction for left cannot go
    // below zero.
    while (at + 8 <= bytes.size()) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::uint32_t size = Get32(chunk + 4);
        const std::size_t left = bytes.size() - at - 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size > left) NotWav(path, "cut format chunk");
            format = ReadFormat(path, chunk + 8, size);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!format) NotWav(path, "sound data before its format");
            // A cut file plays as far as it goes, in whole frames.
            const std::size_t frameBytes = format->channels * 2;
            // With stereo frames of 4 bytes, an announced size of 2000 and 1003 bytes left, 1000
            // bytes are used: 500 samples, 250 frames.
            const std::size_t usable = std::min<std::size_t>(size, left) / frameBytes * frameBytes;
            platform::SoundClip clip;
            clip.rate = format->rate;
            clip.channels = format->channels;
            clip.samples.resize(usable / 2);
            if constexpr (std::endian::native == std::endian::little) {
                std::memcpy(clip.samples.data(), chunk + 8, usable);
            } else {
                for (std::size_t i = 0; i < clip.samples.size(); ++i) {
                    clip.samples[i] = static_cast<std::int16_t>(Get16(chunk + 8 + 2 * i));
                }
            }
            return clip;
        }
        // Other chunks are stepped over by their size: one of 5 bytes moves on by 8 + 5 + 1 = 14.
        at += 8 + static_cast<std::size_t>(size) + (size & 1);  // chunks are padded to even sizes
    }
    NotWav(path, "no sound data");
}
