#pragma once
// Records every sync that SyncFile makes while it lives: whether a file or a
// folder was synced, the file's bytes (its first megabyte) or the folder's
// inode, and what a look of the test's own (the target's bytes, say) saw at
// that moment. Syncs come from any thread.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "data/common/FileDescriptor.h"

namespace testsupport {

class SyncRecorder {
public:
    struct Sync {
        bool folder = false;
        std::string bytes;  // a file's
        ino_t inode = 0;
        std::string seen;  // what the look gave
    };

    explicit SyncRecorder(std::function<std::string()> look = {}) : look_(std::move(look)) {
        previous_ = SetSyncObserver([this](int fd) { Record(fd); });
    }
    ~SyncRecorder() { SetSyncObserver(std::move(previous_)); }
    SyncRecorder(const SyncRecorder&) = delete;
    SyncRecorder& operator=(const SyncRecorder&) = delete;

    std::vector<Sync> Syncs() const {
        std::lock_guard lock(mutex_);
        return syncs_;
    }

    // The file syncs of exactly these bytes.
    std::vector<Sync> SyncsOf(const std::string& bytes) const {
        std::vector<Sync> found;
        for (const Sync& sync : Syncs()) {
            if (!sync.folder && sync.bytes == bytes) found.push_back(sync);
        }
        return found;
    }

private:
    void Record(int fd) {
        Sync sync;
        struct stat info {};
        if (::fstat(fd, &info) != 0) return;
        sync.folder = S_ISDIR(info.st_mode);
        sync.inode = info.st_ino;
        if (!sync.folder) {
            // Opened again for reading: the writer's descriptor may be write-only.
            const int reader = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
            std::string bytes(1 << 20, '\0');
            const ssize_t read = reader < 0 ? -1 : ::pread(reader, bytes.data(), bytes.size(), 0);
            if (reader >= 0) ::close(reader);
            bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
            sync.bytes = std::move(bytes);
        }
        if (look_) sync.seen = look_();
        std::lock_guard lock(mutex_);
        syncs_.push_back(std::move(sync));
    }

    std::function<std::string()> look_;
    SyncObserver previous_;
    mutable std::mutex mutex_;
    std::vector<Sync> syncs_;
};

}  // namespace testsupport
