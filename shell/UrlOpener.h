#pragma once
// Opening outside web pages (the product and maker sites, help, FAQ, the
// site jump) in the user's browser, never inside the program. The program
// opens them through CBrowserPath; a test puts a recorder in place, which
// keeps every address instead of starting a browser. UI thread.

#include <string>
#include <vector>

namespace shell {

// True when a browser was started for the address. A refused address
// (not http or https) or a browser that cannot start opens nothing; nothing
// is shown then, as nothing of the program's own work is lost.
bool OpenUrl(const std::string& url);

// Keeps the addresses OpenUrl gets for its lifetime and starts no browser.
class ScopedUrlRecorder {
public:
    ScopedUrlRecorder();
    ~ScopedUrlRecorder();
    ScopedUrlRecorder(const ScopedUrlRecorder&) = delete;
    ScopedUrlRecorder& operator=(const ScopedUrlRecorder&) = delete;

    const std::vector<std::string>& Urls() const { return urls_; }
    void Clear() { urls_.clear(); }

private:
    friend bool OpenUrl(const std::string& url);
    std::vector<std::string> urls_;
    ScopedUrlRecorder* previous_;
};

}  // namespace shell
