#include "pages/WordMemo.h"

#include <tinyxml.h>

#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "data/net/ReplyXml.h"

namespace pages {

namespace {

std::string AttributeText(const TiXmlElement& element, const char* name) {
    // TinyXML returns null for an absent attribute, and a std::string must not be built from null.
    const char* value = element.Attribute(name);
    return value ? value : "";
}

tagWordMemo MemoOf(const TiXmlElement& word) {
    tagWordMemo memo;
    memo.userid = AttributeText(word, "userid");
    memo.nick = AttributeText(word, "nick");
    memo.phoneurl = AttributeText(word, "phoneurl");
    memo.bad = AttributeText(word, "bad");
    memo.good = AttributeText(word, "good");
    memo.method = AttributeText(word, "method");
    memo.id = AttributeText(word, "id");
    return memo;
}

}  // namespace

std::vector<tagWordMemo> ParseWordMemos(const std::string& reply) {
    std::vector<tagWordMemo> memos;
    if (reply.empty()) return memos;
    TiXmlDocument document;
    if (!ParseReplyXml(reply, ReplyKind::MemoList, document)) return memos;
    for (const TiXmlElement* words = document.FirstChildElement("words"); words;
         words = words->NextSiblingElement("words")) {
        for (const TiXmlElement* word = words->FirstChildElement("word"); word;
             word = word->NextSiblingElement("word")) {
            memos.push_back(MemoOf(*word));
        }
    }
    return memos;
}

std::string MemoListUrl(const std::string& code) {
    return BuildUrl(Settings::MakerSiteUrl(), kMemoListPath, {{"word", code}});
}

std::string MemoVoteUrl(const std::string& memoId, bool good) {
    // The flag picks the parameter's name, not its value: memo 12 voted bad gives id=12 and bad=1.
    return BuildUrl(Settings::MakerSiteUrl(), kMemoVotePath, {{"id", memoId}, {good ? "good" : "bad", "1"}});
}

// A nick alone is not enough; a memo with only a nick is left out.
bool IsShownMemo(const tagWordMemo& memo) {
    return !memo.userid.empty() || !memo.method.empty();
}

std::string MemoCaption(const std::string& code) {
    return "巧计单词:<font color='0066cc'>" + code + "</font>";
}

PageCalls MemoPanelCalls(const std::string& code, const std::vector<tagWordMemo>& memos, bool offline) {
    PageCalls calls{{"InitUnfamiliarWords", {offline ? "offline" : ""}}};
    const std::string media = Settings::MediaUrl();
    for (const tagWordMemo& memo : memos) {
        if (!IsShownMemo(memo)) continue;
        calls.push_back({"loadinfo",
                         {memo.nick, media + memo.phoneurl, memo.method, memo.good, memo.bad, memo.id + "_good",
                          memo.id + "_bad"}});
    }
    calls.push_back({"loadcaption", {MemoCaption(code)}});
    return calls;
}

}  // namespace pages
