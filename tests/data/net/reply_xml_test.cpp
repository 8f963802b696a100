// The checked way into the XML reader: what passes, what is refused and why,
// and that whatever passes never takes the reader deeper or wider than the
// limits, even where the reader's own reading of the text is odd.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

#include "data/common/Settings.h"
#include "data/net/ReplyXml.h"
#include "tests/common/HostileXml.h"

namespace {

using Kind = XmlShapeFault::Kind;

using lexmora_test::Attributes;
using lexmora_test::Nested;
using lexmora_test::Repeat;

// Depth and widest element of a parsed document, walked without recursion.
std::pair<std::size_t, std::size_t> DepthAndWidth(const TiXmlDocument& document) {
    std::size_t deepest = 0, widest = 0;
    std::vector<std::pair<const TiXmlNode*, std::size_t>> stack{{&document, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
            if (const TiXmlElement* element = child->ToElement()) {
                std::size_t attributes = 0;
                for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++attributes;
                widest = std::max(widest, attributes);
                deepest = std::max(deepest, depth + 1);
                stack.emplace_back(child, depth + 1);
            }
        }
    }
    return {deepest, widest};
}

constexpr XmlShapeLimits kDefault{};

// ---- What real replies look like passes ----

TEST(XmlShape, RepliesAsTheServiceAndTheCachesWriteThemPass) {
    const std::vector<std::string> texts = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><xml><user id=\"7\" nickname=\"\xE5\xB0\x8F\xE6\x98\x8E\"></user>"
        "<downcount>12</downcount></xml>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<xml>\n  <word code=\"A\" "
        "hard_count=\"3\"></word>\n</xml>\n",
        "<xml><book_content code=\"b\"><unit code=\"u\"><name> Unit 1 </name><word code=\"w\" "
        "phonetic=\"[&amp;#240;is]\" "
        "chinese=\"&#36825;&#x4E2A;\"/></unit></book_content></xml>",
        "\xEF\xBB\xBF<xml a='single &quot;quoted&quot;' b=\"a > b &lt; c\"/>",
        "<!DOCTYPE xml><!-- a comment with <tags> --><xml><![CDATA[ <not><markup> ]]></xml>",
        "<xml>a lone & stays</xml>",
        "<\xE8\xAF\x8D \xE5\x90\x8D=\"1\"></\xE8\xAF\x8D>",  // names in Chinese
        "<xml/>trailing text the reader never reads <a",
        "<r>" + Nested(30) + "</r>",
    };
    for (const std::string& text : texts) {
        const XmlShapeFault fault = CheckXmlShape(text, kDefault);
        EXPECT_FALSE(fault) << text << "\n" << fault.what;
        TiXmlDocument document;
        EXPECT_TRUE(ParseReplyXml(text, XmlLimits{1 << 20, kDefault}, document)) << text;
    }
}

// ---- What is refused, and why ----

struct RefusedCase {
    const char* name;
    std::string text;
    Kind kind;
    const char* says;
};

class XmlShapeRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(XmlShapeRefuses, WithTheReason) {
    const RefusedCase& c = GetParam();
    const XmlShapeFault fault = CheckXmlShape(c.text, kDefault);
    EXPECT_EQ(fault.kind, c.kind) << fault.what;
    EXPECT_NE(fault.what.find(c.says), std::string::npos) << fault.what;
    EXPECT_NE(fault.what.find(" at byte "), std::string::npos) << fault.what;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, XmlShapeRefuses,
    ::testing::Values(
        RefusedCase{"NestedDeeperThanTheLimit", Nested(33), Kind::OverLimit, "nested deeper than 32"},
        RefusedCase{"FortyThousandLevels", Nested(40000), Kind::OverLimit, "nested deeper than 32"},
        RefusedCase{"DeepWithoutEndTags", Repeat("<a>", 100), Kind::OverLimit, "nested deeper"},
        RefusedCase{"TooManyAttributes", "<a" + Attributes(65) + "/>", Kind::OverLimit, "more than 64 attributes"},
        // The reader compares each attribute with all before it: 33 s for these.
        RefusedCase{"HundredThousandAttributes", "<a" + Attributes(100000) + "/>", Kind::OverLimit,
                    "more than 64 attributes"},
        RefusedCase{"EndsInsideAUtf8Sequence", "<xml><book code=\"abc\" name=\"\xE8", Kind::Malformed,
                    "ends inside a UTF-8 sequence"},
        RefusedCase{"StrayContinuationByte", "<xml>\x80</xml>", Kind::Malformed, "no UTF-8"},
        RefusedCase{"OverlongSlash", "<xml>\xC0\xAF</xml>", Kind::Malformed, "no UTF-8"},
        RefusedCase{"Surrogate", "<xml>\xED\xA0\x80</xml>", Kind::Malformed, "no UTF-8"},
        RefusedCase{"LeadByteBeforeAQuote", "<a x=\"\xE8\"/>", Kind::Malformed, "no UTF-8"},
        RefusedCase{"ReferenceWithoutSemicolon", "<a>&#12</a>", Kind::Malformed, "malformed character reference"},
        // The reader would search the rest of the text for a ";" at each one.
        RefusedCase{"ReferencesWithoutTheirEnds", "<a>" + Repeat("&#1", 300000) + ";</a>", Kind::Malformed,
                    "malformed character reference"},
        RefusedCase{"ReferenceThatJumpsOverMarkup", "<a><a>&#</a></a>&#5;</a>", Kind::Malformed,
                    "malformed character reference"},
        RefusedCase{"UppercaseHexMark", "<a>&#X41;</a>", Kind::Malformed, "malformed character reference"},
        RefusedCase{"ReferenceToASurrogate", "<a>&#xD800;</a>", Kind::Malformed, "no Unicode character"},
        RefusedCase{"ReferenceAboveUnicode", "<a v=\"&#1114112;\"/>", Kind::Malformed, "no Unicode character"},
        RefusedCase{"UnquotedValue", "<a x=1/>", Kind::Malformed, "not quoted"},
        RefusedCase{"AttributesWithoutBlank", "<a x=\"1\"y=\"2\"/>", Kind::Malformed, "blank expected"},
        RefusedCase{"DeclarationValueWithAQuoteOfTheReader", "<?xml a=\"x version='\" ?><r/>", Kind::Malformed,
                    "unexpected character"},
        RefusedCase{"DeclarationWithoutItsEnd", "<?xml version=\"1.0\">", Kind::Malformed, "in the XML declaration"},
        // The reader skips the mark after "<" and then takes another name.
        RefusedCase{"NameStartingWithAMark",
                    "<\xEF\xBF\xBE"
                    "e></\xEF\xBF\xBE"
                    "e>",
                    Kind::Malformed, "starts with a mark"},
        RefusedCase{"MismatchedEndTag", "<a><b></a></b>", Kind::Malformed, "</a> ends <b>"},
        RefusedCase{"TextEndsInsideAnElement", "<xml><word code=\"A\">", Kind::Malformed, "ends inside <word>"},
        RefusedCase{"CommentWithoutItsEnd", "<xml><!-- open", Kind::Malformed, "inside a comment"},
        RefusedCase{"ValueWithoutItsEnd", "<xml a=\"open", Kind::Malformed, "inside an attribute value"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Whatever passes stays inside the limits in the reader itself ----

// Texts made to part the reader's reading of the text from a naive one:
// quotes the reader opens elsewhere, references it jumps over, blanks it
// skips, markup it keeps as one unknown node. With limits of three levels and
// two attributes, each either is refused or parses within them.
TEST(XmlShape, WhatPassesNeverTakesTheReaderPastTheLimits) {
    const XmlShapeLimits tight{3, 2};
    const std::string deep = Repeat("<a>", 6);
    const std::vector<std::string> texts = {
        "<a><a><a><?xml a=\"x version=\" ?></a></a></a>\"?>" + deep,
        "<a><a>&#</a></a></a>&#5;" + deep,
        "<a><a>&#x</a></a></a>&#xab;" + deep,
        "<a x=\"\xE8\"/>\" y=\"/>\">" + deep,
        "<a\xEF\xBB\xBFx=\"1\" y=\"2\" z=\"3\"/>",
        "<a x=1 y=2 z=3/>",
        "<a x='1'y='2'z='3'/>",
        "<!x <a><a><a><a> ><a/>",
        "<?pi " + deep + " ?><a/>",
        "<!-- " + deep + " --><a/>",
        "<r><![CDATA[" + deep + "]]></r>",
        "<?XML version=\"1.0\"?>" + deep,
        "</a></a></a>" + deep,
        "<a><a><a>&#1&#1&#1;</a></a></a>" + deep,
        "<a b=\"&quot;/>\" c=\"/>\"><a><a><a></a></a></a></a>",
        "<a>\xEF\xBB\xBF<a>\xEF\xBF\xBE<a>\xEF\xBF\xBF<a></a></a></a></a>",
        std::string("<a><a><a>\0<a><a><a>", 20),
        "<a><a><a><e/></a></a></a>",  // an empty element is a level too (found by the fuzzer)
    };
    for (const std::string& text : texts) {
        if (CheckXmlShape(text, tight)) continue;
        TiXmlDocument document;
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        const auto [depth, width] = DepthAndWidth(document);
        EXPECT_LE(depth, 3u) << text;
        EXPECT_LE(width, 2u) << text;
    }
}

// ---- The entry: size, the reader's own errors, an empty document ----

TEST(ReplyXml, RefusesATextLargerThanItsKindWithoutLookingAtIt) {
    ScopedSetting cap(Setting::MaxReplyBytes, "1000");
    TiXmlDocument document;
    const std::string text = "<xml>" + std::string(1000, 'x') + "</xml>";
    const ReplyXmlResult refused = ParseReplyXml(text, ReplyKind::Textbook, document);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.overLimit);
    EXPECT_NE(refused.why.find("1011 bytes, more than the 1000 allowed"), std::string::npos) << refused.why;
    EXPECT_EQ(document.FirstChild(), nullptr);
    EXPECT_TRUE(ParseReplyXml("<xml>small</xml>", ReplyKind::Textbook, document));
}

TEST(ReplyXml, KindsHaveTheirOwnSizes) {
    ScopedSetting cap(Setting::MaxReplyBytes, "5000000");
    EXPECT_EQ(LimitsOf(ReplyKind::Textbook).maxBytes, 5000000u);
    EXPECT_EQ(LimitsOf(ReplyKind::Login).maxBytes, 5000000u);
    EXPECT_EQ(LimitsOf(ReplyKind::HardCounts).maxBytes, 4u << 20);
    EXPECT_EQ(LimitsOf(ReplyKind::DownCount).maxBytes, 1u << 20);
    EXPECT_EQ(LimitsOf(ReplyKind::MemoList).maxBytes, 4u << 20);
    EXPECT_EQ(LimitsOf(ReplyKind::Deletion).maxBytes, 1u << 20);
    EXPECT_EQ(LimitsOf(ReplyKind::Upload).maxBytes, 16u << 20);
}

TEST(ReplyXml, ARefusalLeavesNothingOfAnEarlierDocument) {
    TiXmlDocument document;
    ASSERT_TRUE(ParseReplyXml("<xml><a/></xml>", ReplyKind::Login, document));
    const ReplyXmlResult twice = ParseReplyXml("<xml a=\"1\" a=\"2\"/>", ReplyKind::Login, document);
    EXPECT_FALSE(twice);
    EXPECT_FALSE(twice.overLimit);
    EXPECT_NE(twice.why.find("attribute a given twice"), std::string::npos) << twice.why;
    EXPECT_EQ(document.FirstChild(), nullptr);
    // What holds no element at all is the reader's to refuse.
    for (const char* empty : {"", "plain text"}) {
        const ReplyXmlResult none = ParseReplyXml(empty, ReplyKind::Login, document);
        EXPECT_FALSE(none) << empty;
        EXPECT_NE(none.why.find("not XML: "), std::string::npos) << none.why;
    }
}

// A reader of a large reply takes it element by element: each piece parses
// on its own as the same element the whole document holds.
TEST(CheckedXml, PiecesAreTheElementsOfTheWholeDocument) {
    const std::string text =
        "<?xml version=\"1.0\"?><xml><book code=\"b\" state=\"1\"><unit code=\"u1\"><word n=\"0\">w1</word></unit>"
        "<unit code=\"u2\"/></book><book_content code=\"b\"><unit code=\"u1\"><name> One </name></unit></book_content>"
        "</xml><second/>";
    const CheckedXml xml(text, XmlLimits{1 << 20, kDefault}, 3);
    ASSERT_TRUE(xml) << xml.Result().why;
    const std::vector<std::size_t> tops = xml.Children(XmlElementSpan::kNone);
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(xml.At(tops[1]).name, "second");
    const std::vector<std::size_t> books = xml.Children(tops[0], "book");
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(xml.Children(tops[0]).size(), 2u);
    const std::vector<std::size_t> units = xml.Children(books[0], "unit");
    ASSERT_EQ(units.size(), 2u);
    EXPECT_TRUE(xml.Children(units[0]).empty());  // below the depth asked for

    TiXmlDocument piece;
    std::string why;
    ASSERT_TRUE(xml.ParseStartTag(books[0], piece, why)) << why;
    EXPECT_STREQ(piece.RootElement()->Attribute("state"), "1");
    EXPECT_EQ(piece.RootElement()->FirstChild(), nullptr);
    ASSERT_TRUE(xml.ParseElement(units[0], piece, why)) << why;
    EXPECT_STREQ(piece.RootElement()->FirstChildElement("word")->GetText(), "w1");
    ASSERT_TRUE(xml.ParseElement(units[1], piece, why)) << why;
    EXPECT_STREQ(piece.RootElement()->Attribute("code"), "u2");
    ASSERT_TRUE(xml.ParseStartTag(units[1], piece, why)) << why;  // an empty-element tag is whole already
}

TEST(CheckedXml, ARefusedTextHasNoElements) {
    const CheckedXml xml("<xml><a>&#</a></xml>", XmlLimits{1 << 20, kDefault}, 3);
    EXPECT_FALSE(xml);
    EXPECT_NE(xml.Result().why.find("character reference"), std::string::npos);
    EXPECT_TRUE(xml.Children(XmlElementSpan::kNone).empty());
}

// ---- The UTF-8 check itself ----

TEST(FirstNonUtf8Byte, FindsTheFirstBadByte) {
    const struct {
        std::string text;
        std::size_t bad;
    } cases[] = {
        {"plain", std::string_view::npos},
        {"\xE4\xB8\xAD\xF0\x9F\x98\x80\xC2\xA9", std::string_view::npos},
        {"ab\xE4\xB8", 2},
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"\xE0\x80\x80", 0},      // overlong
        {"a\xFF", 1},
        {"\xE4\xB8\x41", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FirstNonUtf8Byte(c.text), c.bad) << c.text;
}

}  // namespace
