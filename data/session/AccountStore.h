#pragma once
// The accounts that have signed in on this machine ("AccountInfo.db"): what
// the login page fills its form and its list from, and what an offline login
// is checked against. Rows keep their password in the saved form of
// SavedPassword.h; in memory the table holds that form too, and the clear
// password is unsealed only where it is put into the form's password field.
// Owned by the login page; window thread only.

#include <memory>
#include <optional>
#include <string>

#include "data/common/PrivateInfo.h"
#include "data/db/DBAccess.h"
#include "data/session/DamagedFiles.h"
#include "data/session/SavedPassword.h"

class AccountStore {
public:
    // The key file of the remembered passwords, and the hash strength (tests use less).
    explicit AccountStore(std::string keyFile, int iterations = SavedPassword::kIterations);

    // Opens (or makes) the database and loads the table. A file that SQLite
    // finds damaged is kept aside (DamagedFiles.h) and a new, empty one takes
    // its place: an online login saves the account in it again. Raises
    // SqliteError when the file cannot be opened; the store stays closed and
    // empty then.
    void Open(const std::string& path);
    // The damaged file the latest Open kept aside, if any.
    const std::optional<damaged::KeptFile>& KeptAside() const { return keptAside_; }
    bool IsOpen() const { return db_.IsOpen(); }
    void Close() { db_.Close(); }

    // The saved accounts, most recent login first, as loaded.
    const tagAccountTable& Accounts() const { return table_; }
    // Loads the table again from the database; a failure is reported and
    // leaves the table as it was.
    void Reload();

    // After an online login: the account's row is replaced by one of the
    // signed-in user with the typed password in saved form and the two boxes.
    // False when it could not be stored (a database error is shown).
    bool SaveOnlineLogin(const PrivateInfo& info, const std::string& typedPassword, bool remember, bool autoLogin,
                         const std::string& loginTime);
    // Removes the account's rows; the table follows. False when nothing was removed.
    bool Delete(const std::string& user);

    // The index of the first account of that name, or -1.
    int Find(const std::string& user) const;
    // The account's password for the form when it was remembered.
    std::optional<std::string> RememberedPassword(const tagAccountInfo& account) const;
    // The check the session uses for offline logins.
    bool PasswordMatches(const tagAccountInfo& account, const std::string& typed) const;

private:
    SavedPassword passwords_;
    CDBAccess db_;
    tagAccountTable table_;
    std::optional<damaged::KeptFile> keptAside_;
};
