#pragma once
// CBook: one downloaded textbook in memory, and its file on the disk (".bok":
// header, unit records, then every word with its MP3 bytes inline). It also
// keeps the user's textbook catalogue, the BookInfo table of book.db.
// No lock: one thread at a time uses an object (the session says which).

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/common/Records.h"

class CDBAccess;

// The textbook's header. Texts are UTF-8 here; the file keeps them as CP936.
struct tagBookHeader {
    std::string name;
    std::string code;
    std::string typename_;       // textbook type text
    std::string pressname;       // publisher name
    std::int32_t unitcount = 0;  // as read; the writer stores the real number of units
    std::string grade;           // school grade text
    std::string ver;             // content version of the textbook
};

// One unit of the textbook. Which words belong to it lives in userbook.db;
// the file only carries how many there are.
struct tagBookUnit {
    std::string name;
    std::string code;
    std::int32_t wordcount = 0;
};

// Orders codes by their bytes as unsigned values, a prefix first: the order
// of the textbook file, also for codes with bytes of 0x80 and above.
struct BookCodeLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    }
};

// A unit's or a word's code as the textbook file keeps it (BookText.h: CP936, cut to its
// field): the reader keys its maps by this form.
std::string BookFileCode(std::string_view code);

using BookUnitMap = std::map<std::string, std::unique_ptr<tagBookUnit>, BookCodeLess>;
using BookWordMap = std::map<std::string, std::unique_ptr<tagWord>, BookCodeLess>;

class CBook {
public:
    // Results of read() and write().
    static constexpr int kOk = 0;
    static constexpr int kCannotOpen = -1;  // file cannot be opened or created; also a failed write
    static constexpr int kDamaged = -2;     // read: the file is damaged or could not be read to its end

    CBook();
    ~CBook();
    CBook(const CBook&) = delete;  // owns words, sounds and a database handle
    CBook& operator=(const CBook&) = delete;

    // Frees every word with its sound and every unit.
    void Clear();
    // Takes the source's version and header and copies of its units and words
    // (each word with its own sound buffer); what this object held goes first.
    void CopyFrom(const CBook& source);

    // Writes the textbook file. 0, or -1 when the file cannot be created or a
    // write fails; an older file of that name stays as it was until the new
    // one is complete.
    int write(const std::string& path);
    // Reads a textbook file, adding to what the maps hold (a code already
    // there keeps its entry). The file is read in one block; the words'
    // sounds are views into it, which keep it alive. 0; -1 when the file cannot be opened; -2 when it
    // is damaged: the complete records before the damage stay in the maps and
    // LastError() says what is wrong.
    int read(const std::string& path);
    // Why the latest read() or write() failed; empty after a success.
    const std::string& LastError() const { return m_lastError; }

    // The catalogue in book.db (the BookInfo table, created in a new file).
    // OpenDb raises SqliteError when the file cannot be opened.
    void OpenDb(const std::string& path);
    void CloseDb();
    // Append every catalogue row in table order, or add code -> name; a
    // failure is reported and keeps what was there.
    void GetAllBook(std::vector<tagDownloadBookInfo>& books);
    void GetAllBook(std::map<std::string, std::string>& codeToName);
    // Replaces the catalogue row of the book's textbook with its header's
    // values; a statement error is shown to the user, or with statementError
    // handed back to be shown by a caller that holds a lock. Returns true.
    bool SaveToBookDb(const CBook& book, std::string* statementError = nullptr);

    std::string m_version = "0.1";  // the file's version text
    tagBookHeader m_header;
    BookUnitMap m_units;
    BookWordMap m_words;

private:
    std::string m_lastError;
    std::unique_ptr<CDBAccess> m_db;  // book.db, closed until OpenDb
};
