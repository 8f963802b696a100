/*
 * Answers with the override folder while one is set, otherwise with the configured one; a mutex
 * guards the override.
 */
#include "shell/SkinFolder.h"

#include <mutex>
#include <utility>

#include "data/app/PathConfig.h"

namespace shell {
namespace {

std::mutex g_mutex;
std::string g_override;

}  // namespace

std::string SkinFolder() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty()) return g_override;
    }
    return CPathConfig::GetInstance().GetSkinDir();
}

ScopedSkinFolder::ScopedSkinFolder(std::string folder) {
    // "/tmp/skin" becomes "/tmp/skin/"; an empty folder stays empty, which SkinFolder() takes as
    // no override.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    std::lock_guard lock(g_mutex);
    previous_ = std::exchange(g_override, std::move(folder));
}

ScopedSkinFolder::~ScopedSkinFolder() {
    std::lock_guard lock(g_mutex);
    g_override = std::move(previous_);
}

}  // namespace shell
