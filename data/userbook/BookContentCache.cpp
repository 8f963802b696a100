/*
 * Gives a snapshot its textbook content from memory while the file's stat data stays the same, and
 * otherwise has the snapshot read the file and keeps a share of the result. One mutex is held
 * through the whole read, so a second caller waits and then finds the kept content instead of
 * reading again.
 */
#include "data/userbook/BookContentCache.h"

#include <sys/stat.h>

#include "data/userbook/UserBook.h"

bool BookContentCache::FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

std::optional<BookContentCache::FileIdentity> BookContentCache::IdentityOf(const std::string& path) {
    struct stat status {};
    // A directory or other non-regular file counts as having no identity, so nothing read from it
    // is kept.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    FileIdentity identity;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    identity.size = status.st_size;
    identity.modified = status.st_mtim;
    identity.changed = status.st_ctim;
    return identity;
}

int BookContentCache::Read(CUserBook& book, const std::string& path) {
    std::lock_guard lock(mutex_);
    const std::optional<FileIdentity> before = IdentityOf(path);
    if (content_ && before && path == path_ && *before == identity_) {
        book.UseContent(content_);
        return CBook::kOk;
    }
    // Dropped before the read, so a failed read leaves nothing kept.
    content_.reset();
    ++reads_;
    const int result = book.ReadContent(path);
    // Kept only when the file read is still the one looked at before.
    const std::optional<FileIdentity> after = IdentityOf(path);
    if (result == CBook::kOk && before && after && *before == *after) {
        path_ = path;
        identity_ = *before;
        content_ = book.ShareContent();
    }
    return result;
}

void BookContentCache::Clear() {
    std::lock_guard lock(mutex_);
    // Snapshots holding this content keep their share. The path and identity left behind have no
    // effect, as Read tests content_ first.
    content_.reset();
}

int BookContentCache::Reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}
