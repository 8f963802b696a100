#include "data/audio/Mp3Decoder.h"

#include <mad.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The decoder's state, released on every way out.
class MadDecoder {
public:
    MadDecoder() {
        mad_stream_init(&stream);
        mad_frame_init(&frame);
        mad_synth_init(&synth);
    }
    ~MadDecoder() {
        mad_synth_finish(&synth);
        mad_frame_finish(&frame);
        mad_stream_finish(&stream);
    }
    MadDecoder(const MadDecoder&) = delete;
    MadDecoder& operator=(const MadDecoder&) = delete;

    mad_stream stream;
    mad_frame frame;
    mad_synth synth;
};

// Bytes taken by ID3v2 tags at the start (a tag may follow another).
std::size_t Id3v2Length(std::span<const std::uint8_t> bytes) {
    std::size_t at = 0;
    while (bytes.size() - at >= 10 && std::memcmp(bytes.data() + at, "ID3", 3) == 0) {
        const std::uint8_t* tag = bytes.data() + at;
        if ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) break;  // not a sync-safe size: not a tag
        const std::size_t body = (std::size_t{tag[6]} << 21) | (std::size_t{tag[7]} << 14) |
                                 (std::size_t{tag[8]} << 7) | tag[9];
        const std::size_t footer = (tag[5] & 0x10) ? 10 : 0;
        at = std::min(bytes.size(), at + 10 + body + footer);
    }
    return at;
}

// What the encoder's first frame (its "Xing" or "Info" tag right after the
// side information) says about the stream: the silence that encoding added
// at both ends, when an encoder tag gives it.
struct StreamInfo {
    std::optional<std::size_t> frames;  // audio frames, this one not counted
    std::size_t delay = 0;              // samples added before the sound
    std::size_t padding = 0;            // samples added after it
    bool trimmed = false;               // delay and padding are known
};

std::uint32_t BigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

std::optional<StreamInfo> ReadInfoFrame(const mad_stream& stream, const mad_header& header) {
    if (header.layer != MAD_LAYER_III) return std::nullopt;
    const bool mpeg1 = !(header.flags & (MAD_FLAG_LSF_EXT | MAD_FLAG_MPEG_2_5_EXT));
    const bool mono = header.mode == MAD_MODE_SINGLE_CHANNEL;
    const std::size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const std::size_t start = 4 + ((header.flags & MAD_FLAG_PROTECTION) ? 2 : 0) + sideInfo;
    const std::size_t length = static_cast<std::size_t>(stream.next_frame - stream.this_frame);
    const unsigned char* frame = stream.this_frame;
    if (start + 8 > length) return std::nullopt;
    if (std::memcmp(frame + start, "Xing", 4) != 0 && std::memcmp(frame + start, "Info", 4) != 0) return std::nullopt;

    StreamInfo info;
    const std::uint32_t flags = BigEndian32(frame + start + 4);
    std::size_t at = start + 8;
    if (flags & 0x1) {
        if (at + 4 > length) return info;
        info.frames = BigEndian32(frame + at);
        at += 4;
    }
    at += (flags & 0x2 ? 4 : 0) + (flags & 0x4 ? 100 : 0) + (flags & 0x8 ? 4 : 0);
    // The encoder tag: a 9-byte encoder name, then at byte 21 two 12-bit counts.
    if (at + 24 > length) return info;
    const unsigned char* tag = frame + at;
    const bool known = std::memcmp(tag, "LAME", 4) == 0 || std::memcmp(tag, "Lavf", 4) == 0 ||
                       std::memcmp(tag, "Lavc", 4) == 0;
    if (!known) return info;
    info.delay = (std::size_t{tag[21]} << 4) | (tag[22] >> 4);
    info.padding = (static_cast<std::size_t>(tag[22] & 0x0F) << 8) | tag[23];
    info.trimmed = true;
    return info;
}

// Every decoder's synthesis filter delays the sound by this many samples.
constexpr std::size_t kDecoderDelay = 529;

// Cuts the encoder's silence off both ends, the way the tag describes it; a
// tag that does not fit the sound leaves it whole.
void TrimToTag(platform::SoundClip& clip, const StreamInfo& info, std::size_t samplesPerFrame) {
    if (!info.trimmed || clip.channels == 0) return;
    const std::size_t decoded = clip.Frames();
    const std::size_t frames = info.frames.value_or(decoded / samplesPerFrame);
    const std::size_t encoded = frames * samplesPerFrame;
    if (encoded <= info.delay + info.padding) return;
    const std::size_t first = info.delay + kDecoderDelay;
    const std::size_t last = std::min(decoded, first + (encoded - info.delay - info.padding));
    if (first >= last) return;
    clip.samples.erase(clip.samples.begin() + static_cast<std::ptrdiff_t>(last * clip.channels), clip.samples.end());
    clip.samples.erase(clip.samples.begin(), clip.samples.begin() + static_cast<std::ptrdiff_t>(first * clip.channels));
}

// Rounds libmad's fixed-point sample to 16 bits, clipping what lies outside.
std::int16_t ToPcm16(mad_fixed_t sample) {
    sample += 1L << (MAD_F_FRACBITS - 16);
    if (sample >= MAD_F_ONE) sample = MAD_F_ONE - 1;
    if (sample < -MAD_F_ONE) sample = -MAD_F_ONE;
    return static_cast<std::int16_t>(sample >> (MAD_F_FRACBITS + 1 - 16));
}

}  // namespace

std::optional<platform::SoundClip> DecodeMp3(std::span<const std::uint8_t> mp3) {
    mp3 = mp3.subspan(Id3v2Length(mp3));
    // libmad reads a little past the end of a frame: the last one needs a guard of zeros.
    std::vector<unsigned char> input(mp3.begin(), mp3.end());
    input.resize(input.size() + MAD_BUFFER_GUARD, 0);

    MadDecoder mad;
    mad_stream_buffer(&mad.stream, input.data(), input.size());
    platform::SoundClip clip;
    std::optional<StreamInfo> info;
    std::size_t samplesPerFrame = 0;
    bool first = true;
    for (;;) {
        if (mad_frame_decode(&mad.frame, &mad.stream) != 0) {
            if (MAD_RECOVERABLE(mad.stream.error)) continue;
            break;  // the end of the bytes (or of the guard), or a fatal error
        }
        if (std::exchange(first, false) && (info = ReadInfoFrame(mad.stream, mad.frame.header))) continue;
        const unsigned rate = mad.frame.header.samplerate;
        const unsigned channels = MAD_NCHANNELS(&mad.frame.header);
        if (clip.rate == 0) {
            clip.rate = rate;
            clip.channels = channels;
            samplesPerFrame = 32 * MAD_NSBSAMPLES(&mad.frame.header);
        } else if (rate != clip.rate || channels != clip.channels) {
            continue;
        }
        mad_synth_frame(&mad.synth, &mad.frame);
        const mad_pcm& pcm = mad.synth.pcm;
        for (unsigned i = 0; i < pcm.length; ++i) {
            for (unsigned c = 0; c < channels; ++c) clip.samples.push_back(ToPcm16(pcm.samples[c][i]));
        }
    }
    if (clip.samples.empty()) return std::nullopt;
    if (info) TrimToTag(clip, *info, samplesPerFrame);
    return clip;
}
