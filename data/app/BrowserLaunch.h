#pragma once
// Opening a web address in the user's browser. Pages of the maker and
// product sites (help, FAQ, a forgotten password, the site jump) never open
// inside the program: they go to the browser the user chose ($BROWSER) or,
// without one, to the desktop's opener (xdg-open). The launcher is started
// directly with the argument vector [launcher, address], so no shell ever
// reads the address, and only http:// and https:// addresses go out. The
// browser is not waited for. Holds no state beyond its launcher list; any
// thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What an open did. On failure nothing was started and error says why, in a
// text fit to show; it never repeats the address, which may carry a token.
struct BrowserOpenResult {
    bool started = false;
    std::string launcher;  // the program that was started
    std::string error;

    explicit operator bool() const { return started; }
};

// True for an address the browser may get: "http://" or "https://" (in any
// case) followed by a host, and no control character anywhere.
bool IsBrowserAddress(std::string_view url);

class CBrowserPath {
public:
    // The user's launchers, looked up again at each open.
    CBrowserPath() = default;
    // These launchers instead, tried in order (a stand-in in tests).
    explicit CBrowserPath(std::vector<std::string> launchers) : launchers_(std::move(launchers)), fixed_(true) {}

    // The first program of $BROWSER (a ":"-separated list), or empty when
    // it is unset or empty.
    static std::string GetDefaultBrowserPath();
    // The desktop's opener, used when $BROWSER names none or it cannot start.
    static std::string GetDesktopOpenerPath() { return "xdg-open"; }

    // The launchers an open tries, in order.
    std::vector<std::string> Launchers() const;

    // Starts the first launcher that can be started with the address as its
    // only argument. A refused address starts nothing.
    BrowserOpenResult Open(const std::string& url) const;

private:
    std::vector<std::string> launchers_;
    bool fixed_ = false;
};
