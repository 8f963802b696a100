#pragma once
// The site jump: a page of the maker's web site opened in the browser with
// the pupil already signed in there. The site gives a timestamp; the token
// is the SHA-1 of the secret word shared with the site, ":", the timestamp
// and the user name, taken as bytes of code page 936 (so a Chinese user name
// gives the site's digest), as 40 lowercase hexadecimal digits. The timestamp is
// kept in "TimeStamp.txt" of the data folder, so a jump while the site does
// not answer uses the one of an earlier jump. The secret is a setting and
// never leaves the program but inside the token. UI thread (the timestamp
// request blocks it).

#include <optional>
#include <string>

namespace app {

std::string SiteJumpToken(const std::string& secret, const std::string& timestamp, const std::string& user);

// The maker-site address + "/jump/?timestamp=..&username=..&token=..&url=" +
// path, every value percent-encoded.
std::string SiteJumpAddress(const std::string& makerSite, const std::string& timestamp, const std::string& user,
                            const std::string& token, const std::string& path);

// The first line of the file without its line end (an empty file gives an
// empty line); nullopt when the file cannot be read.
std::optional<std::string> ReadFirstLine(const std::string& path);

enum class SiteJumpResult { Opened, NoTimestamp, BrowserFailed };

// Fetches the timestamp into the data folder's "TimeStamp.txt", reads it
// back and opens the page of path ("/homepage/", "/class/") for the user.
// Without any timestamp (no reply now and no file from before) nothing opens.
SiteJumpResult OpenSiteWithToken(const std::string& path, const std::string& user);

}  // namespace app
