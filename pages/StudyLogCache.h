#pragma once
// The study-log cache "studylog_cache.xml": at the close of the main window
// the rows of the user's log.db move into it, and after an online login it
// goes to the service, which keeps it once it answers "<result>ok</result>".
//
// The file is TinyXML's printed form, one element a line, four blanks per level:
//   <?xml version="1.0" encoding="UTF-8" standalone="yes" ?>
//   <xml>
//       <user id="1001"></user>
//       <studylog starttime=".." studytimelen=".." type=".." wordcount=".."></studylog>
//       <testlog starttime=".." testtimelen=".." bookcode=".." unitcode=".." score=".."></testlog>
//   </xml>
// every studylog element before every testlog element, each written with a
// start and an end tag.
//
// Rows are never lost: a file that is still there (an upload was refused,
// or the login was offline) keeps its rows ahead of the new ones in the new
// file, and rows leave log.db only once the new file is on disk and has been
// read back whole; both deletes run in one transaction with the reading.

#include <string>
#include <vector>

#include "data/common/PrivateInfo.h"
#include "data/db/DBAccess.h"

class CHttpRequest;

namespace studylog {

inline constexpr const char* kCacheFile = "studylog_cache.xml";
inline constexpr const char* kLogDatabase = "log.db";
// Where a registered user's file goes, and everybody else's.
inline constexpr const char* kUserUploadPath = "/poststudylog/";
inline constexpr const char* kGuestUploadPath = "/guest_study_log/";

struct LogRows {
    std::vector<tagStudyLogInfo> studies;
    std::vector<tagTestLogInfo> tests;
    bool empty() const { return studies.empty() && tests.empty(); }
};

enum class WriteResult {
    NoRows,   // log.db had no row: nothing written, an older file left as it was
    Written,  // the rows are in the file and gone from log.db
};

// Moves the rows of the log database at dbPath into the cache file at
// xmlPath, with userId in its user element. Throws (std::exception) when
// the file cannot be written or checked, or the rows cannot be deleted:
// then log.db and the older file are as they were before the call. An older
// file that is not a cache at all is kept beside it as
// "<xmlPath>.unreadable-<time>" and the new file holds the new rows.
[[nodiscard]] WriteResult MoveLogsIntoCache(const std::string& xmlPath, const std::string& dbPath,
                                            const std::string& userId);

// The body of the upload: the file's lines, each without the blanks (the
// space character only) at its ends, joined with nothing between them.
std::string UploadBody(const std::string& fileText);

// A registered user (an id other than "-1" and a name other than "guest")
// posts to kUserUploadPath; everyone else is taken as the guest.
bool IsRegisteredUser(const PrivateInfo& user);
std::string UploadPath(const PrivateInfo& user);

enum class UploadResult {
    NoFile,    // the file cannot be read: nothing was sent
    Refused,   // no answer, a status outside 200-299 or no ok in the reply: the file stays
    Accepted,  // the service took it: the file is deleted
};

[[nodiscard]] UploadResult UploadCacheFile(const std::string& xmlPath, const PrivateInfo& user, CHttpRequest& http);

}  // namespace studylog
