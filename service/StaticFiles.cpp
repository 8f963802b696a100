#include "service/StaticFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace service {

namespace {

ServiceReply NotFound() {
    return {404, "<error>not found</error>", "text/xml; charset=utf-8"};
}

std::string ContentTypeOf(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    // The comparison is case-sensitive, so ".MP3" goes out as plain bytes.
    if (extension == ".mp3") return "audio/mpeg";
    if (extension == ".xml") return "text/xml; charset=utf-8";
    if (extension == ".txt") return "text/plain; charset=utf-8";
    if (extension == ".png") return "image/png";
    return "application/octet-stream";
}

bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& candidate) {
    const auto [folderEnd, candidateEnd] = std::mismatch(folder.begin(), folder.end(), candidate.begin(),
                                                         candidate.end());
    return folderEnd == folder.end();
}

// The file's real path when it is a regular file inside root; nothing otherwise.
std::optional<std::filesystem::path> Resolve(const std::filesystem::path& root, const std::string& relative) {
    // Drops a leading slash; joining an absolute path to the root would otherwise replace the
    // root.
    const std::filesystem::path request = std::filesystem::path(relative).relative_path();
    if (request.empty() || relative.find('\0') != std::string::npos) return std::nullopt;
    for (const auto& part : request) {
        if (part == "..") return std::nullopt;
    }
    std::error_code error;
    // The root is resolved too, since a root reached through a link would never match the resolved
    // file.
    const auto realRoot = std::filesystem::canonical(root, error);
    if (error) return std::nullopt;
    // canonical also fails for a missing file, and the error_code form reports that without
    // throwing.
    const auto realFile = std::filesystem::canonical(realRoot / request, error);
    if (error || !IsInside(realRoot, realFile) || !std::filesystem::is_regular_file(realFile, error)) {
        return std::nullopt;
    }
    return realFile;
}

}  // namespace

StaticFiles::StaticFiles(std::filesystem::path root) : root_(std::move(root)) {}

ServiceReply StaticFiles::Serve(const std::string& relative) const {
    if (root_.empty()) return NotFound();
    const auto file = Resolve(root_, relative);
    if (!file) return NotFound();
    std::ifstream in(*file, std::ios::binary);
    if (!in) return NotFound();
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return {200, std::move(bytes), ContentTypeOf(*file)};
}

}  // namespace service
