#pragma once
// The current textbook's content, kept while its file stays as it was: the
// snapshots made meanwhile share it read-only instead of each reading the
// whole file (pronunciations and all) again. A file that changed in any way
// (another inode, size, modification or change time) is read again; one
// that cannot be read or is damaged is never kept, so it is read, and its
// damage reported, every time as before. One content at a time: another
// file takes its place. Any thread; the short lock calls out to nothing but
// the file system and the reader.

#include <sys/types.h>

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "data/book/Book.h"

class CUserBook;

class BookContentCache {
public:
    // The snapshot's content of the file at path: the one kept when the file
    // is the same, else read by CUserBook::ReadContent (and kept when sound
    // and unchanged meanwhile). ReadContent's result; CBook::kOk for the
    // kept content.
    int Read(CUserBook& book, const std::string& path);

    // Drops the kept content.
    void Clear();

    // How often the file was read: for tests and benchmarks.
    int Reads() const;

private:
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        struct timespec modified {};
        struct timespec changed {};
        bool operator==(const FileIdentity& other) const;
    };
    static std::optional<FileIdentity> IdentityOf(const std::string& path);

    mutable std::mutex mutex_;
    std::string path_;
    FileIdentity identity_;
    std::shared_ptr<const CBook> content_;
    int reads_ = 0;
};
