/*
 * Fetches memos on a background thread, pass after pass, storing them in the shared book and
 * posting a message after each completed pass. Two signals end it: the flag stop_, read between
 * steps and handed to the fetch, and stopEvent_, which cuts the wait short.
 */
#include "pages/MemoWorker.h"

#include <utility>

#include "data/net/HttpRequest.h"
#include "platform/UiLoop.h"

MemoWorker::MemoWorker(std::shared_ptr<WordMemoBook> book, platform::HWND notify, unsigned passMessage)
    : book_(std::move(book)), notify_(notify), passMessage_(passMessage) {}

MemoWorker::~MemoWorker() {
    // The thread uses the members through this, so it has to be joined before they are destroyed.
    Stop();
}

void MemoWorker::Start() {
    Start(Options{});
}

void MemoWorker::Start(Options options) {
    if (worker_.IsRunning()) return;
    worker_.Join();  // a run that was stopped
    // Both signals are cleared only after the join; earlier, a run still ending could miss its
    // stop and go on.
    stop_ = false;
    stopEvent_.Reset();
    if (!options.fetch) options.fetch = &MemoWorker::FetchFromSite;
    worker_.Start([this, options = std::move(options)] { Run(options); }, platform::ThreadPriority::Lowest);
}

void MemoWorker::Stop() {
    stop_ = true;
    stopEvent_.Set();
    worker_.Join();
}

std::vector<tagWordMemo> MemoWorker::FetchFromSite(const std::string& code, const std::atomic<bool>& stop) {
    CHttpRequest http;
    http.SetCancelFlag(&stop);
    return pages::ParseWordMemos(http.Get(pages::MemoListUrl(code)).value);
}

void MemoWorker::Run(const Options& options) {
    while (!stop_) {
        const std::size_t arrived = Pass(options.fetch);
        // A pass cut short by a stop posts no message.
        if (stop_) break;
        platform::PostMessage(notify_, passMessage_, 0, static_cast<std::int64_t>(arrived));
        // True means the event was set, a timeout starts the next pass. The interval counts from
        // the end of a pass, so a slow pass delays the next one.
        if (stopEvent_.WaitFor(options.interval)) break;
    }
}

std::size_t MemoWorker::Pass(const Fetch& fetch) {
    std::size_t arrived = 0;
    // A copy: the page may replace its list while the pass goes on.
    for (const std::string& code : book_->Codes()) {
        if (stop_) break;
        std::vector<tagWordMemo> memos;
        try {
            memos = fetch(code, stop_);
        } catch (...) {
            continue;  // as a reply without memos: the word is asked again next pass
        }
        if (stop_) break;
        // Counts words the book took: three fetched lists of which it accepts one give 1.
        if (book_->Add(code, std::move(memos))) ++arrived;
    }
    return arrived;
}
