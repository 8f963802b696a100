#pragma once
// Opening outside web pages (the product and maker sites, help, FAQ, the
// site jump) in the user's browser, never inside the program. The program
// opens them through CBrowserPath; a test puts a recorder in place, which
// keeps every address instead of starting a browser. UI thread.

#include <string>
#include <vector>

namespace app {

// What the pupil is told when a page was asked for and no browser started.
inline constexpr const char* kNoBrowser = "无法打开网页：没有可以启动的浏览器。请先安装一个浏览器，再试一次。";

// True when a browser was started for the address. A refused address
// (not http or https) or a browser that cannot start opens nothing.
bool OpenUrl(const std::string& url);

// OpenUrl for a page the pupil asked for: when no browser can be started
// for the address, a message says so (kNoBrowser), since the click would
// otherwise seem to do nothing.
bool OpenUrlOrSay(const std::string& url);

// Keeps the addresses OpenUrl gets for its lifetime and starts no browser.
class ScopedUrlRecorder {
public:
    ScopedUrlRecorder();
    ~ScopedUrlRecorder();
    ScopedUrlRecorder(const ScopedUrlRecorder&) = delete;
    ScopedUrlRecorder& operator=(const ScopedUrlRecorder&) = delete;

    const std::vector<std::string>& Urls() const { return urls_; }
    void Clear() { urls_.clear(); }
    // Stands for a machine on which no browser can be started: opens fail
    // and nothing is kept.
    void SetNoBrowser(bool none) { noBrowser_ = none; }

private:
    friend bool OpenUrl(const std::string& url);
    std::vector<std::string> urls_;
    bool noBrowser_ = false;
    ScopedUrlRecorder* previous_;
};

}  // namespace app
