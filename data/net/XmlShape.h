#pragma once
// One pass over an XML text, without recursion, that finds what would make
// the XML reader (TinyXML) crash, read past the text or take quadratic time,
// before the reader sees a byte of it:
//   - bytes that are no whole UTF-8 (the reader steps over a multi-byte
//     character by its first byte, so a sequence cut off at the end takes it
//     past the terminating NUL);
//   - elements nested deeper than a limit (the reader recurses per level,
//     parsing and freeing);
//   - an element with more attributes than a limit (the reader compares each
//     new attribute with every one before it);
//   - a character reference that is not "&#digits;" or "&#xhex;" naming a
//     Unicode scalar (the reader searches the rest of the text for its ";"
//     and jumps there, over any markup in between).
// The scan follows the reader's own reading of the text (where a tag, a
// comment or an attribute value ends), so the depth it counts is the depth
// the reader will reach. Where the two readings could part (unquoted values,
// odd declarations, attributes without a blank between them) the text is
// refused instead. Pure functions; any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct XmlShapeLimits {
    std::size_t maxDepth = 32;       // elements open at once
    std::size_t maxAttributes = 64;  // attributes of one element
};

struct XmlShapeFault {
    enum class Kind {
        None,       // fit for the reader
        OverLimit,  // nested too deep, or too many attributes on one element
        Malformed,  // no whole UTF-8, a bad character reference, or markup the reader could misread
    };
    Kind kind = Kind::None;
    std::string what;  // what is wrong and at which byte; empty for None

    explicit operator bool() const { return kind != Kind::None; }
};

// Where an element of a checked text lies, so that it can be read on its
// own: a reader then holds one element's nodes at a time, not the whole
// document's (several times the text's size).
struct XmlElementSpan {
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    std::string_view name;
    std::size_t depth = 0;       // 1 for an element at the top
    std::size_t parent = kNone;  // index of the enclosing element's span; kNone at the top
    std::size_t begin = 0;       // the "<" of its start tag
    std::size_t tagEnd = 0;      // just past its start tag
    std::size_t end = 0;         // just past its end tag (tagEnd for an empty-element tag)
    bool empty = false;          // written as an empty-element tag "<name .../>"
};

// Only the part before the first NUL byte is read: the part the reader sees.
// When spans is given, it gets the elements down to spanDepth in document
// order (of a text that passes; it is cleared otherwise). Attributes named
// twice on one element are refused too, as the reader refuses them.
XmlShapeFault CheckXmlShape(std::string_view text, const XmlShapeLimits& limits,
                            std::vector<XmlElementSpan>* spans = nullptr, std::size_t spanDepth = 0);

// The offset of the first byte that does not belong to a well-formed UTF-8
// sequence (overlong forms, surrogates and values above U+10FFFF included),
// or std::string_view::npos when the whole text is UTF-8.
std::size_t FirstNonUtf8Byte(std::string_view text);
