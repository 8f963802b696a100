/*
 * Turns a textbook reply into per-book states and checks a state against the textbook file.
 * Failures have two scopes: a bad code, time or plan drops one book and reading goes on, while a
 * piece the XML reader refuses throws PieceRefused up to ReadUserBookStates and discards
 * everything read so far. Each book passes through its code, its attributes and units, its plans
 * and then the stop question before it is stored.
 */
#include "data/userbook/UserBookStateReply.h"

#include <tinyxml.h>

#include <memory>
#include <optional>

#include "data/common/FileNames.h"
#include "data/common/PlanDays.h"
#include "data/common/TextConvert.h"
#include "data/common/TimeText.h"
#include "data/net/ReplyFields.h"
#include "data/net/ReplyXml.h"

namespace {

int Number(const TiXmlElement& element, const char* name) {
    return ReplyNumber(element.Attribute(name));
}

// Raises BadTimeText; an empty or missing value is -1.
std::time_t Time(const TiXmlElement& element, const char* name) {
    return ParseTime(ReplyAttr(element, name));
}

// Takes the book's code from the caller, as the unit is parsed as a piece of its own without its
// parent. A time that cannot be parsed raises BadTimeText and so refuses the whole book.
std::shared_ptr<CUserUnit> ReadUnit(const TiXmlElement& element, const std::string& bookCode) {
    auto unit = std::make_shared<CUserUnit>();
    unit->code = ReplyAttr(element, "code");
    unit->bookcode = bookCode;
    unit->nhasstudycount = Number(element, "nhasstudycount");
    unit->nState = Number(element, "nstate");
    unit->nScore = Number(element, "nscore");
    unit->test_date = Time(element, "test_date");
    unit->last_study_date = Time(element, "last_study_date");
    unit->startdate = ReplyAttr(element, "start_date");
    unit->enddate = ReplyAttr(element, "end_date");
    for (const TiXmlElement* w = element.FirstChildElement("word"); w; w = w->NextSiblingElement("word")) {
        tagUnitWord word;
        // GetText gives null for an element without text, and a std::string must not be built from
        // null.
        word.code = w->GetText() ? w->GetText() : "";
        word.nState = Number(*w, "nstate");
        unit->words.push_back(std::move(word));
    }
    return unit;
}

// A piece of the reply that the XML reader refuses: the whole reply is refused.
struct PieceRefused {
    std::string why;
};

// Turns a failed parse into an exception. why is taken by reference, so it shows the text the
// parse call filled in while the arguments were evaluated.
void Parse(bool parsed, const std::string& why) {
    if (!parsed) throw PieceRefused{why};
}

// The book's own attributes, then its units one by one.
tagUserBook ReadBook(const CheckedXml& xml, std::size_t index) {
    TiXmlDocument piece;
    std::string why;
    Parse(xml.ParseStartTag(index, piece, why), why);
    // Points into piece, which the unit loop parses over again. All the book's attributes have to
    // be read before that loop starts.
    const TiXmlElement& element = *piece.RootElement();
    tagUserBook book;
    book.code = ReplyAttr(element, "code");
    book.nState = Number(element, "state");
    book.iscurrent = Number(element, "iscurrent");
    book.last_study_date = Time(element, "last_study_date");
    book.startdate = ReplyAttr(element, "start_date");
    book.enddate = ReplyAttr(element, "end_date");
    for (const std::size_t u : xml.Children(index, "unit")) {
        Parse(xml.ParseElement(u, piece, why), why);
        std::shared_ptr<CUserUnit> unit = ReadUnit(*piece.RootElement(), book.code);
        // The key is copied out first, so it does not depend on the unit whose pointer is handed
        // over in the same call. When a unit code comes twice, emplace keeps the first unit.
        const std::string code = unit->code;
        book.units.emplace(code, std::move(unit));
    }
    return book;
}

// Why the book's or one of its units' plan cannot be taken; nullopt when
// every plan can.
std::optional<std::string> PlanProblemOf(const tagUserBook& book) {
    // The book's own plan is checked first, then the units in code order; only the first problem
    // found is told.
    if (auto problem = plandays::PlanDaysProblem(book.startdate, book.enddate)) return problem;
    for (const auto& [code, unit] : book.units) {
        if (auto problem = plandays::PlanDaysProblem(unit->startdate, unit->enddate)) {
            return "unit \"" + code + "\": " + *problem;
        }
    }
    return std::nullopt;
}

// Parses just the start tag, so a book with an unusable code is refused before any of its units is
// read.
std::string CodeOf(const CheckedXml& xml, std::size_t index) {
    TiXmlDocument piece;
    std::string why;
    Parse(xml.ParseStartTag(index, piece, why), why);
    return ReplyAttr(*piece.RootElement(), "code");
}

// False when reading should end.
bool ReadBooksOf(const CheckedXml& xml, std::size_t top, const std::function<bool()>& stop, UserBookStates& result) {
    for (const std::size_t b : xml.Children(top, "book")) {
        const std::string code = CodeOf(xml, b);
        if (!IsPlainFileName(code)) {
            result.refused.push_back("textbook state with code \"" + code + "\" that is no plain name");
            continue;
        }
        tagUserBook book;
        try {
            // Only BadTimeText is caught here; PieceRefused passes on, because it condemns the
            // whole reply.
            book = ReadBook(xml, b);
        } catch (const BadTimeText& error) {
            result.refused.push_back("textbook state \"" + code + "\": " + error.what());
            continue;
        }
        if (const std::optional<std::string> problem = PlanProblemOf(book)) {
            result.refused.push_back("textbook state \"" + code + "\": " + *problem);
            continue;
        }
        // Reached only by books that passed every check, so refused ones never ask stop. Books
        // stored earlier stay in the result.
        if (stop && stop()) {
            result.stopped = true;
            return false;
        }
        result.books.emplace(code, std::move(book));
    }
    return true;
}

}  // namespace

// The reply is read unit by unit, so that only one unit's nodes are held at
// a time: the same reply carries the whole textbook's content.
UserBookStates ReadUserBookStates(const std::string& reply, const std::function<bool()>& stop) {
    UserBookStates result;
    const CheckedXml xml(reply, ReplyKind::Textbook, 3);
    if (!xml) {
        // An empty reply is a request that failed, which its caller tells.
        if (!reply.empty()) result.refused.push_back("textbook state reply refused: " + xml.Result().why);
        return result;
    }
    try {
        for (const std::size_t top : xml.Children(CheckedXml::Span::kNone)) {
            // Stopping ends the outer loop too. The test for "error" comes after this call so that
            // books inside such an element are still taken.
            if (!ReadBooksOf(xml, top, stop, result)) break;
            if (xml.At(top).name == "error") break;
        }
    } catch (const PieceRefused& refused) {
        // Books already stored are thrown away with the earlier refusals, leaving this one reason:
        // a caller never gets part of a refused reply.
        result = {};
        result.refused.push_back("textbook state reply refused: " + refused.why);
    }
    return result;
}

// Compares counts, not codes: two units listing 10 and 12 words fit content with 2 units and 22
// words, whatever the codes are. With 21 words in the content the answer is 0.
int StateFitsBook(const UserUnitMap& units, const CBook& content) {
    if (content.m_words.empty()) return 1;
    if (units.size() != content.m_units.size()) return 0;
    std::size_t words = 0;
    for (const auto& [code, unit] : units) {
        // A unit without words fails at once, even if the other units' words would make up the
        // total.
        if (!unit || unit->words.empty()) return 0;
        words += unit->words.size();
    }
    return words == content.m_words.size() ? 1 : 0;
}
