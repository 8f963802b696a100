#include "pages/WordDeletion.h"

#include <tinyxml.h>

#include <cstdlib>

#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "data/net/ReplyXml.h"

namespace pages {

std::string DeletionUrl(const std::string& userId, const std::string& code) {
    return BuildUrl(Settings::ServiceUrl(), kDeleteWordPath, {{"user", userId}, {"code", code}});
}

bool AsksServiceToDelete(const PrivateInfo& user) {
    return !user.IsOffline() && !user.IsGuest();
}

std::optional<int> DeletionResult(const std::string& reply) {
    if (reply.empty()) return std::nullopt;
    TiXmlDocument document;
    if (!ParseReplyXml(reply, ReplyKind::Deletion, document)) return std::nullopt;
    const TiXmlElement* result = document.FirstChildElement("result");
    if (result == nullptr) return std::nullopt;
    const char* text = result->GetText();
    if (text == nullptr) return 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value < -2147483647L || value > 2147483647L) return 0;
    return static_cast<int>(value);
}

bool IsDeletionConfirmed(const std::optional<int>& result) {
    return result && (*result == 1 || *result == -1);
}

}  // namespace pages
