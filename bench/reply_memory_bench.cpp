// What a large textbook reply costs in memory on its way in: fetched from
// the local service, read for the user's state, then for the content, as a
// registered user's download does. Reports the reply's size, the peak
// resident memory the way added, and their ratio.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "data/book/Book.h"
#include "data/book/BookContentReply.h"
#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "data/userbook/UserBookStateReply.h"
#include "service/LocalService.h"

namespace {

// 100 units of 430 words make 43,000 words, and each word is written twice: once in the state part
// and once in the content part.
constexpr int kUnits = 100;
constexpr int kWordsPerUnit = 430;  // about 15 MB in all

// Both parts take their codes from here, so a word's state and its content carry the same code:
// unit 3, word 17 gives "bk_unit_3_17".
std::string WordCode(int u, int w) {
    return "bk_unit_" + std::to_string(u) + "_" + std::to_string(w);
}

// The state part and the content part of a reply with has_code=1.
std::string TextbookReply() {
    std::string state =
        "<book code=\"bk\" state=\"1\" iscurrent=\"1\" last_study_date=\"\" start_date=\"\" end_date=\"\">";
    std::string content =
        "<book_content code=\"bk\" name=\"Big\" ver=\"1\" grade=\"7\" pressname=\"P\" typename=\"T\">";
    for (int u = 0; u < kUnits; ++u) {
        const std::string unit = "bk_unit_" + std::to_string(u);
        state += "<unit code=\"" + unit +
                 "\" nhasstudycount=\"0\" nstate=\"0\" nscore=\"-1\" test_date=\"\" "
                 "last_study_date=\"\" start_date=\"\" end_date=\"\">";
        content += "<unit code=\"" + unit + "\" wordcount=\"" + std::to_string(kWordsPerUnit) + "\"><name>Unit " +
                   std::to_string(u) + "</name>";
        for (int w = 0; w < kWordsPerUnit; ++w) {
            const std::string code = WordCode(u, w);
            state += "<word nstate=\"0\">" + code + "</word>";
            // The phonetic signs are escaped twice: one XML parse turns &amp;#601; into the text
            // &#601;, not into the character itself.
            content += "<word code=\"" + code +
                       "\" spell=\"vocabulary\" pronunciation=\"vo-cab-u-lar-y\" "
                       "phonetic=\"[v&amp;#601;&amp;#712;k&amp;#230;bj&amp;#650;l&amp;#601;ri]\" phoneme=\"/ae/\" "
                       "chinese=\"n. \xE8\xAF\x8D\xE6\xB1\x87\xEF\xBC\x9B\xE8\xAF\x8D\xE6\xB1\x87\xE9\x87\x8F\" "
                       "profile=\"a short note on the word\" soundurl=\"/sounds/bk/" +
                       code + ".mp3\"/>";
        }
        state += "</unit>";
        content += "</unit>";
    }
    // The book element opened at the start of the state part is closed only here, which makes the
    // two parts siblings under one xml root.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><xml>" + state + "</book>" + content + "</book_content></xml>";
}

// Peak resident memory since the last reset, in bytes (Linux).
std::size_t PeakResident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number starts after the six characters of the label; stoull skips the blanks and
        // stops before "kB", so "VmHWM: 20480 kB" gives 20480 * 1024 = 20,971,520.
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    // Zero means that the status file could not be read or has no such line.
    return 0;
}

std::size_t Resident() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

void ResetPeak() {
    // Writing 5 sets the kernel's high-water mark back to the current resident size. The temporary
    // stream closes at the end of the statement, so the write is out before the measured work
    // starts.
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_TextbookReplyMemory(benchmark::State& state) {
    service::LocalService local;
    // Built before the first reading of resident memory, so this string belongs to the baseline
    // and not to the growth.
    const auto reply = std::make_shared<const std::string>(TextbookReply());
    local.Route("/getbook/", [reply](const service::ServiceRequest&) {
        return service::ServiceReply{200, *reply, "text/xml; charset=utf-8"};
    });
    service::LocalService::Options options;
    options.fileRoot.clear();
    if (!local.Start(options)) {
        state.SkipWithError("no local service");
        return;
    }
    ScopedSetting cap(Setting::MaxReplyBytes, std::to_string(64u << 20));
    double ratio = 0;
    for (auto _ : state) {
        const std::size_t before = Resident();
        ResetPeak();
        {
            // The text, the states, the book and the content all live until the block ends, so the
            // peak covers them together.
            const std::string text = CHttpRequest().Get(local.BaseUrl() + "/getbook/").value;
            const UserBookStates states = ReadUserBookStates(text);
            CBook book;
            const BookContent content = ReadBookContent(PrepareBookReply(text), book);
            if (!content.found || states.books.size() != 1) state.SkipWithError("reply not read");
            benchmark::DoNotOptimize(book.m_words.size());
        }
        // The high-water mark outlasts the frees at the end of the block, so it can be read here.
        const std::size_t peak = PeakResident();
        ratio = static_cast<double>(peak - before) / static_cast<double>(reply->size());
    }
    state.counters["reply_MB"] = static_cast<double>(reply->size()) / (1 << 20);
    state.counters["peak_over_reply"] = ratio;
}

// One pass only: a second could start with memory the allocator kept from the first, which would
// raise the baseline and shrink the ratio.
BENCHMARK(BM_TextbookReplyMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
