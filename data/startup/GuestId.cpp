/*
 * Obtains an id for the installation and keeps it in a key file. InitGuestId drives the work: it
 * tries the stored file first, and only when that yields no id does it build a time mark, send it
 * to the service, extract the id from the reply and store it. IsGuestIdToken judges both the
 * file's content and the reply, so the same rule holds whichever way an id comes in.
 */
#include "data/startup/GuestId.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "data/app/AppDataFolder.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kFunc = "void CLogin_Dlg::InitGuestId()";
constexpr const char* kSection = "User";

struct KeyFileDeleter {
    void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileDeleter>;

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

// Takes ownership of the error and frees it on return, so the caller must not use the pointer
// again. A null error gives the fallback text.
std::string ErrorText(GError* error) {
    std::unique_ptr<GError, ErrorDeleter> owned(error);
    return owned ? owned->message : "unknown error";
}

void EraseAll(std::string& text, std::string_view what) {
    // An empty pattern matches at the start without removing anything, so the loop would never
    // end.
    if (what.empty()) return;
    for (std::size_t at = 0;;) {
        // Tags in any letter case: a service may well write "UTF-8".
        auto found = std::search(
            text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), what.begin(), what.end(), [](char a, char b) {
                // The casts matter: std::tolower is undefined for a negative char, which bytes
                // above 127 can be.
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            });
        if (found == text.end()) return;
        // Kept as an index because erase invalidates the iterators. The search goes on from the
        // cut, so a tag formed across it stays: "<i<id>d>" becomes "<id>", which IsGuestIdToken
        // then rejects.
        at = static_cast<std::size_t>(found - text.begin());
        text.erase(at, what.size());
    }
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // For "  ab " first is 2 and the last kept position is 3, so the length is 3 - 2 + 1 = 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::string MakeGuestMark(std::time_t now, int milliseconds) {
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0. Month 3, day 5, 7:08:09 and 45 ms put "3578945"
    // after the year; without padding the parts cannot be split again reliably.
    return std::to_string(local.tm_year + 1900) + std::to_string(local.tm_mon + 1) + std::to_string(local.tm_mday) +
           std::to_string(local.tm_hour) + std::to_string(local.tm_min) + std::to_string(local.tm_sec) +
           std::to_string(milliseconds);
}

bool IsGuestIdToken(std::string_view text) {
    if (text.empty() || text.size() > kMaxGuestIdLength) return false;
    for (const char c : text) {
        // Spelled-out ranges keep the rule independent of the locale, unlike std::isalnum.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_';
        if (!plain) return false;
    }
    return true;
}

std::optional<std::string> GuestIdFromReply(const std::string& reply) {
    std::string id = reply;
    // "<result><id>ab-12</id></result>" is reduced to "ab-12". Trimming follows, since line breaks
    // between the tags remain; other markup fails the token test.
    for (const char* tag : {R"(<?xml version="1.0" encoding="utf-8"?>)", "<result>", "</result>", "<id>", "</id>"}) {
        EraseAll(id, tag);
    }
    id = Trimmed(id);
    if (!IsGuestIdToken(id)) return std::nullopt;
    return id;
}

std::optional<std::string> ReadGuestIdFile(const std::string& path) {
    KeyFile file(g_key_file_new());
    if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) return std::nullopt;
    gchar* value = g_key_file_get_string(file.get(), kSection, "Id", nullptr);
    if (!value) return std::nullopt;
    // Copied before g_free releases GLib's buffer.
    std::string id = value;
    g_free(value);
    if (!IsGuestIdToken(id)) return std::nullopt;
    return id;
}

bool WriteGuestIdFile(const std::string& path, const std::string& mark, const std::string& id) {
    // Starts from an empty key file, so anything else the old file held is dropped.
    KeyFile file(g_key_file_new());
    g_key_file_set_string(file.get(), kSection, "Mac", mark.c_str());
    g_key_file_set_string(file.get(), kSection, "Id", id.c_str());
    GError* error = nullptr;
    // Written beside and renamed over the old file, so a full disk leaves no half file.
    if (!g_key_file_save_to_file(file.get(), path.c_str(), &error)) {
        ReportError(kFunc, "userid.ini cannot be written: " + ErrorText(error));
        return false;
    }
    return true;
}

std::string InitGuestId(const std::string& appDataDir, CHttpRequest& http) {
    return Guarded(kFunc, "InitGuestId", [&]() -> std::string {
        if (!MakeOwnerOnlyFolder(appDataDir)) {
            ReportError(kFunc, "the app-data folder cannot be made");
            return {};
        }
        const std::string path = (std::filesystem::path(appDataDir) / kGuestIdFileName).string();
        std::error_code error;
        // A failed lookup also gives false here and is treated like a first start, without an
        // exception.
        const bool present = std::filesystem::exists(path, error);
        if (present) {
            if (std::optional<std::string> id = ReadGuestIdFile(path)) return *id;
            ReportError(kFunc, "userid.ini holds no guest id; a new one is asked for");
        }

        const platform::Clock& clock = platform::CurrentClock();
        // The last part comes from the monotonic clock, not from the wall-clock second: a count of
        // 123456 gives 456.
        const std::string mark = MakeGuestMark(clock.Now(), static_cast<int>(clock.MonotonicMs() % 1000));
        const std::string reply = http.Get(BuildUrl(Settings::ServiceUrl(), "/get_guest_id/", {{"mark", mark}})).value;
        if (reply.empty()) return {};  // no service now: the next start asks again
        const std::optional<std::string> id = GuestIdFromReply(reply);
        if (!id) {
            ReportError(kFunc, "the service's guest id reply holds no guest id");
            return {};
        }
        // The result is not needed: a failed write is already reported, and the id still serves
        // this session.
        WriteGuestIdFile(path, mark, *id);
        // Only a count at the service: the id is good whatever it answers.
        (void)http.Get(BuildUrl(Settings::ServiceUrl(), "/setup_log/", {{"id", *id}}));
        return *id;
    });
}
