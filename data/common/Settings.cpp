#include "data/common/Settings.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

constexpr std::size_t kKeyCount = static_cast<std::size_t>(Setting::UpdatePublicKey) + 1;

struct Entry {
    const char* environment;
    const char* defaultValue;
};

// Everything defaults to the bundled local service: the service, its file
// area and the two sites share one port; the update server has its own.
constexpr std::array<Entry, kKeyCount> kEntries{{
    {"LEXMORA_SERVICE_URL", "http://127.0.0.1:8765"},
    {"LEXMORA_FILE_URL", "http://127.0.0.1:8765/files"},
    {"LEXMORA_MAKER_URL", "http://127.0.0.1:8765"},
    {"LEXMORA_PRODUCT_URL", "http://127.0.0.1:8765"},
    {"LEXMORA_UPDATE_URL", "http://127.0.0.1:6395"},
    {"LEXMORA_MEDIA_URL", "http://127.0.0.1:8765/files/media"},
    {"LEXMORA_HTTP_CONNECT_TIMEOUT", "10"},
    {"LEXMORA_HTTP_TIMEOUT", "60"},
    {"LEXMORA_GUEST_PASSWORD", "wafer"},
    {"LEXMORA_SITE_JUMP_SECRET", "lexmorakey"},
    {"LEXMORA_MAX_REPLY_BYTES", "16777216"},
    {"LEXMORA_MICROBLOG_URL", "http://127.0.0.1:8765/microblog/quorvel"},
    {"LEXMORA_MICROBLOG2_URL", "http://127.0.0.1:8765/microblog2/quorvel"},
    {"LEXMORA_SLOGAN", "快乐背单词，天天有进步"},
    {"LEXMORA_CONTACT_TEXT", "有问题？请点右侧的“意见反馈”告诉我们"},
    // The maker's release key; its private half is not part of the sources.
    {"LEXMORA_UPDATE_PUBLIC_KEY", "MvEBpNVLww35V15AN/9LChmFuvJH7bSFM2LEjhSfsHQ="},
}};

std::size_t Index(Setting key) {
    return static_cast<std::size_t>(key);
}

bool IsAddress(Setting key) {
    return Index(key) <= Index(Setting::MediaUrl);
}

std::string WithoutTrailingSlashes(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

// Read once, at first use: the environment does not change under a running program.
const std::array<std::optional<std::string>, kKeyCount>& Environment() {
    static const auto values = [] {
        std::array<std::optional<std::string>, kKeyCount> read;
        for (std::size_t i = 0; i < kKeyCount; ++i) {
            if (const char* value = std::getenv(kEntries[i].environment)) read[i] = value;
        }
        return read;
    }();
    return values;
}

struct Overrides {
    std::mutex mutex;
    std::array<std::optional<std::string>, kKeyCount> values;
};

Overrides& CodeOverrides() {
    static Overrides overrides;
    return overrides;
}

// Seconds as text ("10", "0.5") to milliseconds; nullopt unless positive.
std::optional<std::chrono::milliseconds> ParseSeconds(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, seconds);
    if (ec != std::errc() || ptr != end || !std::isfinite(seconds)) return std::nullopt;
    const double ms = std::round(seconds * 1000.0);
    if (ms < 1 || ms > 24.0 * 3600 * 1000) return std::nullopt;
    return std::chrono::milliseconds(static_cast<long long>(ms));
}

std::chrono::milliseconds Timeout(Setting key) {
    if (auto parsed = ParseSeconds(Settings::Get(key))) return *parsed;
    return *ParseSeconds(kEntries[Index(key)].defaultValue);
}

}  // namespace

std::string Settings::Get(Setting key) {
    std::string value;
    if (auto current = CurrentOverride(key)) {
        value = std::move(*current);
    } else if (const auto& environment = Environment()[Index(key)]) {
        value = *environment;
    } else {
        value = kEntries[Index(key)].defaultValue;
    }
    return IsAddress(key) ? WithoutTrailingSlashes(std::move(value)) : value;
}

std::string Settings::UpdatePublicKey() {
    std::string key = Get(Setting::UpdatePublicKey);
    return key.empty() ? kEntries[Index(Setting::UpdatePublicKey)].defaultValue : key;
}

std::chrono::milliseconds Settings::HttpConnectTimeout() {
    return Timeout(Setting::HttpConnectTimeout);
}

std::chrono::milliseconds Settings::HttpTimeout() {
    return Timeout(Setting::HttpTimeout);
}

std::size_t Settings::MaxReplyBytes() {
    const auto parse = [](const std::string& text) -> std::optional<std::size_t> {
        std::size_t bytes = 0;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, bytes);
        if (ec != std::errc() || ptr != end || bytes == 0) return std::nullopt;
        return bytes;
    };
    if (auto bytes = parse(Get(Setting::MaxReplyBytes))) return *bytes;
    return *parse(kEntries[Index(Setting::MaxReplyBytes)].defaultValue);
}

void Settings::Override(Setting key, std::string value) {
    auto& overrides = CodeOverrides();
    std::lock_guard lock(overrides.mutex);
    overrides.values[Index(key)] = std::move(value);
}

void Settings::ClearOverride(Setting key) {
    auto& overrides = CodeOverrides();
    std::lock_guard lock(overrides.mutex);
    overrides.values[Index(key)].reset();
}

std::optional<std::string> Settings::CurrentOverride(Setting key) {
    auto& overrides = CodeOverrides();
    std::lock_guard lock(overrides.mutex);
    return overrides.values[Index(key)];
}

const char* Settings::EnvironmentName(Setting key) {
    return kEntries[Index(key)].environment;
}

ScopedSetting::ScopedSetting(Setting key, std::string value) : key_(key), previous_(Settings::CurrentOverride(key)) {
    Settings::Override(key, std::move(value));
}

ScopedSetting::~ScopedSetting() {
    if (previous_) {
        Settings::Override(key_, std::move(*previous_));
    } else {
        Settings::ClearOverride(key_);
    }
}
