#pragma once
// The program's version: compiled in from the build's project version, and
// embedded in the executable as a marker text so that another program (the
// updater) can read the version of a file without running it.

#include <string>

// "%d.%d.%d.%d", for example "1.3.0.0".
std::string GetAppVersion();

// The version that the executable at exePath carries, as GetAppVersion gives
// it; empty when the file cannot be read or carries no version marker.
std::string ReadAppVersionFromFile(const std::string& exePath);

// Four dot-separated numbers of 0-65535 from a text of one to four of them
// ("1.3" gives "1.3.0.0"); empty when the text is not such a version.
std::string NormaliseVersion(const std::string& text);

// Orders two versions number by number: below 0 when a is older than b, 0
// when they are the same version, above 0 when a is newer. Both are taken
// as NormaliseVersion takes them; a text that is no version is older than
// every version.
int CompareVersions(const std::string& a, const std::string& b);
