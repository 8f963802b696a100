#include "platform/Codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace platform {
namespace {

// One converter per direction and thread: iconv_t is not thread-safe, and
// opening one per field would dominate reading a textbook.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the whole input; each unconvertible input sequence of
    // badInputLength(...) bytes is replaced by `replacement`.
    template <typename SkipFn>
    std::string Convert(std::string_view in, std::string_view replacement, SkipFn skipLength) {
        std::string out;
        out.reserve(in.size() * 3 / 2 + 4);
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[4096];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (rc != static_cast<std::size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: an unconvertible or truncated sequence.
            std::size_t skip = skipLength(reinterpret_cast<const unsigned char*>(src), srcLeft);
            src += skip;
            srcLeft -= skip;
            out.append(replacement);
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t cd_;
};

std::size_t Utf8SequenceLength(const unsigned char* p, std::size_t left) {
    std::size_t n = 1;
    if (p[0] >= 0xF0)
        n = 4;
    else if (p[0] >= 0xE0)
        n = 3;
    else if (p[0] >= 0xC0)
        n = 2;
    // Only skip continuation bytes that are really there.
    std::size_t i = 1;
    while (i < n && i < left && (p[i] & 0xC0) == 0x80) ++i;
    return i;
}

std::size_t Cp936SequenceLength(const unsigned char* p, std::size_t left) {
    return (p[0] >= 0x81 && left >= 2) ? 2 : 1;
}

// Largest prefix length <= maxBytes that ends on a CP936 character boundary.
std::size_t Cp936BoundaryAtMost(const std::string& s, std::size_t maxBytes) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t len = static_cast<unsigned char>(s[pos]) >= 0x81 ? 2 : 1;
        if (pos + len > maxBytes) break;
        pos += len;
    }
    return pos;
}

bool IsAscii(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

}  // namespace

std::string Utf8ToCp936(std::string_view utf8, std::size_t maxBytes) {
    // Codes, spellings and URLs are plain ASCII: the same bytes in both encodings.
    if (IsAscii(utf8)) return std::string(utf8.substr(0, std::min(maxBytes, utf8.size())));
    thread_local Converter converter("CP936", "UTF-8");
    std::string out = converter.Convert(utf8, "?", Utf8SequenceLength);
    if (out.size() > maxBytes) out.resize(Cp936BoundaryAtMost(out, maxBytes));
    return out;
}

std::string Cp936ToUtf8(std::string_view cp936) {
    if (IsAscii(cp936)) return std::string(cp936);
    thread_local Converter converter("UTF-8", "CP936");
    return converter.Convert(cp936, "\xEF\xBF\xBD", Cp936SequenceLength);
}

}  // namespace platform
