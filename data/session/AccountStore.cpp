/*
 * Keeps an in-memory table of saved accounts in step with the database: Open fills it, and
 * SaveOnlineLogin and Delete finish with Reload, so lookups read the table and not the file.
 * Passwords go through passwords_ together with their user name, when stored as well as when
 * unsealed or checked. While the database is closed, saving and deleting return false and Reload
 * does nothing.
 */
#include "data/session/AccountStore.h"

#include <exception>
#include <utility>

#include "data/common/ErrorReport.h"
#include "data/db/DatabaseDamage.h"

AccountStore::AccountStore(std::string keyFile, int iterations) : passwords_(std::move(keyFile), iterations) {}

void AccountStore::Open(const std::string& path) {
    // Emptied before any step that can throw, so a failed Open leaves no rows of an earlier file.
    table_ = {};
    db_.Close();
    keptAside_.reset();
    // The login page is the file's only owner, and it has not opened it yet.
    if (const std::string damage = dbdamage::DamageOf(path); !damage.empty()) {
        ReportError("void AccountStore::Open", "AccountInfo.db is damaged", damage);
        // When the move fails, keptAside_ stays empty and the open below is still tried on the
        // file in its old place.
        if (auto kept = damaged::SetAside(path)) {
            keptAside_ = damaged::KeptFile{damaged::DataKind::Accounts, path, std::move(*kept)};
        }
    }
    db_.OpenAccountDb(path);
    db_.GetAccounts(table_);
}

void AccountStore::Reload() {
    if (!db_.IsOpen()) return;
    try {
        // Errors end here, so a save or delete that already went through still returns its own
        // result.
        db_.GetAccounts(table_);
    } catch (const std::exception& error) {
        ReportError("void AccountStore::Reload", error.what());
    }
}

bool AccountStore::SaveOnlineLogin(const PrivateInfo& info, const std::string& typedPassword, bool remember,
                                   bool autoLogin, const std::string& loginTime) {
    if (!db_.IsOpen()) return false;
    const std::optional<std::string> stored = passwords_.Protect(info.user, typedPassword, remember);
    if (!stored) return false;  // never kept in clear instead
    tagAccountInfo row;
    row.UID = info.id;
    row.USER = info.user;
    row.NICK = info.nickname;
    row.PWD = *stored;
    row.LastLoginTime = loginTime;
    row.UTYPE = info.type;
    row.RemeberPWD = remember ? 1 : 0;
    row.AutoLogin = autoLogin ? 1 : 0;
    const bool saved = db_.SaveAccount(row);
    Reload();
    return saved;
}

bool AccountStore::Delete(const std::string& user) {
    if (!db_.IsOpen() || user.empty()) return false;
    const int removed = db_.DeleteAccount(user);
    Reload();
    return removed > 0;
}

int AccountStore::Find(const std::string& user) const {
    // An index holds only until the next Reload, which refills the table.
    for (int i = 0; i < table_.count; ++i) {
        if (table_.accounts[static_cast<std::size_t>(i)].USER == user) return i;
    }
    return -1;
}

std::optional<std::string> AccountStore::RememberedPassword(const tagAccountInfo& account) const {
    // PWD is filled even for a login that was not to be remembered, so the flag decides and not an
    // empty field.
    if (account.RemeberPWD != 1) return std::nullopt;
    return passwords_.Remembered(account.USER, account.PWD);
}

bool AccountStore::PasswordMatches(const tagAccountInfo& account, const std::string& typed) const {
    // The remember flag plays no part: an account without a remembered password can still be
    // checked.
    return passwords_.Matches(account.USER, account.PWD, typed);
}
