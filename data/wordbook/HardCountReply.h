#pragma once
// The difficulty-count request: which of the session's words other users of
// the service found hard, and how many of them.
//   request  <?xml ... ?><xml><word code="A"></word>...</xml>
//   reply    <xml><word code="A" hard_count="37"></word>...</xml>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hardcount {

// The path of the request under the service base address.
inline constexpr const char* kRequestPath = "/get_word_content/";
// Counts outside 1 to kMaxCount are no counts: they are stored as 1.
inline constexpr int kMaxCount = 100000;

struct WordCount {
    std::string code;
    int count = 1;
};

// The request body for these word codes, each code escaped for XML.
std::string RequestBody(const std::vector<std::string>& codes);

// The counts of a reply, in its order; nullopt when the reply is no XML
// document or the XML check refuses it (ReplyXml.h). A reply refused for
// being larger, deeper or wider than any real one says why in overLimit when
// given. A word element without a hard_count gives nothing (the stored count
// stays); a value that is not a number from 1 to kMaxCount gives 1.
std::optional<std::vector<WordCount>> ParseReply(const std::string& reply, std::string* overLimit = nullptr);

// True when every character is a decimal digit; true for an empty text.
bool IsNumber(const std::string& text);

}  // namespace hardcount
