#include "data/net/ReplyXml.h"

#include <tinyxml.h>

#include "data/common/Settings.h"

namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;

// Real replies nest four levels (<xml><book><unit><word>) and carry at most
// sixteen attributes on an element; the limits leave room for far more.
constexpr XmlShapeLimits kShape{32, 64};

std::string ReaderError(const TiXmlDocument& document) {
    return std::string("not XML: ") + document.ErrorDesc() + " (row " + std::to_string(document.ErrorRow()) +
           ", column " + std::to_string(document.ErrorCol()) + ")";
}

}  // namespace

XmlLimits LimitsOf(ReplyKind kind) {
    switch (kind) {
    case ReplyKind::HardCounts:
    case ReplyKind::MemoList: return {4 * kMegabyte, kShape};
    case ReplyKind::DownCount:
    case ReplyKind::Deletion: return {kMegabyte, kShape};
    case ReplyKind::Upload:
    case ReplyKind::DataFile: return {16 * kMegabyte, kShape};
    case ReplyKind::Login:
    case ReplyKind::Textbook:
    case ReplyKind::CacheFile: break;
    }
    return {Settings::MaxReplyBytes(), kShape};
}

ReplyXmlResult ParseReplyXml(const std::string& text, ReplyKind kind, TiXmlDocument& document) {
    return ParseReplyXml(text, LimitsOf(kind), document);
}

ReplyXmlResult ParseReplyXml(const std::string& text, const XmlLimits& limits, TiXmlDocument& document) {
    // A document used before is emptied first, so a refused text never leaves the previous reply
    // in it.
    document.Clear();
    document.ClearError();
    ReplyXmlResult result;
    if (text.size() > limits.maxBytes) {
        result.overLimit = true;
        result.why = "the text has " + std::to_string(text.size()) + " bytes, more than the " +
                     std::to_string(limits.maxBytes) + " allowed";
        return result;
    }
    // TinyXML descends into nested elements by recursion, so the depth is limited before it
    // parses; very deep nesting could otherwise use up the stack. A fault of another kind leaves
    // overLimit false.
    if (XmlShapeFault fault = CheckXmlShape(text, limits.shape)) {
        result.overLimit = fault.kind == XmlShapeFault::Kind::OverLimit;
        result.why = std::move(fault.what);
        return result;
    }
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        result.why = ReaderError(document);
        document.Clear();
        return result;
    }
    result.parsed = true;
    return result;
}

CheckedXml::CheckedXml(const std::string& text, ReplyKind kind, std::size_t spanDepth)
    : CheckedXml(text, LimitsOf(kind), spanDepth) {}

CheckedXml::CheckedXml(const std::string& text, const XmlLimits& limits, std::size_t spanDepth) : text_(text) {
    if (text.size() > limits.maxBytes) {
        result_.overLimit = true;
        result_.why = "the text has " + std::to_string(text.size()) + " bytes, more than the " +
                      std::to_string(limits.maxBytes) + " allowed";
        return;
    }
    if (XmlShapeFault fault = CheckXmlShape(text, limits.shape, &spans_, spanDepth)) {
        result_.overLimit = fault.kind == XmlShapeFault::Kind::OverLimit;
        result_.why = std::move(fault.what);
        return;
    }
    result_.parsed = true;
}

// Relies on the spans being in document order, with an element's descendants right behind it. With
// depths 0, 1, 2, 1, 0, the children of span 0 are 1 and 3, and the scan stops at 4. kNone as
// parent asks for the outermost elements, and an empty name matches every name.
std::vector<std::size_t> CheckedXml::Children(std::size_t parent, std::string_view name) const {
    std::vector<std::size_t> children;
    for (std::size_t i = parent == Span::kNone ? 0 : parent + 1; i < spans_.size(); ++i) {
        if (parent != Span::kNone && spans_[i].depth <= spans_[parent].depth) break;  // past the parent's end
        if (spans_[i].parent == parent && (name.empty() || spans_[i].name == name)) children.push_back(i);
    }
    return children;
}

// An index outside the spans throws std::out_of_range. The row and column in why count from the
// start of the piece, not of the whole text.
bool CheckedXml::ParseElement(std::size_t index, TiXmlDocument& document, std::string& why) const {
    const Span& span = spans_.at(index);
    return Parse(text_.substr(span.begin, span.end - span.begin), document, why);
}

// Gives an element's attributes without parsing its content. A start tag alone is not well formed,
// so <unit id="3"> is parsed as <unit id="3"></unit>; an empty element already closes itself.
bool CheckedXml::ParseStartTag(std::size_t index, TiXmlDocument& document, std::string& why) const {
    const Span& span = spans_.at(index);
    std::string tag = text_.substr(span.begin, span.tagEnd - span.begin);
    if (!span.empty) tag += "</" + std::string(span.name) + ">";
    return Parse(tag, document, why);
}

// A piece of a checked text is checked already: whole UTF-8 (it begins and
// ends at "<" and ">"), balanced and within the limits.
bool CheckedXml::Parse(const std::string& piece, TiXmlDocument& document, std::string& why) const {
    document.Clear();
    document.ClearError();
    document.Parse(piece.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (!document.Error()) return true;
    why = ReaderError(document);
    document.Clear();
    return false;
}
