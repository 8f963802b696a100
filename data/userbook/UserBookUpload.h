#pragma once
// Sends the textbook-state cache file to the service when the main window
// closes, and deletes it once the service has taken it. The session calls
// this for a registered user who logged in online; it blocks the calling
// thread for the request.

#include <string>

class CHttpRequest;

// The service path the cache file is posted to.
inline constexpr const char* kUpdateUserBookPath = "/update_userbook/";

// POSTs the file's lines to the service, each trimmed of blanks at both
// ends and joined without line breaks (the bytes otherwise unchanged). The
// file is deleted only
// when the service answered 200-299 with "<result>ok</result>" in its reply;
// otherwise (no file, service down, a refusal, a dropped connection) it stays
// for the next close. Never retries. True when the file was taken and deleted.
[[nodiscard]] bool UploadUserBookCache(CHttpRequest& http, const std::string& cachePath);
