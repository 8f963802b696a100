#include "data/userbook/UserBookStatements.h"

#include "data/app/PathConfig.h"
#include "data/common/TimeText.h"

namespace userbook {

std::string TimeOrEmpty(std::time_t t) {
    return t == -1 ? std::string() : FormatTime(t);
}

std::string UserFile(const std::string& name) {
    return CPathConfig::GetInstance().GetUserDir() + name;
}

// A query cursor steps its statement once when it is made, which runs a
// statement that returns no rows; unlike ExecDML it lets the error out.
void RunStatement(CDBAccess& db, const char* sql, const SqlParams& params) {
    db.Query(sql, params);
}

}  // namespace userbook
