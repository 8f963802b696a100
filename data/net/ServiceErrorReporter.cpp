#include "data/net/ServiceErrorReporter.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "data/app/SystemInfo.h"
#include "data/app/Version.h"
#include "data/common/Settings.h"

namespace {

using std::chrono::milliseconds;

// A report runs on the caller's thread, often the UI thread, and is only
// best-effort: a dead or silent service must cost the caller a few seconds at
// most (probe and POST together stay under 6 s), not the full HTTP time-outs.
constexpr milliseconds kReportConnectCap{2000};
constexpr milliseconds kReportTransferCap{3000};

struct IdentitySource {
    std::mutex mutex;
    ErrorReportIdentityProvider provider;
};

IdentitySource& Identity() {
    static IdentitySource source;
    return source;
}

ErrorReportIdentity CurrentIdentity() {
    ErrorReportIdentityProvider provider;
    {
        auto& source = Identity();
        std::lock_guard lock(source.mutex);
        provider = source.provider;
    }
    return provider ? provider() : ErrorReportIdentity{};
}

// XML 1.0 allows tab, line feed and carriage return among the control characters.
bool IsAllowedControl(unsigned char c) {
    return c == '\t' || c == '\n' || c == '\r';
}

const char* Reference(char c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&apos;";
    default: return nullptr;
    }
}

}  // namespace

void SetErrorReportIdentity(ErrorReportIdentityProvider provider) {
    auto& source = Identity();
    std::lock_guard lock(source.mutex);
    source.provider = std::move(provider);
}

std::string ChooseReportUser(const ErrorReportIdentity& identity) {
    const bool registered = !identity.userId.empty() && identity.userId != "-1" && identity.userName != "guest";
    return registered ? identity.userId : identity.guestId;
}

std::string EscapeXml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (const char* reference = Reference(c)) {
            escaped += reference;
        } else if (byte >= 0x20 || IsAllowedControl(byte)) {
            escaped += c;
        }
    }
    return escaped;
}

std::string BuildErrorRecord(const std::string& user, const std::string& func, const std::string& text,
                             const std::string& version, const std::string& system) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><xml><user>" + EscapeXml(user) + "</user><error func=\"" +
           EscapeXml(func) + "\">" + EscapeXml(text) + "</error><ver>" + EscapeXml(version) + "</ver><system_ver>" +
           EscapeXml(system) + "</system_ver></xml>";
}

HttpTimeouts ErrorReportTimeouts() {
    const HttpTimeouts settings = HttpTimeouts::FromSettings();
    return {std::min(settings.connect, kReportConnectCap), std::min(settings.transfer, kReportTransferCap)};
}

void PostErrorReport(const std::string& record) {
    try {
        CHttpRequest http(ErrorReportTimeouts());
        std::string reply;
        // A report that does not arrive is dropped: it has nowhere else to go.
        (void)http.Post(Settings::ServiceUrl() + "/guest_test_log", record, reply);
    } catch (...) {
        // Reporting never adds a failure of its own.
    }
}

void ReportErrorToService(const std::string& func, const std::string& text) {
    try {
        const std::string user = ChooseReportUser(CurrentIdentity());
        const std::string system = GetOSName() + " " + GetOSEdition();
        PostErrorReport(BuildErrorRecord(user, func, text, GetAppVersion(), system));
    } catch (...) {
        // As above: a report that cannot be built is dropped.
    }
}

ErrorReporter InstallServiceErrorReporter() {
    return SetErrorReporter(ReportErrorToService);
}
