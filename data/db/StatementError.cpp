/*
 * Maps a failed statement's SQLite code to a sentence for the pupil, and sends SQLite's own text
 * to the error report.
 */
#include "data/db/StatementError.h"

#include <sqlite3.h>

#include "data/common/ErrorReport.h"
#include "platform/MessageBox.h"

namespace {

// Reports carry this function name whichever statement failed, so only the error's own text tells
// failures apart.
constexpr const char* kFunc = "int CDBAccess::ExecDML(CString strSql)";
constexpr const char* kText = "statement failed";

constexpr const char* kDiskFull = "磁盘空间不足，刚才的学习数据没有保存。请删除一些不用的文件，腾出空间后再试。";
constexpr const char* kNotWritable =
    "学习数据文件或它所在的文件夹不能写入（只读或没有权限），刚才的学习数据没有保存。请检查文件夹的权限后再试。";
constexpr const char* kLocked =
    "学习数据文件被占用，等了很久也没能保存，刚才的学习数据没有保存。请关闭其他正在使用它的程序后再试。";
constexpr const char* kDamaged =
    "学习数据文件已损坏，刚才的学习数据没有保存。请重新启动程序："
    "损坏的文件会改名保存，联网登录时从服务器取回你的数据。";
constexpr const char* kDiskError =
    "读写磁盘时出错，刚才的学习数据没有保存。请检查磁盘（或U盘、移动硬盘）是否正常后再试。";
constexpr const char* kGeneral = "保存学习数据时出错，刚才的操作没有完成。请稍后再试；如果一直出错，请重新启动程序。";

}  // namespace

std::string StatementErrorMessage(int code) {
    // Compared whole before the mask below, which could otherwise turn it into the number of a
    // SQLite code.
    if (code == SqliteError::kWrapperCode) return kGeneral;
    // The low byte is the primary code: SQLITE_IOERR_READ is 266, and 266 & 0xFF is 10,
    // SQLITE_IOERR.
    switch (code & 0xFF) {
    case SQLITE_FULL: return kDiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_CANTOPEN: return kNotWritable;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return kLocked;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return kDamaged;
    case SQLITE_IOERR: return kDiskError;
    default: return kGeneral;
    }
}

void ReportStatementError(const SqliteError& error) {
    ReportError(kFunc, kText, error.what());
}

void ShowStatementError(const SqliteError& error) {
    // Reported first, so the record does not wait for the pupil to close the box.
    ReportStatementError(error);
    platform::ShowMessageBox(StatementErrorMessage(error.Code()), platform::kDefaultCaption, platform::MB_OK);
}
