#include "pages/StudyLogCache.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "data/common/ErrorReport.h"
#include "data/common/ReplacementFile.h"
#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "data/common/XmlFile.h"
#include "data/db/LogDb.h"
#include "data/net/HttpRequest.h"
#include "data/net/ReplyXml.h"
#include "platform/Clock.h"

namespace studylog {

namespace {

namespace fs = std::filesystem;

constexpr const char* kResultOk = "<result>ok</result>";
constexpr const char* kStudyElement = "studylog";
constexpr const char* kTestElement = "testlog";

// An element written with a start and an end tag, nothing between.
TiXmlElement EmptyElement(const char* name) {
    TiXmlElement element(name);
    // TinyXML prints an element without children in the short self-closing form; the empty text
    // child makes it print a separate end tag.
    element.InsertEndChild(TiXmlText(""));
    return element;
}

// TinyXML keeps attributes in the order they were set, so the order of these calls is the order in
// the file.
TiXmlElement StudyElement(const tagStudyLogInfo& row) {
    TiXmlElement element = EmptyElement(kStudyElement);
    element.SetAttribute("starttime", row.StartTime);
    element.SetAttribute("studytimelen", row.StudyTimeLen);
    element.SetAttribute("type", std::to_string(row.Type));
    element.SetAttribute("wordcount", std::to_string(row.WordCount));
    return element;
}

TiXmlElement TestElement(const tagTestLogInfo& row) {
    TiXmlElement element = EmptyElement(kTestElement);
    element.SetAttribute("starttime", row.StartTime);
    element.SetAttribute("testtimelen", row.TestTimeLen);
    element.SetAttribute("bookcode", row.BookCode);
    element.SetAttribute("unitcode", row.UnitCode);
    element.SetAttribute("score", std::to_string(row.Score));
    return element;
}

// An element of an older file, its attributes as they were written.
TiXmlElement CopiedElement(const TiXmlElement& old) {
    TiXmlElement element = EmptyElement(old.Value());
    // Every attribute is copied, also one that StudyElement and TestElement do not write. Child
    // nodes are not copied.
    for (const TiXmlAttribute* a = old.FirstAttribute(); a; a = a->Next()) element.SetAttribute(a->Name(), a->Value());
    return element;
}

// The rows of an older file, as elements to write again.
struct OlderRows {
    std::vector<TiXmlElement> studies;
    std::vector<TiXmlElement> tests;
};

// nullopt for a text that is no cache file.
std::optional<OlderRows> ParseOlderFile(const std::string& text) {
    TiXmlDocument document;
    if (!ParseReplyXml(text, ReplyKind::CacheFile, document)) return std::nullopt;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "xml") return std::nullopt;
    OlderRows rows;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (e->ValueStr() == kStudyElement) rows.studies.push_back(CopiedElement(*e));
        if (e->ValueStr() == kTestElement) rows.tests.push_back(CopiedElement(*e));
    }
    return rows;
}

TiXmlDocument BuildDocument(const std::string& userId, const OlderRows& older, const LogRows& rows) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
    // InsertEndChild stores a copy and returns a pointer to it. The root must be that copy;
    // children added to the temporary would not reach the document.
    TiXmlElement& root = *document.InsertEndChild(TiXmlElement("xml"))->ToElement();
    TiXmlElement user = EmptyElement("user");
    user.SetAttribute("id", userId);
    root.InsertEndChild(user);
    // The older rows of a kind come before the new ones, and all studies before all tests. With 2
    // older and 3 new studies and 1 older test, the test is the sixth row.
    for (const TiXmlElement& e : older.studies) root.InsertEndChild(e);
    for (const tagStudyLogInfo& row : rows.studies) root.InsertEndChild(StudyElement(row));
    for (const TiXmlElement& e : older.tests) root.InsertEndChild(e);
    for (const tagTestLogInfo& row : rows.tests) root.InsertEndChild(TestElement(row));
    return document;
}

// nullopt means that the file could not be opened; an empty file gives an empty text. Binary mode
// keeps the bytes as they are, so that RestoreOlderFile can write the same ones back.
std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read " + path);
    return text;
}

// Renames a file that is no cache out of the way; its bytes stay on disk.
void KeepUnreadableFile(const std::string& xmlPath) {
    std::string stamp = FormatTime(platform::CurrentClock().Now());
    for (char& c : stamp) {
        // Windows file names cannot hold a colon: a time of 08:30:15 becomes 08-30-15.
        if (c == ' ' || c == ':') c = '-';
    }
    const std::string kept = xmlPath + ".unreadable-" + stamp;
    std::error_code error;
    fs::rename(xmlPath, kept, error);
    // Thrown before anything is written, so the caller does not go on to replace a file that could
    // not be moved aside.
    if (error) throw std::system_error(error, "cannot move the unreadable " + xmlPath + " aside");
    ReportError("void CLogDlg::WriteCacheFile", "unreadable study-log cache kept as " + kept);
}

