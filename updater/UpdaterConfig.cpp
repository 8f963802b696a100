#include "updater/UpdaterConfig.h"

#include <cstdlib>

#include "data/app/UpdateListSignature.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"

namespace updater {

UpdaterConfig UpdaterConfig::ForThisProgram() {
    UpdaterConfig config;
    config.folders = UpdateFolders::ForThisProgram();
    config.updateServerUrl = Settings::UpdateServerUrl();
    config.publicKey = Settings::UpdatePublicKey();
    return config;
}

std::string UpdaterConfig::ListUrl(const std::string& version) const {
    return updateServerUrl + "/upgrade/update.py?product=" + std::string(kUpdateProduct) + "&ver=" + UrlEncode(version);
}

std::string UpdaterConfig::FileUrl(const std::string& relativePath) const {
    std::string url = updateServerUrl + "/kestrana/";
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relativePath.find('/', start);
        // Parts are encoded one by one so that the slashes between them stay. For the last part
        // slash is npos, and substr cuts the oversized length to what is left.
        url += UrlEncode(std::string_view(relativePath).substr(start, slash - start));
        if (slash == std::string::npos) break;
        url += '/';
        start = slash + 1;
    }
    return url;
}

}  // namespace updater
