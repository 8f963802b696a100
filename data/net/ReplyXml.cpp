#include "data/net/ReplyXml.h"

#include <tinyxml.h>

#include "data/app/Settings.h"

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
            return {4 * kMegabyte, kShape};
        case ReplyKind::DownCount:
            return {kMegabyte, kShape};
        case ReplyKind::Upload:
            return {16 * kMegabyte, kShape};
        case ReplyKind::Login:
        case ReplyKind::Textbook:
        case ReplyKind::CacheFile:
            break;
    }
    return {Settings::MaxReplyBytes(), kShape};
}

ReplyXmlResult ParseReplyXml(const std::string& text, ReplyKind kind, TiXmlDocument& document) {
    return ParseReplyXml(text, LimitsOf(kind), document);
}

ReplyXmlResult ParseReplyXml(const std::string& text, const XmlLimits& limits, TiXmlDocument& document) {
    document.Clear();
    document.ClearError();
    ReplyXmlResult result;
    if (text.size() > limits.maxBytes) {
        result.overLimit = true;
        result.why = "the text has " + std::to_string(text.size()) + " bytes, more than the " +
                     std::to_string(limits.maxBytes) + " allowed";
        return result;
    }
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
