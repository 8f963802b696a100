#include "shell/UrlOpener.h"

#include "data/app/BrowserLaunch.h"

namespace shell {
namespace {

ScopedUrlRecorder* g_recorder = nullptr;  // UI thread only

}  // namespace

bool OpenUrl(const std::string& url) {
    if (g_recorder) {
        // The recorder stands for a browser, which takes only what CBrowserPath would give it.
        if (!IsBrowserAddress(url)) return false;
        g_recorder->urls_.push_back(url);
        return true;
    }
    return CBrowserPath().Open(url).started;
}

ScopedUrlRecorder::ScopedUrlRecorder() : previous_(g_recorder) {
    g_recorder = this;
}

ScopedUrlRecorder::~ScopedUrlRecorder() {
    g_recorder = previous_;
}

}  // namespace shell
