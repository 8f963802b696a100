#pragma once
// This installation's guest id: the service gives it once, at the first
// start, and it is kept in "userid.ini" in the app-data folder (a key file,
// section [User]: Mac = the first-run mark, Id = the guest id). It names the
// installation to the service when nobody is signed in: in a guest's entry
// and exit and in error reports of guest sessions. Any thread (the login
// frame asks on a worker); each request is bounded by the HTTP time-outs, and
// by the cancel flag of the CHttpRequest it is made with.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

class CHttpRequest;

inline constexpr const char* kGuestIdFileName = "userid.ini";
inline constexpr std::size_t kMaxGuestIdLength = 32;

// The local time as seven numbers run together without padding: year,
// month, day, hour, minute, second, milliseconds ("%d%d%d%d%d%d%d").
std::string MakeGuestMark(std::time_t now, int milliseconds);

// A guest id as it may be stored: 1 to 32 letters, digits, "-" or "_".
bool IsGuestIdToken(std::string_view text);

// The guest id in a get_guest_id reply: the reply without its XML
// declaration and its <result> and <id> tags (a reply without them stands as
// it is), white space at its ends removed. nullopt when that is no guest id
// token (an error page, a refusal, an empty reply).
std::optional<std::string> GuestIdFromReply(const std::string& reply);

// [User] Id of the file, when it is a key file holding a guest id token.
std::optional<std::string> ReadGuestIdFile(const std::string& path);
// Writes [User] Mac and Id, replacing the file whole; false when it cannot.
bool WriteGuestIdFile(const std::string& path, const std::string& mark, const std::string& id);

// Makes sure the installation has a guest id and returns it. With a usable
// file nothing is sent. Otherwise (first start, a deleted or unusable file)
// the service is asked with a new mark; an id it gives is written to the
// file and announced with setup_log. Empty when none could be obtained (no
// service, a reply that is no id): the next start asks again.
std::string InitGuestId(const std::string& appDataDir, CHttpRequest& http);
