#include "data/audio/Mp3Decoder.h"

#include <mad.h>

#include <algorithm>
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

// True for the frame the encoder writes first to describe the stream (its
// "Xing" or "Info" tag sits right after the side information).
bool IsInfoFrame(const mad_stream& stream, const mad_header& header) {
    if (header.layer != MAD_LAYER_III) return false;
    const bool mpeg1 = !(header.flags & (MAD_FLAG_LSF_EXT | MAD_FLAG_MPEG_2_5_EXT));
    const bool mono = header.mode == MAD_MODE_SINGLE_CHANNEL;
    const std::size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const std::size_t at = 4 + ((header.flags & MAD_FLAG_PROTECTION) ? 2 : 0) + sideInfo;
    const std::size_t length = static_cast<std::size_t>(stream.next_frame - stream.this_frame);
    if (at + 4 > length) return false;
    const unsigned char* tag = stream.this_frame + at;
    return std::memcmp(tag, "Xing", 4) == 0 || std::memcmp(tag, "Info", 4) == 0;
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
    bool first = true;
    for (;;) {
        if (mad_frame_decode(&mad.frame, &mad.stream) != 0) {
            if (MAD_RECOVERABLE(mad.stream.error)) continue;
            break;  // the end of the bytes (or of the guard), or a fatal error
        }
        if (std::exchange(first, false) && IsInfoFrame(mad.stream, mad.frame.header)) continue;
        const unsigned rate = mad.frame.header.samplerate;
        const unsigned channels = MAD_NCHANNELS(&mad.frame.header);
        if (clip.rate == 0) {
            clip.rate = rate;
            clip.channels = channels;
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
    return clip;
}
