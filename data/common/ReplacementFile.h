#pragma once
// A file that takes the place of another only once it is complete: it is
// written beside the target under a temporary name, synced, and renamed over
// the target. A full disk or a crash therefore never costs the older file,
// and no reader ever sees half a file. The temporary is removed on every way
// out that does not commit, exceptions included. One thread at a time.

#include <cstddef>
#include <string>

class ReplacementFile {
public:
    // Creates the temporary file beside target. Raises std::system_error
    // (with the errno of the failing call) when it cannot be created.
    explicit ReplacementFile(std::string target);
    // An uncommitted temporary is closed and removed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;  // owns a descriptor and a file
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The temporary's descriptor, for writers of their own; -1 once committed.
    int Fd() const { return fd_; }
    const std::string& Target() const { return target_; }
    const std::string& TemporaryPath() const { return path_; }

    // Writes every byte. Raises std::system_error.
    void Write(const void* data, std::size_t size);
    // Syncs and closes the temporary and renames it over the target. Raises
    // std::system_error; the temporary is removed then and the target stays
    // as it was.
    void Commit();

private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};
