#include "service/WordBookEndpoints.h"

#include <tinyxml.h>

#include <utility>
#include <vector>

#include "data/net/ReplyXml.h"
#include "service/LocalService.h"
#include "service/UploadTurn.h"
#include "service/XmlText.h"

namespace service {

namespace {

constexpr const char* kXml = "text/xml; charset=utf-8";

ServiceReply Xml(int status, std::string body) {
    return {status, std::move(body), kXml};
}

ServiceReply Refusal(const std::string& why) {
    return Xml(400, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xml><error>" + XmlEscapedText(why) + "</error></xml>");
}

// The root element when the body is an XML document rooted at <xml>; else
// nothing, with why saying what the body is not.
const TiXmlElement* XmlRoot(TiXmlDocument& document, const std::string& body, std::string& why) {
    // why is set only when the parse fails. A document that parses but has another root leaves it
    // empty, and the callers then give the shorter refusal.
    if (const ReplyXmlResult parsed = ParseReplyXml(body, ReplyKind::Upload, document); !parsed) {
        why = parsed.why;
        return nullptr;
    }
    // The element belongs to document, so the caller must keep document alive while reading it.
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr || root->ValueStr() != "xml") return nullptr;
    return root;
}

// Looks only at direct children of the root and keeps their order and any duplicates.
std::vector<std::string> WordCodes(const TiXmlElement& root, bool inBookOnly) {
    std::vector<std::string> codes;
    for (const TiXmlElement* word = root.FirstChildElement("word"); word; word = word->NextSiblingElement("word")) {
        const char* code = word->Attribute("code");
        const char* flag = word->Attribute("nflag");
        if (code == nullptr || *code == '\0') continue;
        // With inBookOnly a word needs nflag "0"; a word with nflag "1" or with no nflag is
        // skipped.
        if (inBookOnly && (flag == nullptr || std::string(flag) != "0")) continue;
        codes.emplace_back(code);
    }
    return codes;
}

std::string CountsReply(const std::vector<std::string>& codes, const WordHardCounts& counts) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", "yes"));
    // InsertEndChild stores a copy and returns it, so root refers to the node inside the document.
    // For the same reason each word below is completed before it is inserted.
    TiXmlElement& root = *document.InsertEndChild(TiXmlElement("xml"))->ToElement();
    for (const std::string& code : codes) {
        const std::optional<int> count = counts.Find(code);
        if (!count) continue;  // a word nobody found hard is left out
        TiXmlElement word("word");
        word.SetAttribute("code", code);
        word.SetAttribute("hard_count", *count);
        // The empty text child makes the printer write <word ...></word> instead of the short form
        // <word ... />.
        word.InsertEndChild(TiXmlText(""));
        root.InsertEndChild(word);
    }
    TiXmlPrinter printer;
    printer.SetStreamPrinting();
    document.Accept(&printer);
    return printer.Str();
}

}  // namespace

void WordHardCounts::Seed(const std::string& code, int users) {
    std::lock_guard lock(mutex_);
    seeded_[code] = users;
}

void WordHardCounts::AddHardUser(const std::string& code, const std::string& userId) {
    std::lock_guard lock(mutex_);
    // The set ignores a user already in it, so repeated uploads do not raise the count.
    users_[code].insert(userId);
}

std::optional<int> WordHardCounts::Find(const std::string& code) const {
    std::lock_guard lock(mutex_);
    int count = 0;
    if (const auto seeded = seeded_.find(code); seeded != seeded_.end()) count += seeded->second;
    if (const auto users = users_.find(code); users != users_.end()) count += static_cast<int>(users->second.size());
    // A seed of 3 and two uploading users give 5; a seed of 0 and no users give nullopt, the same
    // as an unknown word.
    if (count <= 0) return std::nullopt;
    return count;
}

ServiceHandler UnfamiliarWordsUploadHandler(LocalService& service, std::shared_ptr<WordHardCounts> counts) {
    return [&service, counts = std::move(counts)](const ServiceRequest& request) {
        if (request.method != "POST") return Xml(200, "");
        const auto turn = UploadXmlTurn();
        TiXmlDocument document;
        std::string why;
        const TiXmlElement* root = XmlRoot(document, request.body, why);
        const TiXmlElement* user = root ? root->FirstChildElement("user") : nullptr;
        const char* userId = user ? user->Attribute("id") : nullptr;
        if (userId == nullptr)
            return Refusal(why.empty() ? "not an unfamiliar-word book" : "not an unfamiliar-word book: " + why);
        for (const std::string& code : WordCodes(*root, true)) counts->AddHardUser(code, userId);
        service.Uploads().Add(request.path, request.body);
        return Xml(200, kResultOk);
    };
}

ServiceHandler WordHardCountHandler(std::shared_ptr<WordHardCounts> counts) {
    return [counts = std::move(counts)](const ServiceRequest& request) {
        if (request.method != "POST") return Xml(200, "");
        const auto turn = UploadXmlTurn();
        TiXmlDocument document;
        std::string why;
        const TiXmlElement* root = XmlRoot(document, request.body, why);
        if (root == nullptr) return Refusal(why.empty() ? "not a word list" : "not a word list: " + why);
        return Xml(200, CountsReply(WordCodes(*root, false), *counts));
    };
}

std::shared_ptr<WordHardCounts> RegisterWordBookEndpoints(LocalService& service) {
    auto counts = std::make_shared<WordHardCounts>();
    // Each handler keeps its own shared_ptr to the counts, so they live on even if the caller
    // drops the returned one. The service is held by reference and must outlive the upload
    // handler.
    service.Route(kUnfamiliarWordsUploadPath, UnfamiliarWordsUploadHandler(service, counts));
    service.Route(kWordHardCountPath, WordHardCountHandler(counts));
    return counts;
}

}  // namespace service
