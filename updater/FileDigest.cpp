#include "updater/FileDigest.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace updater {

namespace {

struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextDeleter>;

// unique_ptr skips its deleter for a null pointer, so a failed fopen does not reach fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

constexpr std::size_t kBlockBytes = 1 << 16;

ContextPtr NewSha256() {
    ContextPtr context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 is not available");
    }
    return context;
}

std::string FinishHex(EVP_MD_CTX* context) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1) throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, with leading zeros kept: byte 0x0A gives "0a".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

}  // namespace

std::optional<FileDigest> DigestOfFile(const std::filesystem::path& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    ContextPtr context = NewSha256();
    std::vector<unsigned char> block(kBlockBytes);
    FileDigest result;
    for (;;) {
        const std::size_t read = std::fread(block.data(), 1, block.size(), file.get());
        if (read > 0) {
            EVP_DigestUpdate(context.get(), block.data(), read);
            result.size += read;
        }
        // A short read means the end or an error, and ferror below tells which. A file of exactly
        // 65536 bytes takes a second read, of 0 bytes, to get here.
        if (read < block.size()) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    result.sha256 = FinishHex(context.get());
    return result;
}

std::optional<FileDigest> DigestOfDescriptor(int fd) {
    ContextPtr context = NewSha256();
    std::vector<unsigned char> block(kBlockBytes);
    FileDigest result;
    for (;;) {
        const ssize_t read = ::pread(fd, block.data(), block.size(), static_cast<off_t>(result.size));
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) return std::nullopt;
        if (read == 0) break;
        EVP_DigestUpdate(context.get(), block.data(), static_cast<std::size_t>(read));
        result.size += static_cast<std::uint64_t>(read);
    }
    result.sha256 = FinishHex(context.get());
    return result;
}

FileDigest DigestOfBytes(std::string_view bytes) {
    ContextPtr context = NewSha256();
    EVP_DigestUpdate(context.get(), bytes.data(), bytes.size());
    return {FinishHex(context.get()), bytes.size()};
}

}  // namespace updater
