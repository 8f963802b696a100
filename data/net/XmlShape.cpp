#include "data/net/XmlShape.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The whitespace the reader skips between the parts of a tag: the ASCII
// blanks, and the three-byte marks U+FEFF, U+FFFE and U+FFFF, which it takes
// for byte-order marks wherever it skips blanks.
std::size_t BlankLength(std::string_view text, std::size_t at) {
    if (at >= text.size()) return 0;
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') return 1;
    if (c == 0xEF && at + 2 < text.size()) {
        const auto b1 = static_cast<unsigned char>(text[at + 1]);
        const auto b2 = static_cast<unsigned char>(text[at + 2]);
        if ((b1 == 0xBB && b2 == 0xBF) || (b1 == 0xBF && (b2 == 0xBE || b2 == 0xBF))) return 3;
    }
    return 0;
}

bool IsAsciiLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(unsigned char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The reader's name characters: every byte from 0x7F up counts as a letter.
bool IsNameStart(unsigned char c) {
    return c >= 0x7F || IsAsciiLetter(c) || c == '_';
}
bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || IsDigit(c) || c == '-' || c == '.' || c == ':';
}

// Values of the XML declaration are version numbers, encoding names and
// yes/no: nothing that could start a quote or a tag of the reader's own.
bool IsDeclarationValueChar(unsigned char c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == '.' || c == '_' || c == '-';
}

struct Refusal {
    std::string what;
    std::size_t at;
    bool overLimit = false;
};

class ShapeScanner {
public:
    ShapeScanner(std::string_view text, const XmlShapeLimits& limits, std::vector<XmlElementSpan>* spans,
                 std::size_t spanDepth)
        : text_(text), limits_(limits), spans_(spans), spanDepth_(spans ? spanDepth : 0) {}

    void Run() {
        for (;;) {
            if (open_.empty()) {
                SkipBlanks();
                // The reader stops at the first text outside every element.
                if (AtEnd() || Peek() != '<') return;
                Markup();
            } else if (AtEnd()) {
                Fail("the text ends inside <" + std::string(open_.back()) + ">", text_.size());
            } else if (Peek() != '<') {
                Text();
            } else if (StartsWith("</")) {
                EndTag();
            } else {
                Markup();
            }
        }
    }

private:
    [[noreturn]] void Fail(std::string what, std::size_t at) const { throw Refusal{std::move(what), at}; }
    [[noreturn]] void OverLimit(std::string what, std::size_t at) const { throw Refusal{std::move(what), at, true}; }

    bool AtEnd() const { return pos_ >= text_.size(); }
    unsigned char Peek(std::size_t ahead = 0) const {
        return pos_ + ahead < text_.size() ? static_cast<unsigned char>(text_[pos_ + ahead]) : 0;
    }
    bool StartsWith(std::string_view prefix) const { return text_.substr(pos_).starts_with(prefix); }
    bool StartsWithNoCase(std::string_view prefix) const {
        if (text_.size() - pos_ < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            unsigned char c = Peek(i);
            if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
            if (c != static_cast<unsigned char>(prefix[i])) return false;
        }
        return true;
    }

    // True when at least one blank was skipped.
    bool SkipBlanks() {
        const std::size_t start = pos_;
        while (const std::size_t n = BlankLength(text_, pos_)) pos_ += n;
        return pos_ != start;
    }

    void Expect(char c, const char* where) {
        if (Peek() != static_cast<unsigned char>(c)) Fail(std::string("'") + c + "' expected " + where, pos_);
        ++pos_;
    }

