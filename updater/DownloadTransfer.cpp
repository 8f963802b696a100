#include "updater/DownloadTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "data/common/Settings.h"
#include "data/net/CurlHandles.h"
#include "platform/Clock.h"

namespace updater {

namespace {

constexpr const char* kDefaultUserAgent = "Kestrana updater";

// What the callbacks share, on the transfer thread.
struct TransferState {
    DownloadTask& task;
    const TransferEvents& events;
    CURL* handle;
    bool connectedSent = false;

    void SendConnected(long status, std::uint64_t contentLength) {
        // Both the header callback and the fallback in RunTransfer may call this; the flag keeps
        // the event to one.
        if (connectedSent) return;
        connectedSent = true;
        // Stored before the event, so whoever reacts to it already finds the status and length.
        task.NoteReply(status, contentLength);
        if (events.connected) events.connected();
    }
};

std::uint64_t ContentLengthOf(CURL* handle) {
    curl_off_t length = -1;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // curl reports -1 for an unknown length, which becomes 0 here.
    return length > 0 ? static_cast<std::uint64_t>(length) : 0;
}

bool Exceeds(const DownloadTask& task, std::uint64_t bytes) {
    const auto& limit = task.Param().maxBytes;
    return limit && bytes > *limit;
}

// The blank line after the headers: the reply is in, unless it was an interim 1xx.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const size_t length = size * count;
    if (state.task.IsCancelled()) return 0;
    const bool blank = (length == 2 && data[0] == '\r' && data[1] == '\n') || (length == 1 && data[0] == '\n');
    if (blank) {
        long status = 0;
        curl_easy_getinfo(state.handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 || status < 100) {
            const std::uint64_t promised = ContentLengthOf(state.handle);
            state.SendConnected(status, promised);
            if (Exceeds(state.task, promised)) return 0;  // never waits for bytes it would refuse
        }
    }
    return length;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto& state = *static_cast<TransferState*>(user);
    const size_t length = size * count;
    if (state.task.IsCancelled()) return 0;
    if (Exceeds(state.task, state.task.ReceivedBytes() + length)) return 0;
    state.task.Receive(data, length, platform::CurrentClock().MonotonicMs());
    return length;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // curl calls this even while no data arrives, so a cancel also takes effect during a stall.
    // Non-zero aborts.
    return static_cast<TransferState*>(user)->task.IsCancelled() ? 1 : 0;
}

CurlHeaderList RequestHeaders(const DownloadTaskParam& param) {
    CurlHeaderList list;
    auto add = [&list](const std::string& header) {
        curl_slist* longer = curl_slist_append(list.get(), header.c_str());
        // curl returns the head of the longer list, which still contains the old nodes. The old
        // pointer must be released before the reset, or they would be freed while in use. On null
        // the old list stays as it was.
        if (longer) {
            (void)list.release();
            list.reset(longer);
        }
    };
    for (const std::string& header : param.extraHeaders) add(header);
    // A start of 1024 asks for "bytes=1024-", from that offset to the end.
    if (param.startPosition != 0) add("Range: bytes=" + std::to_string(param.startPosition) + "-");
    return list;
}

void Configure(CURL* h, const DownloadTaskParam& param, curl_slist* headers, TransferState& state) {
    curl_easy_setopt(h, CURLOPT_URL, param.url.c_str());
    // Keeps curl from using signals for time-outs, which would be unsafe in a threaded program.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // no proxy, not even one of the environment
    LimitToHttp(h);
    curl_easy_setopt(h, CURLOPT_USERAGENT, param.userAgent.empty() ? kDefaultUserAgent : param.userAgent.c_str());
    // curl keeps only the pointer, so the caller must hold the list until the transfer ends.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(Settings::HttpConnectTimeout().count()));
    // A large file may take longer than any fixed limit; a stalled one may not.
    const auto stall = std::chrono::duration_cast<std::chrono::seconds>(Settings::HttpTimeout());
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // The cast drops fractions, so 2500 ms becomes 2. Below one second it would give 0, which
    // switches curl's stall check off, hence the minimum of 1.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<std::int64_t>(stall.count(), 1)));
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    // Without this curl would never call the progress function.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);
}

}  // namespace

void RunTransfer(DownloadTask& task, const TransferEvents& events) {
    CurlHandle handle(CurlReady() ? curl_easy_init() : nullptr);
    TransferState state{task, events, handle.get()};
    if (!handle) {
        state.SendConnected(0, 0);
        return;
    }
    const auto headers = RequestHeaders(task.Param());
    Configure(handle.get(), task.Param(), headers.get(), state);
    const CURLcode result = curl_easy_perform(handle.get());
    if (task.IsCancelled()) return;
    // No complete reply header was seen, for example after a refused connection: report status 0
    // and leave out the finished event.
    if (!state.connectedSent) {
        state.SendConnected(0, 0);
        return;
    }
    // Set before the event, because the receiver may judge the download by it.
    task.NoteReadEnded(result == CURLE_OK);
    if (events.finished) events.finished();
}

bool IsValidDownloadUrl(const std::string& url) {
    return IsHttpUrl(url);
}

}  // namespace updater
