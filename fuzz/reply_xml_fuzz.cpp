// The XML check against the reader it guards. With tight limits (four levels,
// three attributes), whatever the check lets through must parse without an
// error of the reader's own (but for holding no element), stay within the
// limits in the parsed document, and come apart into pieces that each parse
// on their own. Any difference is a way past the check: it aborts.

#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/net/ReplyXml.h"

namespace {

constexpr XmlShapeLimits kTight{4, 3};

[[noreturn]] void Broken(const char* what, const std::string& text) {
    std::fprintf(stderr, "check and reader disagree: %s\n%s\n", what, text.c_str());
    std::abort();
}

// Depth and widest element, walked without recursion.
std::pair<std::size_t, std::size_t> DepthAndWidth(const TiXmlDocument& document) {
    std::size_t deepest = 0, widest = 0;
    std::vector<std::pair<const TiXmlNode*, std::size_t>> stack{{&document, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            const TiXmlElement* element = child->ToElement();
            if (!element) continue;
            std::size_t attributes = 0;
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++attributes;
            if (attributes > widest) widest = attributes;
            if (depth + 1 > deepest) deepest = depth + 1;
            stack.emplace_back(child, depth + 1);
        }
    }
    return {deepest, widest};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const XmlLimits limits{1 << 20, kTight};
    const CheckedXml checked(text, limits, kTight.maxDepth);
    if (!checked) return 0;

    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        if (document.RootElement() != nullptr || document.ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) {
            Broken(document.ErrorDesc(), text);
        }
        return 0;
    }
    const auto [depth, width] = DepthAndWidth(document);
    if (depth > kTight.maxDepth) Broken("deeper than the limit", text);
    if (width > kTight.maxAttributes) Broken("wider than the limit", text);

    // Every element the check found is one the reader finds, piece by piece.
    std::size_t elements = 0;
    std::vector<const TiXmlNode*> stack{&document};
    while (!stack.empty()) {
        const TiXmlNode* node = stack.back();
        stack.pop_back();
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (child->ToElement()) {
                ++elements;
                stack.push_back(child);
            }
        }
    }
    std::size_t pieces = 0;
    std::vector<std::size_t> open{XmlElementSpan::kNone};
    while (!open.empty()) {
        const std::size_t parent = open.back();
        open.pop_back();
        for (const std::size_t child : checked.Children(parent)) {
            ++pieces;
            TiXmlDocument piece;
            std::string why;
            if (!checked.ParseElement(child, piece, why) || !checked.ParseStartTag(child, piece, why)) {
                Broken(why.c_str(), text);
            }
            if (std::string(piece.RootElement()->Value()) != std::string(checked.At(child).name)) {
                Broken("a piece of another name", text);
            }
            open.push_back(child);
        }
    }
    if (pieces != elements) Broken("another number of elements", text);
    return 0;
}
