#pragma once
// The one way from text that comes from outside (service replies, uploads to
// the local service, the program's cache files) into the XML reader. The text
// is checked before it is parsed: its size against the limit of its kind, then
// its shape (XmlShape.h: whole UTF-8, nesting depth, attributes per element,
// character references). A text refused is never parsed, and the result says
// what was wrong where. Pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "data/net/XmlShape.h"

class TiXmlDocument;

struct XmlLimits {
    std::size_t maxBytes;
    XmlShapeLimits shape;
};

// What a text is, and so how large it may be.
enum class ReplyKind {
    Login,       // sign-in: user, textbooks and unfamiliar words (the reply cap)
    Textbook,    // a textbook's content with the user's state (the reply cap)
    HardCounts,  // word difficulty counts (4 MB)
    DownCount,   // the guest account's download count (1 MB)
    MemoList,    // the maker site's memos of one word (4 MB)
    Deletion,    // the service's answer to a word's deletion (1 MB)
    CacheFile,   // a cache file of the program's own (the reply cap)
    Upload,      // a cache upload to the local service (16 MB)
    DataFile,    // a file of the local service's data set (16 MB)
};

// The limits of a kind; the reply cap is Settings::MaxReplyBytes() at the time of the call.
XmlLimits LimitsOf(ReplyKind kind);

struct ReplyXmlResult {
    bool parsed = false;
    // Refused for its size, its depth or an element's attributes: more than
    // any real reply holds. Otherwise a refused text is malformed.
    bool overLimit = false;
    std::string why;  // empty when parsed

    explicit operator bool() const { return parsed; }
};

// Parses text into document (emptied first) when it passes the checks and the
// reader finds no error; otherwise the document is left empty.
ReplyXmlResult ParseReplyXml(const std::string& text, ReplyKind kind, TiXmlDocument& document);
ReplyXmlResult ParseReplyXml(const std::string& text, const XmlLimits& limits, TiXmlDocument& document);

// A text that is checked once and then read element by element: a reader
// of a large reply holds one unit's or one word's nodes at a time instead
// of the whole document's, which take several times the text's size. The
// text must outlive the object.
class CheckedXml {
public:
    using Span = XmlElementSpan;

    // Checks the text and finds its elements down to spanDepth.
    CheckedXml(const std::string& text, ReplyKind kind, std::size_t spanDepth);
    CheckedXml(const std::string& text, const XmlLimits& limits, std::size_t spanDepth);

    // passed: the check found nothing wrong (the reader has not seen it yet).
    const ReplyXmlResult& Result() const { return result_; }
    explicit operator bool() const { return result_.parsed; }

    // The indexes of the spans of parent's children named name (every name
    // for an empty one), in order; Span::kNone as parent gives the elements
    // at the top.
    std::vector<std::size_t> Children(std::size_t parent, std::string_view name = {}) const;
    const Span& At(std::size_t index) const { return spans_.at(index); }

    // The element with all it holds, or its start tag alone (its attributes),
    // as the root of a document of its own. False, with why and an empty
    // document, when the reader finds an error in it.
    bool ParseElement(std::size_t index, TiXmlDocument& document, std::string& why) const;
    bool ParseStartTag(std::size_t index, TiXmlDocument& document, std::string& why) const;

private:
    bool Parse(const std::string& piece, TiXmlDocument& document, std::string& why) const;

    const std::string& text_;
    ReplyXmlResult result_;
    std::vector<Span> spans_;
};
