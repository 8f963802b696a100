#pragma once
// The local data the session found damaged and kept aside (DamagedFiles.h).
// The user's databases are looked at at a sign-in before anything opens
// them, a textbook file when it is read; a damaged one is kept aside, a new
// file takes its place, and the windows are told once what was kept and
// whether the sign-in brought the data back from the service.
//
// Any thread, even under the session's lock: the list's lock is a leaf lock,
// and the listener only posts.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/session/DamagedFiles.h"

class KeptFiles {
public:
    KeptFiles() = default;
    KeptFiles(const KeptFiles&) = delete;  // the session's one list
    KeptFiles& operator=(const KeptFiles&) = delete;

    // Keeps aside each of the user's four databases in the folder (ending in
    // "/") that SQLite finds damaged; only while nobody has them open.
    void SetAsideDamagedDatabases(const std::string& folder);
    // A textbook file found damaged, when it is still the file read.
    void SetAsideDamagedBook(const std::string& path, const std::optional<damaged::FileIdentity>& read);
    // Marks restored the kept files for which broughtBack says so.
    void MarkRestored(const std::function<bool(const damaged::KeptFile&)>& broughtBack);

    // The files kept aside since the last call, each told once.
    std::vector<damaged::KeptFile> TakeKeptFiles();
    // Called each time a file is kept aside, maybe under the session's lock,
    // so it only posts. An empty one removes it.
    void SetKeptFilesListener(std::function<void()> listener);

private:
    void NoteKept(damaged::KeptFile file);

    std::mutex m_keptMutex;  // guards m_kept and m_keptListener
    std::vector<damaged::KeptFile> m_kept;
    std::function<void()> m_keptListener;
};
