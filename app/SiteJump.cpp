#include "app/SiteJump.h"

#include <gloox/sha.h>

#include <fstream>

#include "app/UrlOpener.h"
#include "data/app/PathConfig.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "platform/Codepage.h"

namespace app {

std::string SiteJumpToken(const std::string& secret, const std::string& timestamp, const std::string& user) {
    gloox::SHA sha;
    // The site digests the bytes of code page 936, not our UTF-8.
    sha.feed(platform::Utf8ToCp936(secret + ":" + timestamp + user));
    return sha.hex();
}

std::string SiteJumpAddress(const std::string& makerSite, const std::string& timestamp, const std::string& user,
                            const std::string& token, const std::string& path) {
    return BuildUrl(makerSite, "/jump/",
                    {{"timestamp", timestamp}, {"username", user}, {"token", token}, {"url", path}});
}

std::optional<std::string> ReadFirstLine(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string line;
    std::getline(file, line);
    if (file.bad()) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

SiteJumpResult OpenSiteWithToken(const std::string& path, const std::string& user) {
    const std::string file = CPathConfig::GetInstance().GetDataDir() + "TimeStamp.txt";
    // A failed request keeps the file of an earlier jump, whose timestamp serves then.
    (void)DownloadToFile(Settings::MakerSiteUrl() + "/timestamp", file);
    const std::optional<std::string> timestamp = ReadFirstLine(file);
    if (!timestamp) return SiteJumpResult::NoTimestamp;
    const std::string token = SiteJumpToken(Settings::SiteJumpSecret(), *timestamp, user);
    const std::string address = SiteJumpAddress(Settings::MakerSiteUrl(), *timestamp, user, token, path);
    return OpenUrl(address) ? SiteJumpResult::Opened : SiteJumpResult::BrowserFailed;
}

}  // namespace app
