#include <tinyxml.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/TimeText.h"
#include "data/common/XmlFile.h"
#include "data/db/DBAccess.h"
#include "data/userbook/UserBook.h"
#include "data/userbook/UserBookCache.h"

namespace {

constexpr const char* kWriteFunc = "void CUserBook::WriteUserBookCacheFile";
constexpr const char* kWriteText = "WriteUserBookCacheFile";

// A textbook with its own units: units of two textbooks may share a code,
// and each must appear under its own textbook.
struct CachedBook {
    tagUserBookInfo info;
    UserUnitMap units;
};

enum class WordRule { Studied, All, None };

// The textbook's own plan days decide for all its units; the units' plan days play no part. A
// start day without an end day gives None: the units are still written, but without words.
WordRule WordRuleOf(const tagUserBookInfo& book) {
    if (book.startdate.empty() && book.enddate.empty()) return WordRule::Studied;
    if (!book.startdate.empty() && !book.enddate.empty()) return WordRule::All;
    return WordRule::None;
}

// A word with state 0 is left out under Studied, but written with nstate 0 under All.
bool IsWritten(const tagUnitWord& word, WordRule rule) {
    return rule == WordRule::All || (rule == WordRule::Studied && word.nState > 0);
}

std::vector<CachedBook> ReadBooks(const std::string& dbPath) {
    CDBAccess db;
    db.OpenUserBookDb(dbPath);
    std::vector<tagUserBookInfo> rows;
    db.GetUserBooks(rows);
    std::vector<CachedBook> books;
    books.reserve(rows.size());
    for (tagUserBookInfo& info : rows) {
        CachedBook book{std::move(info), {}};
        // Asking for one textbook at a time into its own map keeps equal unit codes of different
        // textbooks apart. The row was moved into book just above, so it must be read from there,
        // not from info.
        db.GetUserUnits({book.info}, book.units);
        books.push_back(std::move(book));
    }
    return books;
}

// The parent takes the child over, as TinyXML's tree owns its nodes.
TiXmlElement* Append(TiXmlNode& parent, std::unique_ptr<TiXmlElement> child) {
    // After release() the tree alone deletes the child; the returned pointer is for adding to it
    // and must not be deleted.
    return parent.LinkEndChild(child.release())->ToElement();
}

void AppendUnit(TiXmlElement& bookElement, const CUserUnit& unit, WordRule rule) {
    auto element = std::make_unique<TiXmlElement>("unit");
    element->SetAttribute("code", unit.code);
    element->SetAttribute("nhasstudyedcount", unit.nhasstudycount);
    element->SetAttribute("nstate", unit.nState);
    element->SetAttribute("nscore", unit.nScore);
    element->SetAttribute("test_date", FormatTimeOrEmpty(unit.test_date));
    element->SetAttribute("last_study_date", FormatTimeOrEmpty(unit.last_study_date));
    element->SetAttribute("start_date", unit.startdate);
    element->SetAttribute("end_date", unit.enddate);
    for (const tagUnitWord& word : unit.words) {
        if (!IsWritten(word, rule)) continue;
        auto wordElement = std::make_unique<TiXmlElement>("word");
        wordElement->SetAttribute("nstate", word.nState);
        wordElement->LinkEndChild(std::make_unique<TiXmlText>(word.code).release());
        Append(*element, std::move(wordElement));
    }
    Append(bookElement, std::move(element));
}

void AppendBook(TiXmlElement& root, const CachedBook& book) {
    auto element = std::make_unique<TiXmlElement>("book");
    element->SetAttribute("code", book.info.code);
    element->SetAttribute("state", book.info.nState);
    element->SetAttribute("last_study_date", FormatTimeOrEmpty(book.info.last_study_date));
    element->SetAttribute("iscurrent", book.info.iscurrent);
    // The plan's days, after the attributes peers have always read: the
    // service's state gives them back at the next sign-in, which would
    // otherwise store the textbook without its plan.
    element->SetAttribute("start_date", book.info.startdate);
    element->SetAttribute("end_date", book.info.enddate);
    const WordRule rule = WordRuleOf(book.info);
    for (const auto& [code, unit] : book.units) {
        if (unit->nState != 0) AppendUnit(*element, *unit, rule);
    }
    Append(root, std::move(element));
}

// Nodes are printed in the order they are linked, so the declaration has to come first and the
// user before the textbooks.
void BuildDocument(TiXmlDocument& doc, const std::string& userId, const std::vector<CachedBook>& books) {
    doc.LinkEndChild(std::make_unique<TiXmlDeclaration>("1.0", "UTF-8", "yes").release());
    TiXmlElement* root = Append(doc, std::make_unique<TiXmlElement>("xml"));
    auto user = std::make_unique<TiXmlElement>("user");
    user->SetAttribute("id", userId);
    user->LinkEndChild(std::make_unique<TiXmlText>("").release());  // printed as an opening and a closing tag
    Append(*root, std::move(user));
    for (const CachedBook& book : books) AppendBook(*root, book);
}

// Inside the catch block of the failure.
void ReportWriteFailure(int errorNumber) {
    // An error number of 13 is reported with the text "error=13".
    ReportCaught(kWriteFunc, "error=" + std::to_string(errorNumber));
}

}  // namespace

void CUserBook::WriteUserBookCacheFile(const std::string& cachePath, const std::string& dbPath,
                                       const std::string& userId) const {
    try {
        const std::vector<CachedBook> books = ReadBooks(dbPath);
        // An older file that no close could send holds progress the service
        // lacks; a state without any textbook (a damaged file kept aside and
        // not yet brought back) would only replace it with nothing.
        std::error_code ignored;
        if (books.empty() && std::filesystem::exists(cachePath, ignored)) return;
        TiXmlDocument doc;
        BuildDocument(doc, userId, books);
        SaveXmlFileReplacing(doc, cachePath);
    } catch (const SqliteError& error) {
        ReportWriteFailure(error.Code());
    } catch (const std::system_error& error) {
        ReportWriteFailure(error.code().value());
    } catch (...) {
        ReportCaught(kWriteFunc, kWriteText);
    }
}
