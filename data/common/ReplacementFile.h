#pragma once
// A file that takes the place of another only once it is complete: it is
// written beside the target under a temporary name, synced, renamed over
// the target, and the folder is synced after the rename. A full disk, a
// crash or a power failure therefore never costs the older file, and no
// reader ever sees half a file. The temporary is removed on every way out
// that does not commit, exceptions included. One thread at a time.
//
// MoveFileInPlace puts a file that exists already in the place of another
// the same way, on one file system or across two. RenameNoReplace and
// CommitNoReplace are the same moves for a name that must stay as it is
// once taken (a file of another copy of the program, a user's file).

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

class ReplacementFile {
public:
    // Beside the file at target, made with the permission bits of mode (less
    // the umask), so a private file is never readable by others on its way.
    // Raises std::system_error (with the errno of the failing call) when it
    // cannot be created.
    explicit ReplacementFile(std::string target, mode_t mode = 0666);
    // Beside the entry name of an open folder, which this keeps a descriptor
    // of its own to; the name is never followed as a link.
    ReplacementFile(int folder, std::string name);
    // An uncommitted temporary is closed and removed.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;  // owns descriptors and a file
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // The temporary's descriptor, for writers of their own; -1 once committed.
    int Fd() const { return fd_; }
    // For messages: the target as it was given.
    const std::string& Target() const { return target_; }
    // The temporary as a path (beside the target, as given).
    const std::string& TemporaryPath() const { return temporaryPath_; }

    // Writes every byte. Raises std::system_error.
    void Write(const void* data, std::size_t size);
    // Writes every byte still to be read from the descriptor. Raises
    // std::system_error.
    void CopyFrom(int source);
    // Syncs and closes the temporary, renames it over the target and syncs
    // the folder. Raises std::system_error; the temporary is removed then and
    // the target stays as it was.
    void Commit();
    // The same, but only into a free name: false, with the temporary removed
    // and the target untouched, when the name is taken.
    bool CommitNoReplace();

private:
    void Create(mode_t mode);
    // Syncs and closes the temporary, for the rename.
    void Finish();

    std::string target_;
    int folder_ = -1;   // where the target and the temporary are
    std::string name_;  // the target's name in it
    std::string temporaryName_;
    std::string temporaryPath_;
    int fd_ = -1;
    bool committed_ = false;
};

// Puts the file fromName of the open folder from in the place of toName in
// the open folder to, replacing what is there (a link there is replaced as a
// name, never followed; nor is fromName). Its bytes are synced before the
// rename and the receiving folder after it. Across file systems it is copied
// into a ReplacementFile beside the target, with its permission bits, and
// removed from its old place only afterwards. placeStillValid, when given,
// is asked right before the rename: false, and nothing is moved. Raises
// std::system_error; the target is then as it was.
void MoveFileInPlace(int from, const std::string& fromName, int to, const std::string& toName,
                     const std::function<bool()>& placeStillValid = {});
// The same for two paths; the target's folder must exist.
void MoveFileInPlace(const std::string& from, const std::string& to);

// Renames fromName of the folder from to toName of the folder to (folders
// as descriptors, or AT_FDCWD for names that are paths) only when toName is
// free; nothing is ever replaced, also on file systems without such a
// rename (a hard link and an unlink there). 0, or the errno: EEXIST when the
// name is taken, EXDEV across file systems. Syncs nothing.
int RenameNoReplace(int from, const std::string& fromName, int to, const std::string& toName) noexcept;

// Makes the entries of the open folder durable after a rename or a removal
// in it. A folder that cannot be synced (some file systems do not offer it)
// still holds the entry: the file's own bytes were synced before.
void SyncFolder(int folder);