    std::string_view Name(const char* what) {
        const std::size_t start = pos_;
        if (!IsNameStart(Peek())) Fail(std::string(what) + " expected", pos_);
        while (!AtEnd() && IsNameChar(Peek())) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Skips from the current byte (plus the opening's length) to past the
    // closing text, as the reader does for comments, CDATA and unknown markup.
    void SkipPast(std::size_t openingLength, std::string_view closing, const char* what) {
        const std::size_t start = pos_;
        const std::size_t end = text_.find(closing, pos_ + openingLength);
        if (end == std::string_view::npos) Fail(std::string("the text ends inside ") + what, start);
        pos_ = end + closing.size();
    }

    // Everything that starts with "<" and is no end tag, in the reader's order.
    void Markup() {
        if (StartsWithNoCase("<?xml")) {
            Declaration();
        } else if (StartsWith("<!--")) {
            SkipPast(4, "-->", "a comment");
        } else if (StartsWith("<![CDATA[")) {
            SkipPast(9, "]]>", "a CDATA section");
        } else if (IsNameStart(Peek(1))) {
            StartTag();
        } else {
            // "<!DOCTYPE ...>", "<?pi ...>", "< x": the reader keeps these as
            // unknown nodes that end at the first ">".
            SkipPast(1, ">", "markup");
        }
    }

    // <?xml (blanks name = "value")* blanks? ?>
    void Declaration() {
        const std::size_t start = pos_;
        pos_ += 5;
        for (;;) {
            const bool spaced = SkipBlanks();
            if (StartsWith("?>")) {
                pos_ += 2;
                return;
            }
            if (AtEnd()) Fail("the text ends inside the XML declaration", start);
            if (!spaced) Fail("blank expected in the XML declaration", pos_);
            Name("an attribute name of the XML declaration");
            SkipBlanks();
            Expect('=', "in the XML declaration");
            SkipBlanks();
            const unsigned char quote = Peek();
            if (quote != '"' && quote != '\'') Fail("a quoted value expected in the XML declaration", pos_);
            ++pos_;
            while (!AtEnd() && IsDeclarationValueChar(Peek())) ++pos_;
            if (Peek() != quote) Fail("a value of the XML declaration holds an unexpected character", pos_);
            ++pos_;
        }
    }

    // <name (blanks name = "value")* blanks? (/> | >)
    void StartTag() {
        const std::size_t start = pos_;
        ++pos_;
        // The reader skips such a mark after "<" and takes the name after it,
        // which the end tag then does not match.
        if (BlankLength(text_, pos_) > 0)
            Fail("an element name that starts with a mark U+FEFF, U+FFFE or U+FFFF", pos_);
        const std::string_view name = Name("an element name");
        // An empty element is one more level for the reader as well.
        if (open_.size() >= limits_.maxDepth) {
            OverLimit("elements nested deeper than " + std::to_string(limits_.maxDepth), start);
        }
        attributes_.clear();
        for (;;) {
            const bool spaced = SkipBlanks();
            if (StartsWith("/>")) {
                pos_ += 2;
                Record(name, start, true);
                return;
            }
            if (Peek() == '>') {
                ++pos_;
                openSpans_.push_back(Record(name, start, false));
                open_.push_back(name);
                return;
            }
            if (AtEnd()) Fail("the text ends inside the tag <" + std::string(name) + ">", start);
            if (!spaced) Fail("blank expected in the tag <" + std::string(name) + ">", pos_);
            if (attributes_.size() >= limits_.maxAttributes) {
                OverLimit("<" + std::string(name) + "> has more than " + std::to_string(limits_.maxAttributes) +
                              " attributes",
                          start);
            }
            Attribute(name);
        }
    }

    // The span of an element just started, when it lies within the depth
    // asked for; its index, or kNone.
    std::size_t Record(std::string_view name, std::size_t start, bool empty) {
        const std::size_t depth = open_.size() + 1;
        if (depth > spanDepth_) return XmlElementSpan::kNone;
        XmlElementSpan span;
        span.name = name;
        span.depth = depth;
        span.parent = openSpans_.empty() ? XmlElementSpan::kNone : openSpans_.back();
        span.begin = start;
        span.tagEnd = pos_;
        span.end = pos_;
        span.empty = empty;
        spans_->push_back(span);
        return spans_->size() - 1;
    }

    void Attribute(std::string_view element) {
        const std::size_t start = pos_;
        const std::string_view name = Name("an attribute name");
        for (const std::string_view earlier : attributes_) {
            if (earlier == name) Fail("attribute " + std::string(name) + " given twice", start);
        }
        attributes_.push_back(name);
        SkipBlanks();
        Expect('=', "after an attribute name");
        SkipBlanks();
        const unsigned char quote = Peek();
        if (quote != '"' && quote != '\'') {
            Fail("an attribute value of <" + std::string(element) + "> is not quoted", pos_);
        }
        const std::size_t valueStart = pos_++;
        for (;;) {
            const std::size_t next = text_.find_first_of(quote == '"' ? "\"&" : "'&", pos_);
            if (next == std::string_view::npos) Fail("the text ends inside an attribute value", valueStart);
            pos_ = next;
            if (Peek() == quote) {
                ++pos_;
                return;
            }
            Reference();
        }
    }

    void Text() {
        for (;;) {
            const std::size_t next = text_.find_first_of("<&", pos_);
            if (next == std::string_view::npos) {
                Fail("the text ends inside <" + std::string(open_.back()) + ">", text_.size());
            }
            pos_ = next;
            if (Peek() == '<') return;
            Reference();
        }
    }

    // At "&". Entity names are the reader's business ("&amp;", or a lone "&"
    // kept as it is); only character references are checked.
    void Reference() {
        const std::size_t start = pos_;
        if (Peek(1) != '#') {
            ++pos_;
            return;
        }
        pos_ += 2;
        const bool hex = Peek() == 'x';
        if (hex) ++pos_;
        const std::size_t maxDigits = hex ? 8 : 10;
        std::uint64_t value = 0;
        std::size_t digits = 0;
        while (digits <= maxDigits && (hex ? IsHexDigit(Peek()) : IsDigit(Peek()))) {
            const unsigned char c = Peek();
            const unsigned d = IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
            value = value * (hex ? 16 : 10) + d;
            ++digits;
            ++pos_;
        }
        if (digits == 0 || digits > maxDigits || Peek() != ';') Fail("malformed character reference", start);
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            Fail("character reference to no Unicode character", start);
        }
        ++pos_;
    }

    // </name blanks? >
    void EndTag() {
        const std::size_t start = pos_;
        pos_ += 2;
        const std::string_view name = Name("an element name after \"</\"");
        SkipBlanks();
        Expect('>', "at the end of an end tag");
        if (name != open_.back()) {
            Fail("</" + std::string(name) + "> ends <" + std::string(open_.back()) + ">", start);
        }
        open_.pop_back();
        if (openSpans_.back() != XmlElementSpan::kNone) (*spans_)[openSpans_.back()].end = pos_;
        openSpans_.pop_back();
    }

    std::string_view text_;
    XmlShapeLimits limits_;
    std::size_t pos_ = 0;
    std::vector<std::string_view> open_;        // names of the open elements, at most maxDepth
    std::vector<std::size_t> openSpans_;        // their spans' indexes, kNone below the span depth
    std::vector<std::string_view> attributes_;  // of the start tag being read, at most maxAttributes
    std::vector<XmlElementSpan>* spans_;
    std::size_t spanDepth_;
};

// Length of the sequence a lead byte starts, 0 for a byte that starts none.
int SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The allowed range of the second byte, which rules out overlong forms,
// surrogates and values above U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second) {
    unsigned char low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    return second >= low && second <= high;
}

