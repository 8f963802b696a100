/*
 * Turns a web address into one started launcher process. Open first refuses an empty or unsuitable
 * address, then walks the list from Launchers and stops at the first program that StartProgram
 * reports as started. Errors of the launchers before it are collected and reach the caller when
 * none starts. The environment is read again at each open unless the launchers were fixed at
 * construction.
 */
#include "data/app/BrowserLaunch.h"

#include <cctype>
#include <cstdlib>
#include <system_error>

#include "data/app/ProgramStart.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::tolower(c) != prefix[i]) return false;
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        // Without the cast, bytes of UTF-8 text could be negative where char is signed and would
        // pass for control characters below 0x20.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

// The launcher must not read the terminal, and the browser it starts
// outlives the program and its terminal.
ChildSetup LauncherSetup() {
    ChildSetup setup;
    setup.searchPath = true;
    setup.noInput = true;
    setup.detached = true;
    return setup;
}

}  // namespace

bool IsBrowserAddress(std::string_view url) {
    if (HasControlCharacter(url)) return false;
    std::string_view rest;
    if (StartsWithNoCase(url, "http://")) {
        rest = url.substr(7);
    } else if (StartsWithNoCase(url, "https://")) {
        rest = url.substr(8);
    } else {
        return false;
    }
    // A host must follow: "https://" alone or "https:///path" opens nothing sensible.
    return !rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#';
}

std::string CBrowserPath::GetDefaultBrowserPath() {
    const char* value = std::getenv("BROWSER");
    if (!value) return {};
    const std::string list = value;
    // Without a ':' find gives npos and the whole value is taken. "a:b" gives "a"; ":b" gives an
    // empty string, and Launchers then goes straight to the desktop's opener.
    return list.substr(0, list.find(':'));
}

std::vector<std::string> CBrowserPath::Launchers() const {
    if (fixed_) return launchers_;
    std::vector<std::string> launchers;
    if (std::string chosen = GetDefaultBrowserPath(); !chosen.empty()) launchers.push_back(std::move(chosen));
    launchers.push_back(GetDesktopOpenerPath());
    return launchers;
}

BrowserOpenResult CBrowserPath::Open(const std::string& url) const {
    BrowserOpenResult result;
    if (url.empty()) {
        result.error = "No web address to open.";
        return result;
    }
    if (!IsBrowserAddress(url)) {
        result.error = "Only http:// and https:// web addresses are opened in the browser.";
        return result;
    }
    std::string failures;
    for (const std::string& launcher : Launchers()) {
        // Skipped entries add nothing to failures, so a fixed list that is empty or holds just
        // empty names ends in "No browser is set up".
        if (launcher.empty()) continue;
        const ProgramStart start = StartProgram(launcher, {url}, LauncherSetup());
        if (start) {
            result.started = true;
            result.launcher = launcher;
            return result;
        }
        failures += (failures.empty() ? "" : "; ") +
                    ("\"" + launcher + "\": " + std::generic_category().message(start.error));
    }
    result.error = failures.empty() ? "No browser is set up to open web addresses."
                                    : "The browser could not be started (" + failures + ").";
    return result;
}
