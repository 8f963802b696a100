#include "platform/Page.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for the negative values that
    // bytes above 127 have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a file:// address, decoded; nullopt when it is malformed or
// names something other than a local path.
std::optional<std::string> FilePath(const std::string& url) {
    const std::string prefix = "file://";
    if (Lower(url.substr(0, prefix.size())) != prefix) return std::nullopt;
    std::string encoded = url.substr(prefix.size());
    // The query and fragment are cut before decoding, so an encoded %3F or %23 stays part of the
    // file name.
    encoded = encoded.substr(0, encoded.find_first_of("?#"));
    if (encoded.empty() || encoded.front() != '/') return std::nullopt;  // a host part
    std::string path;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            path += encoded[i];
            continue;
        }
        // Both digits must be present: "/a%4" has size 4 and i is 2, so it is rejected, while
        // "/a%41" decodes to "/aA".
        if (i + 2 >= encoded.size()) return std::nullopt;
        int high = HexValue(encoded[i + 1]);
        int low = HexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0' || decoded == '/') return std::nullopt;  // no hidden separators
        path += decoded;
        i += 2;
    }
    return path;
}

bool HasDotDotSegment(const std::string& path) {
    std::size_t start = 0;
    // Whole segments are compared, so "/a/../b" is caught and "/a/..b" is not. After the last
    // segment end is the size and start moves beyond it, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool InsideFolder(const std::string& path, std::string folder) {
    if (folder.empty() || folder.front() != '/') return false;
    // The closing slash keeps folder "/skin" from matching "/skin2/x"; the size test below
    // excludes the folder itself.
    if (folder.back() != '/') folder += '/';
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && !HasDotDotSegment(path);
}

}  // namespace

void Page::NotifyDocumentComplete(const std::string& url) const {
    // The handler is copied before the call, so it survives a SetEvents() made from inside it. The
    // other notifications do the same.
    if (auto handler = events_.documentComplete) handler(url);
}

void Page::NotifyNavigationFailed(const std::string& url, const std::string& error) const {
    if (auto handler = events_.navigationFailed) handler(url, error);
}

void Page::NotifyElementClick(const std::string& id) const {
    if (auto handler = events_.elementClick) handler(id);
}

void Page::NotifyExternalCall(const std::string& method, const std::vector<std::string>& args) const {
    if (auto handler = events_.externalCall) handler(method, args);
}

void Page::NotifyPostedScriptFailed(const std::string& name, const std::string& error) const {
    if (auto handler = events_.postedScriptFailed) handler(name, error);
}

bool Page::FilterInput(unsigned msg, unsigned key) const {
    auto handler = events_.inputFilter;
    // With no filter set the answer is false, and the page gets the input.
    return handler && handler(msg, key);
}

std::string OriginOf(const std::string& url) {
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return {};
    const std::string scheme = Lower(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") return {};
    const std::size_t hostStart = schemeEnd + 3;
    const std::size_t hostEnd = url.find_first_of("/?#\\", hostStart);
    std::string authority = url.substr(hostStart,
                                       hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    // "user@host" names host; the part before "@" is not where the page comes from.
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos) authority = authority.substr(at + 1);
    authority = Lower(authority);
    // The default port is not part of how a browser writes an origin.
    const std::string defaultPort = scheme == "http" ? ":80" : ":443";
    if (authority.size() > defaultPort.size() &&
        authority.compare(authority.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0) {
        authority.resize(authority.size() - defaultPort.size());
    }
    if (authority.empty() || authority.front() == ':') return {};
    return scheme + "://" + authority;
}

std::string FileUrl(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    // Reading bytes as unsigned keeps c >> 4 within 0 to 15. A space becomes %20, and a UTF-8
    // character is encoded byte by byte.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0xF];
        }
    }
    return url;
}

bool IsBridgedUrl(const std::string& url, const PageAccess& access) {
    if (auto path = FilePath(url)) return InsideFolder(*path, access.skinFolder);
    const std::string origin = OriginOf(url);
    // The configured origin passes through OriginOf as well, so its case or a default port makes
    // no difference. The empty check keeps two addresses without an origin from counting as equal.
    return !origin.empty() && origin == OriginOf(access.serviceOrigin + "/");
}

}  // namespace platform
