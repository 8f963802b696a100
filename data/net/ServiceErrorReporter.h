#pragma once
// The reporter that sends each caught error to the web service as an XML
// error record (user, function text, description, program and system
// versions). The program installs it at start-up; ReportError (ErrorReport.h)
// then reaches it from any thread.

#include <functional>
#include <string>
#include <string_view>

#include "data/common/ErrorReport.h"
#include "data/net/HttpRequest.h"

// Who is reporting: the signed-in user, and this installation's guest id.
struct ErrorReportIdentity {
    std::string userId;    // "-1" for a guest
    std::string userName;  // "guest" for a guest
    std::string guestId;   // empty when none could be obtained
};

// Called on the reporting thread for every report, so it must be cheap and
// safe from any thread. An empty provider (the start) gives an empty identity.
using ErrorReportIdentityProvider = std::function<ErrorReportIdentity()>;
void SetErrorReportIdentity(ErrorReportIdentityProvider provider);

// The signed-in user's id, unless that is empty, "-1", or the user is the
// guest: then the guest id.
std::string ChooseReportUser(const ErrorReportIdentity& identity);

// Text made safe for XML content and attribute values: & < > " ' become
// references, and control characters XML cannot carry are dropped.
std::string EscapeXml(std::string_view text);

// The one-line error record; every value is escaped.
std::string BuildErrorRecord(const std::string& user, const std::string& func, const std::string& text,
                             const std::string& version, const std::string& system);

// Posts a record to the service's "/guest_test_log". The outcome is not used:
// a record that cannot be delivered is lost.
void PostErrorReport(const std::string& record);

// The reporter itself: builds the record for the current identity and posts it.
void ReportErrorToService(const std::string& func, const std::string& text);

// Installs ReportErrorToService as the error reporter; returns the previous one.
ErrorReporter InstallServiceErrorReporter();

// Time-outs of the report's two requests: the settings', but at most 2 s to
// connect and 3 s per request.
HttpTimeouts ErrorReportTimeouts();
