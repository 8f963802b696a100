// AccountInfo.db: every statement on its AccountInfo table, the row reader
// and CDBAccess's saved-account statements.

#include <cstddef>
#include <utility>

#include "data/db/DBAccess.h"
#include "data/db/StatementError.h"

namespace {

constexpr const char* kSelectAccounts = "SELECT * from accountInfo order by LastLoginTime desc";
constexpr const char* kDeleteAccount = "delete from AccountInfo where USER=?";
constexpr const char* kInsertAccount =
    "insert into AccountInfo (UID, USER, NICK, PWD, LastLoginTime, UTYPE, RemeberPWD, AutoLogin) "
    "values(?,?,?,?,?,?,?,?)";

// Takes the columns by name, so a table whose columns lie in another order
// reads the same.
class AccountReader {
public:
    explicit AccountReader(const SqliteQuery& query)
        : uid_(query.FieldIndex("UID")),
          user_(query.FieldIndex("USER")),
          nick_(query.FieldIndex("NICK")),
          password_(query.FieldIndex("PWD")),
          lastLogin_(query.FieldIndex("LastLoginTime")),
          type_(query.FieldIndex("UTYPE")),
          remember_(query.FieldIndex("RemeberPWD")),
          autoLogin_(query.FieldIndex("AutoLogin")) {}

    tagAccountInfo Read(const SqliteQuery& row) const {
        tagAccountInfo account;
        account.UID = row.GetStringField(uid_);
        account.USER = row.GetStringField(user_);
        account.NICK = row.GetStringField(nick_);
        account.PWD = row.GetStringField(password_);
        account.LastLoginTime = row.GetStringField(lastLogin_);
        account.UTYPE = row.GetIntField(type_);
        account.RemeberPWD = row.GetIntField(remember_);
        account.AutoLogin = row.GetIntField(autoLogin_);
        return account;
    }

private:
    int uid_, user_, nick_, password_, lastLogin_, type_, remember_, autoLogin_;
};

}  // namespace

void CDBAccess::GetAccounts(tagAccountTable& table) {
    tagAccountTable loaded;
    SqliteQuery row = db_.Query(kSelectAccounts);
    const AccountReader reader(row);
    for (; !row.Eof() && loaded.count < tagAccountTable::kMaxAccounts; row.NextRow()) {
        loaded.accounts[static_cast<std::size_t>(loaded.count++)] = reader.Read(row);
    }
    table = std::move(loaded);
}

// Delete and insert commit together, so a failing insert keeps the old row.
bool CDBAccess::SaveAccount(const tagAccountInfo& account) {
    try {
        SqliteTransaction transaction(db_);
        db_.Exec(kDeleteAccount, {account.USER});
        db_.Exec(kInsertAccount, {account.UID, account.USER, account.NICK, account.PWD, account.LastLoginTime,
                                  account.UTYPE, account.RemeberPWD, account.AutoLogin});
        transaction.Commit();
        return true;
    } catch (const SqliteError& error) {
        ShowStatementError(error);
        return false;
    }
}

int CDBAccess::DeleteAccount(const std::string& user) {
    return ExecDML(kDeleteAccount, {user});
}
