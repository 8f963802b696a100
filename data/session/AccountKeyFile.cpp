/*
 * Keeps a random key in a file and hands it out, making it on the way if asked. ReadKey sorts the
 * path into missing, damaged or read; ReadAccountKey stops there, while LoadOrMakeAccountKey
 * renames a damaged file, has MakeKey put a new one in place and then reads the path again. The
 * key handed out thus comes from the file itself, not from MakeKey's own buffer.
 */
#include "data/session/AccountKeyFile.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "data/app/AppDataFolder.h"
#include "data/common/ErrorReport.h"
#include "data/common/FileDescriptor.h"

namespace {

constexpr const char* kFunc = "AccountKey LoadOrMakeAccountKey";

enum class KeyState { Missing, Damaged, Read };

KeyState ReadKey(const std::string& path, AccountKey& key) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    // O_NOFOLLOW makes a symbolic link at the path fail to open, so it counts as Damaged, as does
    // any open error but ENOENT.
    if (!file.IsOpen()) return errno == ENOENT ? KeyState::Missing : KeyState::Damaged;
    struct stat status {};
    if (::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size != static_cast<off_t>(key.size())) {
        return KeyState::Damaged;
    }
    // A key that others could read is a key no longer kept for its owner alone.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) ::fchmod(file.Get(), S_IRUSR | S_IWUSR);
    std::size_t done = 0;
    // A read may give fewer bytes than asked, say 20 and then 12; an end of file before 32 means
    // that the file shrank after the size check.
    while (done < key.size()) {
        const ssize_t n = ::read(file.Get(), key.data() + done, key.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return KeyState::Damaged;
        done += static_cast<std::size_t>(n);
    }
    return KeyState::Read;
}

// Writes a fresh key beside the path and links it into place, which fails
// when another thread or copy of the program was quicker: its key then counts.
bool MakeKey(const std::string& path) {
    AccountKey key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
    static std::atomic<unsigned> counter{0};
    // Process id and counter keep the names of parallel callers apart: process 812 gets
    // .new-812-0, then .new-812-1.
    const std::string temporary =
        path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!file.IsOpen()) return false;
    // Flushed before the link, so that the key's name is not given to bytes still waiting to be
    // written.
    bool written = WriteAll(file.Get(), key.data(), key.size()) && ::fsync(file.Get()) == 0;
    written = file.Close() && written;
    const bool linked = written && (::link(temporary.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temporary.c_str());
    OPENSSL_cleanse(key.data(), key.size());
    return linked;
}

}  // namespace

std::optional<AccountKey> ReadAccountKey(const std::string& path) {
    AccountKey key{};
    if (ReadKey(path, key) == KeyState::Read) return key;
    return std::nullopt;
}

std::optional<AccountKey> LoadOrMakeAccountKey(const std::string& path) {
    AccountKey key{};
    KeyState state = ReadKey(path, key);
    if (state == KeyState::Read) return key;
    if (state == KeyState::Damaged) {
        // Kept aside rather than overwritten: whatever it is, it is not ours to destroy.
        const std::string aside = path + ".damaged";
        if (::rename(path.c_str(), aside.c_str()) != 0) {
            ReportError(kFunc, "the key file is damaged and cannot be moved aside: " + std::string(std::strerror(errno)));
            return std::nullopt;
        }
        ReportError(kFunc, "the key file was damaged; it is kept beside as " +
                               std::filesystem::path(aside).filename().string() + " and a new key is made");
    }
    if (!MakeOwnerOnlyFolder(std::filesystem::path(path).parent_path().string()) || !MakeKey(path)) {
        ReportError(kFunc, "no key file can be made: " + std::string(std::strerror(errno)));
        return std::nullopt;
    }
    // Read back because EEXIST counts as success in MakeKey: the file may hold the key of a
    // quicker caller.
    if (ReadKey(path, key) == KeyState::Read) return key;
    ReportError(kFunc, "the key file just made cannot be read");
    return std::nullopt;
}
