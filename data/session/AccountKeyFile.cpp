#include "data/session/AccountKeyFile.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "data/app/AppDataFolder.h"
#include "data/common/ErrorReport.h"
#include "data/common/FileDescriptor.h"
#include "data/common/ReplacementFile.h"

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

// Writes a fresh key beside the path and puts it in place only where no key
// is yet, so two that make one at once end with the same key.
bool MakeKey(const std::string& path) {
    AccountKey key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return false;
    bool placed = false;
    try {
        ReplacementFile file(path, S_IRUSR | S_IWUSR);
        file.Write(key.data(), key.size());
        // False when another thread or copy of the program was quicker: its key then counts.
        (void)file.CommitNoReplace();
        placed = true;
    } catch (const std::system_error& failure) {
        errno = failure.code().value();  // for the report
    }
    OPENSSL_cleanse(key.data(), key.size());
    return placed;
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
            ReportError(kFunc,
                        "the key file is damaged and cannot be moved aside: " + std::string(std::strerror(errno)));
            return std::nullopt;
        }
        ReportError(kFunc, "the key file was damaged; it is kept beside as " +
                               std::filesystem::path(aside).filename().string() + " and a new key is made");
    }
    if (!MakeOwnerOnlyFolder(std::filesystem::path(path).parent_path().string()) || !MakeKey(path)) {
        ReportError(kFunc, "no key file can be made: " + std::string(std::strerror(errno)));
        return std::nullopt;
    }
    if (ReadKey(path, key) == KeyState::Read) return key;
    ReportError(kFunc, "the key file just made cannot be read");
    return std::nullopt;
}