// The file holds the declaration, the user and every row: what was written.
void CheckWritten(const std::string& path, std::size_t studies, std::size_t tests) {
    const std::optional<std::string> text = ReadFile(path);
    const std::optional<OlderRows> read = text ? ParseOlderFile(*text) : std::nullopt;
    // The numbers of rows are compared, not their attributes: 2 older and 3 new studies must read
    // back as 5. A file that cannot be opened or parsed fails in the same way.
    if (!read || read->studies.size() != studies || read->tests.size() != tests) {
        throw std::runtime_error("the study-log cache read back from " + path + " is not what was written");
    }
}

// Puts the older file back (or removes the new one when there was none).
void RestoreOlderFile(const std::string& xmlPath, const std::optional<std::string>& olderText) noexcept {
    std::error_code ignored;
    if (!olderText) {
        fs::remove(xmlPath, ignored);
        return;
    }
    try {
        ReplacementFile file(xmlPath);
        file.Write(olderText->data(), olderText->size());
        file.Commit();
    } catch (...) {
        // Nothing more can be done from here: the newer file stays.
    }
}

LogRows ReadRows(CDBAccess& db) {
    LogRows rows;
    db.GetLogs(rows.studies, rows.tests);
    return rows;
}

std::string TrimSpaces(const std::string& line) {
    // Only the space character is trimmed; tabs stay. A line of nothing but spaces becomes empty.
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = line.find_last_not_of(' ');
    return line.substr(first, last - first + 1);
}

}  // namespace

WriteResult MoveLogsIntoCache(const std::string& xmlPath, const std::string& dbPath, const std::string& userId) {
    CDBAccess db;
    db.OpenLogDb(dbPath);
    // Held from the reading to the deletes: a row added meanwhile by another
    // connection waits, and is neither lost nor sent twice.
    SqliteTransaction transaction = db.ScopedTransaction(SqliteTransaction::Mode::Immediate);
    const LogRows rows = ReadRows(db);
    if (rows.empty()) {
        transaction.Commit();
        return WriteResult::NoRows;
    }

    std::optional<std::string> olderText = ReadFile(xmlPath);
    OlderRows older;
    if (olderText) {
        if (std::optional<OlderRows> parsed = ParseOlderFile(*olderText)) {
            older = std::move(*parsed);
        } else {
            KeepUnreadableFile(xmlPath);
            olderText.reset();
        }
    }

    const std::string newFile = xmlPath + ".new";
    SaveXmlFileReplacing(BuildDocument(userId, older, rows), newFile);
    try {
        CheckWritten(newFile, older.studies.size() + rows.studies.size(), older.tests.size() + rows.tests.size());
        // In place and on the disk before the rows leave the database.
        MoveFileInPlace(newFile, xmlPath);
    } catch (...) {
        std::error_code ignored;
        fs::remove(newFile, ignored);
        throw;
    }

    try {
        if (!logdb::DeleteAllLogs(db)) {
            throw std::runtime_error("the study-log rows cannot be deleted from " + dbPath);
        }
        transaction.Commit();
    } catch (...) {
        // The rows stay in log.db (the transaction rolls back), so the file
        // must not carry them too, or they would go to the service twice.
        RestoreOlderFile(xmlPath, olderText);
        throw;
    }
    return WriteResult::Written;
}

// The line ends go too, as getline drops them: a line "a" followed by an indented line "b" gives
// "ab". Spaces inside a line stay.
std::string UploadBody(const std::string& fileText) {
    std::istringstream lines(fileText);
    std::string body;
    std::string line;
    while (std::getline(lines, line)) body += TrimSpaces(line);
    return body;
}

bool IsRegisteredUser(const PrivateInfo& user) {
    // Both conditions must hold: the id "1001" with the name "guest" still posts to the guest
    // path.
    return user.id != "-1" && user.user != "guest";
}

std::string UploadPath(const PrivateInfo& user) {
    return IsRegisteredUser(user) ? kUserUploadPath : kGuestUploadPath;
}

UploadResult UploadCacheFile(const std::string& xmlPath, const PrivateInfo& user, CHttpRequest& http) {
    const std::optional<std::string> text = ReadFile(xmlPath);
    if (!text) return UploadResult::NoFile;
    std::string reply;
    if (!http.Post(Settings::ServiceUrl() + UploadPath(user), UploadBody(*text), reply)) return UploadResult::Refused;
    // The reply is searched as plain text, not parsed, so the ok element must appear exactly as in
    // kResultOk. Otherwise the file stays for another try.
    if (reply.find(kResultOk) == std::string::npos) return UploadResult::Refused;
    std::error_code ignored;
    fs::remove(xmlPath, ignored);
    return UploadResult::Accepted;
}

}  // namespace studylog
