#pragma once
// The user's databases as the session holds them: its own connection to
// userbook.db and the session's textbook object (CUserBook, with its own
// connection to userbook.db and its CBook's to book.db, the catalogue),
// opened all or none in the user's folder of a folder word, and the
// session's lock that guards them.
//
// Threads: the window thread and the session's workers use them at the same
// time. The connection and the catalogue of the textbook object (and the
// opening and closing of all of them, and the login's close-move-open of the
// user's folder) are reached only under the session's lock (Locked, WithDb,
// WithBook). Locks, in the order they are taken: the session's lock, then
// the textbook object's (CUserBook guards its own connection), then the leaf
// locks (login run, run tokens, workers, download list, kept files), which
// call out to nothing. Nobody shows a message box or sends a window message
// while holding the session's lock.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "data/db/DBAccess.h"
#include "data/userbook/BookContentCache.h"
#include "data/userbook/UserBook.h"

class KeptFiles;

class UserDatabases {
public:
    // loginHasTheData: whether a login run has the user's data in "temp"
    // now; asked under the session's lock, so it takes leaf locks only.
    UserDatabases(KeptFiles& kept, std::function<bool()> loginHasTheData);
    UserDatabases(const UserDatabases&) = delete;  // owns connections and the textbook object
    UserDatabases& operator=(const UserDatabases&) = delete;

    // Opens userbook.db (the session's connection and the textbook object's)
    // and book.db (the catalogue) in the user's folder of that word, making
    // the folder when missing. Nothing while they are open. A failure is
    // reported and leaves all of them closed, so the next call tries again.
    // "User" is refused (reported) while a login run has the user's data in
    // "temp"; otherwise what a killed login left in "temp" comes back first.
    // Before a login run's opening and the first opening of a user's "User"
    // folder, when no other connection is open on them yet, each of the
    // user's four databases that SQLite finds damaged is kept aside, so
    // that a new one takes its place.
    void Open(const std::string& folderWord, const std::string& user);
    void Close();
    bool IsOpen() const { return m_bDbOpen != 0; }

    // A new snapshot of the user's current textbook (CUser::GetCurrentBook).
    // Snapshots of an unchanged file share its content, read once
    // (BookContentCache.h).
    std::unique_ptr<CUserBook> CurrentBook(const std::string& user);
    // How often a snapshot read its textbook file: for tests and benchmarks.
    int TextbookFileReads() const { return m_bookContent.Reads(); }

    CUserBook& UserBook() { return *m_pUserBook; }

    // fn() under the session's lock.
    template <class Fn>
    decltype(auto) Locked(Fn&& fn) {
        std::lock_guard lock(m_dbMutex);
        return std::forward<Fn>(fn)();
    }
    // fn(the session's userbook.db connection) under the session's lock.
    template <class Fn>
    decltype(auto) WithDb(Fn&& fn) {
        std::lock_guard lock(m_dbMutex);
        return std::forward<Fn>(fn)(m_db);
    }
    // fn(the CBook of the textbook object: the catalogue and the download's
    // content) under the session's lock.
    template <class Fn>
    decltype(auto) WithBook(Fn&& fn) {
        std::lock_guard lock(m_dbMutex);
        return std::forward<Fn>(fn)(m_pUserBook->Catalogue());
    }

private:
    void OpenAll(const std::string& folder);
    void CloseAll() noexcept;

    KeptFiles& m_kept;
    std::function<bool()> m_loginHasTheData;
    std::atomic<int> m_bDbOpen{0};
    // Recursive: a nested loop of the window thread may reach it again.
    std::recursive_mutex m_dbMutex;  // guards m_db, the textbook object's CBook and the open state
    CDBAccess m_db;
    std::unique_ptr<CUserBook> m_pUserBook;
    BookContentCache m_bookContent;
    // The user's folder whose databases were checked at its first opening.
    std::string m_checkedUserFolder;
};
