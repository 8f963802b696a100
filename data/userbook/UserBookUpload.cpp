/*
 * Posts the cache file and deletes it only after the reply holds the accepting text, so each
 * earlier failure returns false with the file still in place. No exception leaves the function:
 * whatever is thrown is reported and becomes false.
 */
#include "data/userbook/UserBookUpload.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/common/TextHelpers.h"
#include "data/net/HttpRequest.h"

namespace {

constexpr const char* kUploadFunc = "BOOL CUser::DownLoadWordFile";
constexpr const char* kUploadText = "DownLoadWordFile";
constexpr const char* kAccepted = "<result>ok</result>";

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error midway gives no body, so a cut-off file is not sent. An empty file is still a
    // valid, empty body.
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

bool UploadUserBookCache(CHttpRequest& http, const std::string& cachePath) {
    try {
        const std::optional<std::string> body = ReadWholeFile(cachePath);
        if (!body) return false;
        std::string reply;
        if (!http.Post(Settings::ServiceUrl() + kUpdateUserBookPath, JoinTrimmedLines(*body), reply)) return false;
        if (reply.find(kAccepted) == std::string::npos) return false;
        std::error_code error;
        std::filesystem::remove(cachePath, error);
        // The service has taken the state here, yet the result is false because the file is still
        // on disk. A file already gone sets no error and counts as deleted.
        if (error) {
            ReportError(kUploadFunc, "cannot delete the sent cache file: " + error.message());
            return false;
        }
        return true;
    } catch (...) {
        ReportCaught(kUploadFunc, kUploadText);
        return false;
    }
}
