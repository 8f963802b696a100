/*
 * Moves whole files between memory and disk through POSIX calls, looping until every byte is
 * through. Writing always starts from a deleted path, so it creates a new file and never
 * overwrites an old one in place. A descriptor guard closes the file when an error is thrown
 * midway, and failures end in one function that builds the PlayerError.
 */
#include "data/audio/SoundFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "data/audio/PlayerError.h"

namespace {

// The error number is a parameter because a call made on the way here, such as unlink, may change
// errno.
[[noreturn]] void Fail(const char* what, const std::filesystem::path& path, int error) {
    throw PlayerError(PlayerFailure::File, std::string("cannot ") + what + " " + path.filename().string() + " (" +
                                               std::strerror(error) + ")");
}

// Closes the descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; close reports a write-back failure (a full network disk) too.
    int Close() {
        const int result = ::close(fd_);
        // Forgotten even when close failed, so the destructor can't close a number that another
        // thread may have been given since.
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

}  // namespace

void WriteSoundFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    // O_EXCL below refuses an existing path, so the old file goes first. A symbolic link is
    // removed itself and its target left alone.
    DeleteSoundFile(path);
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR));
    if (file.Get() < 0) Fail("create", path, errno);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < size) {
        // One call may take only part of the data: if 4096 of 10000 bytes are taken, the next call
        // starts at offset 4096 with 5904 left.
        const ssize_t n = ::write(file.Get(), bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so EIO stands for it.
            const int error = n < 0 ? errno : EIO;
            ::unlink(path.c_str());
            Fail("write", path, error);
        }
        done += static_cast<std::size_t>(n);
    }
    if (file.Close() != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        Fail("write", path, error);
    }
}

std::optional<std::vector<std::uint8_t>> ReadSoundFile(const std::filesystem::path& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.Get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        Fail("open", path, errno);
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) Fail("read", path, errno);
    // Only a regular file's st_size tells how many bytes to read; a directory, for one, can also
    // be opened read-only.
    if (!S_ISREG(info.st_mode)) Fail("read", path, EINVAL);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("read", path, errno);
        if (n == 0) break;  // shorter than it was a moment ago
        done += static_cast<std::size_t>(n);
    }
    // Drops the zeros the vector was filled with beyond the bytes really read.
    bytes.resize(done);
    return bytes;
}

void DeleteSoundFile(const std::filesystem::path& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("delete", path, errno);
}
