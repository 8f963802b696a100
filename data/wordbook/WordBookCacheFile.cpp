/*
 * Turns the book's rows into an XML file, posts that file to the service and, once it is accepted,
 * removes the deleted words from the book. Writing builds the whole document in memory before
 * saving it. Uploading reads the file as plain text, sends it and parses that same text for the
 * codes it carried as gone. The order of post, reply check, file removal and purge matters: a
 * deleted word's row must stay in the book until the service has been told of it.
 */
#include "data/wordbook/WordBookCacheFile.h"

#include <tinyxml.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/common/TextHelpers.h"
#include "data/common/TimeText.h"
#include "data/common/XmlFile.h"
#include "data/db/DBAccess.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/net/HttpRequest.h"
#include "data/net/ReplyXml.h"
#include "data/wordbook/WordBookTable.h"

namespace wordbook {

namespace {

// Searched for as exact text anywhere in the reply, so a blank inside the element or other letter
// case counts as refused.
constexpr const char* kResultOk = "<result>ok</result>";
constexpr const char* kPurgeFunc = "void CUnfamiliarWords::UpdateCacheOfServer";
constexpr const char* kPurgeText = "the service took the cache, but its gone words could not be removed";
// Matches the text that AddWordElement writes for Flag 2; the comparison is on text, not on the
// number.
constexpr const char* kGoneFlag = "2";

// "none" for a time the book does not hold: -1 is how an empty text loads.
std::string CacheTime(std::time_t t, std::time_t none) {
    return (t == none || t == -1) ? std::string() : FormatTime(t);
}

// An element written with an opening and a closing tag, nothing between.
TiXmlElement& AddEmptyElement(TiXmlNode& parent, const char* name) {
    TiXmlElement element(name);
    // The empty text child is what makes TinyXML print a closing tag instead of the short form.
    element.InsertEndChild(TiXmlText(""));
    // TinyXML inserts a copy, so the reference must come from the returned node; the local element
    // ends with this function.
    return *parent.InsertEndChild(element)->ToElement();
}

void AddWordElement(TiXmlElement& root, const tagMemoryUnfamiliarWordInfo& row) {
    TiXmlElement& word = AddEmptyElement(root, "word");
    word.SetAttribute("code", row.Code);
    word.SetAttribute("nstate", std::to_string(row.State));
    word.SetAttribute("nflag", std::to_string(row.Flag));
    word.SetAttribute("unit_code", row.UnitCode);
    word.SetAttribute("tadddatetime", CacheTime(row.AddDate, -1));
    // A next review date of 0 is written as an empty text, while an AddDate of 0 is written as a
    // time, because the two calls name different "none" values.
    word.SetAttribute("tnextreviewdate", CacheTime(row.NextReviewDate, 0));
    word.SetAttribute("study_count", std::to_string(row.Local_Study_Count));
    word.SetAttribute("nsign", std::to_string(row.nSign));
}

TiXmlDocument BuildCacheDocument(const std::vector<tagMemoryUnfamiliarWordInfo>& rows, const std::string& userId) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
    TiXmlElement& root = *document.InsertEndChild(TiXmlElement("xml"))->ToElement();
    AddEmptyElement(root, "user").SetAttribute("id", userId);
    for (const tagMemoryUnfamiliarWordInfo& row : rows) AddWordElement(root, row);
    return document;
}

// An empty file counts as read and gives an empty text; false means that it could not be opened or
// that reading broke off.
bool ReadWholeFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void PurgeCarriedDeletions(const std::string& databasePath, const std::vector<std::string>& codes) {
    // With nothing to purge, the database is not opened at all.
    if (codes.empty()) return;
    CDBAccess db;
    db.OpenUnfamiliarWordsDb(databasePath);
    SqliteTransaction transaction = db.ScopedTransaction();
    unfamiliarwordsdb::PurgeDeleted(db, codes);
    transaction.Commit();
}

}  // namespace

void WriteCacheFile(const std::string& path, const std::vector<tagMemoryUnfamiliarWordInfo>& rows,
                    const std::string& userId) {
    if (rows.empty()) return;
    const TiXmlDocument document = BuildCacheDocument(rows, userId);
    SaveXmlFileReplacing(document, path);
}

// Looks at the direct word children of the root and skips those lacking either attribute. Codes
// keep the file's order, duplicates included.
std::vector<std::string> GoneCodesOf(const std::string& cacheText) {
    TiXmlDocument document;
    std::vector<std::string> codes;
    if (!ParseReplyXml(cacheText, ReplyKind::CacheFile, document)) return codes;
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "xml") return codes;
    for (const TiXmlElement* word = root->FirstChildElement("word"); word; word = word->NextSiblingElement("word")) {
        const char* code = word->Attribute("code");
        const char* flag = word->Attribute("nflag");
        if (code != nullptr && flag != nullptr && std::string(flag) == kGoneFlag) codes.emplace_back(code);
    }
    return codes;
}

UploadResult UploadCacheFile(const std::string& cachePath, const std::string& databasePath, CHttpRequest& http) {
    std::string text;
    if (!ReadWholeFile(cachePath, text)) return UploadResult::NoFile;
    // The purge below parses this same text, so it covers just the codes that were sent, even if
    // the book has changed since.
    const std::string body = JoinTrimmedLines(text);
    std::string reply;
    if (!http.Post(Settings::ServiceUrl() + kUploadPath, body, reply)) return UploadResult::Refused;
    if (reply.find(kResultOk) == std::string::npos) return UploadResult::Refused;
    // The service has what the file carried: a file left behind would only
    // repeat it, and the rows it carried as gone may go now.
    std::error_code ignored;
    std::filesystem::remove(cachePath, ignored);
    try {
        PurgeCarriedDeletions(databasePath, GoneCodesOf(body));
    } catch (...) {
        // The file is already removed here, so this result must differ from Refused, where the
        // file is kept.
        ReportCaught(kPurgeFunc, kPurgeText);
        return UploadResult::PurgeFailed;
    }
    return UploadResult::Accepted;
}

}  // namespace wordbook
