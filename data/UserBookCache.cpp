/*
 * Writes the user's textbooks with their units and words from the database into an XML cache file.
 * The work runs in three stages: ReadBooks loads everything into memory and closes the database,
 * BuildDocument makes the TinyXML tree, and SaveReplacing puts it on disk. A database error
 * therefore ends the run before the cache is touched. Failures are reported through ReportError
 * instead of being thrown to the caller.
 */
#include "data/UserBookCache.h"

#include <stdlib.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "data/DBAccess.h"
#include "data/ErrorReport.h"
#include "data/UserBook.h"
#include "data/UserBook_Helpers.h"

namespace {

constexpr const char* kWriteFunc = "void CUserBook::WriteUserBookCacheFile";
constexpr const char* kWriteText = "WriteUserBookCacheFile";

// A textbook with its own units: units of two textbooks may share a code,
// and each must appear under its own textbook.
struct CachedBook {
    tagUserBookInfo info;
    UserUnitMap units;
};

// Which words of a textbook go into the cache; decided once per book from its two dates.
enum class WordRule { Studied, All, None };

// No dates means studied words, both dates mean all words. With just one date the units are still
// written, but without words.
WordRule WordRuleOf(const tagUserBookInfo& book) {
    if (book.startdate.empty() && book.enddate.empty()) return WordRule::Studied;
    if (!book.startdate.empty() && !book.enddate.empty()) return WordRule::All;
    return WordRule::None;
}

bool IsWritten(const tagUnitWord& word, WordRule rule) {
    return rule == WordRule::All || (rule == WordRule::Studied && word.nState > 0);
}

// Opening creates a missing database with its tables, so that case gives an empty list and no
// error.
std::vector<CachedBook> ReadBooks(const std::string& dbPath) {
    CDBAccess db;
    db.OpenUserBookDb(dbPath);
    std::vector<tagUserBookInfo> rows;
    db.GetUserBooks(rows);
    std::vector<CachedBook> books;
    books.reserve(rows.size());
    for (tagUserBookInfo& info : rows) {
        CachedBook book{std::move(info), {}};
        // Reads book.info because info was moved from on the line above. Passing one book per call
        // keeps its units in a map of their own.
        db.GetUserUnits({book.info}, book.units);
        books.push_back(std::move(book));
    }
    return books;
}

// The parent takes the child over, as TinyXML's tree owns its nodes.
TiXmlElement* Append(TiXmlNode& parent, std::unique_ptr<TiXmlElement> child) {
    // The returned pointer is borrowed and stays valid as long as the parent's tree does.
    return parent.LinkEndChild(child.release())->ToElement();
}

// A word becomes an element with its state as attribute and its code as text. The unit is linked
// to the book last, when it is complete.
void AppendUnit(TiXmlElement& bookElement, const CUserUnit& unit, WordRule rule) {
    auto element = std::make_unique<TiXmlElement>("unit");
    element->SetAttribute("code", unit.code);
    element->SetAttribute("nhasstudyedcount", unit.nhasstudycount);
    element->SetAttribute("nstate", unit.nState);
    element->SetAttribute("nscore", unit.nScore);
    element->SetAttribute("test_date", userbook::TimeOrEmpty(unit.test_date));
    element->SetAttribute("last_study_date", userbook::TimeOrEmpty(unit.last_study_date));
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
    element->SetAttribute("last_study_date", userbook::TimeOrEmpty(book.info.last_study_date));
    element->SetAttribute("iscurrent", book.info.iscurrent);
    const WordRule rule = WordRuleOf(book.info);
    for (const auto& [code, unit] : book.units) {
        // A unit in state 0 is left out with all its words, even under WordRule::All.
        if (unit->nState != 0) AppendUnit(*element, *unit, rule);
    }
    Append(root, std::move(element));
}

// Link order is output order, and an XML declaration must come first.
void BuildDocument(TiXmlDocument& doc, const std::string& userId, const std::vector<CachedBook>& books) {
    doc.LinkEndChild(std::make_unique<TiXmlDeclaration>("1.0", "UTF-8", "yes").release());
    TiXmlElement* root = Append(doc, std::make_unique<TiXmlElement>("xml"));
    auto user = std::make_unique<TiXmlElement>("user");
    user->SetAttribute("id", userId);
    user->LinkEndChild(std::make_unique<TiXmlText>("").release());  // printed as an opening and a closing tag
    Append(*root, std::move(user));
    for (const CachedBook& book : books) AppendBook(*root, book);
}

// errno of a failed call, or EIO when the call left none.
int LastErrno() { return errno != 0 ? errno : EIO; }

// Writes the document into an open temporary file and closes it; the error
// number of the first failure, or 0.
int WriteAndClose(const TiXmlDocument& doc, int fd) {
    // SaveFile tells only success or failure; without this reset, LastErrno could return a number
    // left by an earlier call.
    errno = 0;
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
        // A failed fdopen leaves the descriptor open, so it is closed by hand. The error is saved
        // first because close may change errno.
        const int error = LastErrno();
        ::close(fd);
        return error;
    }
    int error = 0;
    // The order counts: fflush hands the buffer to the system, then fsync brings it to disk, all
    // before SaveReplacing renames the file.
    if (!doc.SaveFile(file) || std::fflush(file) != 0 || ::fsync(fd) != 0) error = LastErrno();
    // Runs after a failure too, since it also releases fd; its own error counts only when nothing
    // failed before.
    if (std::fclose(file) != 0 && error == 0) error = LastErrno();
    return error;
}

// Into a temporary file beside the target, renamed over it once complete:
// a full disk or a crash leaves the older cache as it was.
void SaveReplacing(const TiXmlDocument& doc, const std::string& path) {
    // mkstemp overwrites the six X with the real name, which rename and unlink then use. The same
    // folder keeps the rename within one file system.
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) throw std::system_error(LastErrno(), std::generic_category(), "cannot create a file beside " + path);
    int error = WriteAndClose(doc, fd);
    if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = LastErrno();
    // Covers a failed write and a failed rename alike; the number is already saved, so unlink
    // cannot disturb it.
    if (error != 0) {
        ::unlink(temp.c_str());
        throw std::system_error(error, std::generic_category(), "cannot write " + path);
    }
}

// Database codes and errno values share this form, so the number alone does not tell which kind it
// was.
void ReportWriteFailure(int errorNumber) {
    ReportError(kWriteFunc, "error=" + std::to_string(errorNumber));
}

}  // namespace

void CUserBook::WriteUserBookCacheFile(const std::string& cachePath, const std::string& dbPath,
                                       const std::string& userId) const {
    try {
        const std::vector<CachedBook> books = ReadBooks(dbPath);
        TiXmlDocument doc;
        BuildDocument(doc, userId, books);
        SaveReplacing(doc, cachePath);
    } catch (const SqliteError& error) {
        ReportWriteFailure(error.Code());
    } catch (const std::system_error& error) {
        ReportWriteFailure(error.code().value());
    } catch (...) {
        // Catches what carries no number, such as running out of memory.
        ReportError(kWriteFunc, kWriteText);
    }
}