// "at byte 69 (line 3)": the byte for a program, the line for a person.
std::string Where(std::string_view text, std::size_t at) {
    const std::size_t lines = 1 + static_cast<std::size_t>(
                                      std::count(text.begin(), text.begin() + std::min(at, text.size()), '\n'));
    return " at byte " + std::to_string(at) + " (line " + std::to_string(lines) + ")";
}

}  // namespace

std::size_t FirstNonUtf8Byte(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        const int length = SequenceLength(lead);
        if (length == 0 || text.size() - i < static_cast<std::size_t>(length)) return i;
        if (!SecondByteFits(lead, static_cast<unsigned char>(text[i + 1]))) return i;
        for (int k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF) return i;
        }
        i += static_cast<std::size_t>(length);
    }
    return std::string_view::npos;
}

XmlShapeFault CheckXmlShape(std::string_view text, const XmlShapeLimits& limits, std::vector<XmlElementSpan>* spans,
                            std::size_t spanDepth) {
    using Kind = XmlShapeFault::Kind;
    if (spans) spans->clear();
    if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
        text = text.substr(0, static_cast<const char*>(nul) - text.data());
    }
    if (const std::size_t bad = FirstNonUtf8Byte(text); bad != std::string_view::npos) {
        const int length = SequenceLength(static_cast<unsigned char>(text[bad]));
        const bool cut = length > 1 && bad + static_cast<std::size_t>(length) > text.size();
        return {Kind::Malformed,
                std::string(cut ? "the text ends inside a UTF-8 sequence" : "no UTF-8") + Where(text, bad)};
    }
    try {
        ShapeScanner(text, limits, spans, spanDepth).Run();
    } catch (const Refusal& refusal) {
        if (spans) spans->clear();
        return {refusal.overLimit ? Kind::OverLimit : Kind::Malformed, refusal.what + Where(text, refusal.at)};
    }
    return {};
}
