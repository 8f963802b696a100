#include "app/UrlOpener.h"

#include "data/app/BrowserLaunch.h"
#include "platform/MessageBox.h"

namespace app {
namespace {

ScopedUrlRecorder* g_recorder = nullptr;  // UI thread only

}  // namespace

bool OpenUrl(const std::string& url) {
    if (g_recorder) {
        // The recorder stands for a browser, which takes only what CBrowserPath would give it.
        if (!IsBrowserAddress(url) || g_recorder->noBrowser_) return false;
        g_recorder->urls_.push_back(url);
        return true;
    }
    return CBrowserPath().Open(url).started;
}

bool OpenUrlOrSay(const std::string& url) {
    if (OpenUrl(url)) return true;
    // A refused address is the program's own fault; no browser would help.
    if (IsBrowserAddress(url)) {
        platform::ShowMessageBox(kNoBrowser, "提示", platform::MB_OK | platform::MB_ICONWARNING);
    }
    return false;
}

ScopedUrlRecorder::ScopedUrlRecorder() : previous_(g_recorder) {
    g_recorder = this;
}

ScopedUrlRecorder::~ScopedUrlRecorder() {
    g_recorder = previous_;
}

}  // namespace app
