#include "ui/SkinFolder.h"

#include <filesystem>
#include <mutex>
#include <utility>

#include "data/app/PathConfig.h"

namespace ui {
namespace {

std::mutex g_mutex;
std::string g_override;

constexpr const char* kEssentialFiles[] = {"html/login.htm", "css/lexmora.css", "js/lexmora.js", "img/lexmora.png"};

}  // namespace

std::string SkinFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty()) return g_override;
    }
    return CPathConfig::GetInstance().GetSkinDir();
}

std::string MissingSkinFile(const std::string& folder) {
    const std::filesystem::path root(folder);
    for (const char* name : kEssentialFiles) {
        std::error_code ec;
        const std::filesystem::path file = root / name;
        if (!std::filesystem::is_regular_file(file, ec)) return file.string();
    }
    return {};
}

ScopedSkinFolder::ScopedSkinFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::lock_guard lock(g_mutex);
    previous_ = std::exchange(g_override, std::move(folder));
}

ScopedSkinFolder::~ScopedSkinFolder() {
    std::lock_guard lock(g_mutex);
    g_override = std::move(previous_);
}

}  // namespace ui
