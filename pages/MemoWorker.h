#pragma once
// The unfamiliar-word page's memo worker: a lowest-priority thread that, in
// passes, asks the maker site for the memos of every word the page lists
// (one GET after another), adds the memos of words that had none to the
// page's memo book, posts a message to the page when a pass is done, and
// waits five minutes before the next pass; the first pass starts at once.
//
// It never touches the page itself: it shares only the memo book and posts
// to the page's handle, which is never reused, so a message after the page
// went reaches nothing. Stop() ends the wait at once, cancels a request
// that runs, and joins the thread; the page calls it before it goes (the
// destructor does too). Start and Stop belong to the window thread.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pages/WordMemoBook.h"
#include "platform/Event.h"
#include "platform/Window.h"
#include "platform/Worker.h"

class MemoWorker {
public:
    static constexpr std::chrono::milliseconds kPassInterval{300000};

    // The memos of one word; `stop` turns true when the worker is told to
    // stop, and a fetch should give up then. The default asks the maker site.
    using Fetch = std::function<std::vector<tagWordMemo>(const std::string& code, const std::atomic<bool>& stop)>;

    struct Options {
        std::chrono::milliseconds interval = kPassInterval;
        Fetch fetch;  // empty: the maker site's memo list
    };

    // After every pass the worker posts passMessage to notify, with wParam 0
    // and lParam the number of words whose memos arrived in that pass.
    MemoWorker(std::shared_ptr<WordMemoBook> book, platform::HWND notify, unsigned passMessage);
    ~MemoWorker();
    MemoWorker(const MemoWorker&) = delete;  // owns a thread
    MemoWorker& operator=(const MemoWorker&) = delete;

    // Starts the passes; nothing while they run.
    void Start(Options options);
    void Start();
    void Stop();
    bool IsRunning() const { return worker_.IsRunning(); }

    // The site's memo list of a word, given up when `stop` turns true.
    static std::vector<tagWordMemo> FetchFromSite(const std::string& code, const std::atomic<bool>& stop);

private:
    void Run(const Options& options);
    // The number of words whose memos were stored.
    std::size_t Pass(const Fetch& fetch);

    std::shared_ptr<WordMemoBook> book_;
    platform::HWND notify_;
    unsigned passMessage_;
    std::atomic<bool> stop_{false};
    platform::ManualResetEvent stopEvent_;
    platform::Worker worker_{"memos"};
};
