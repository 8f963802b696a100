// Filling the real review pages in WebKit: today's page and the
// unfamiliar-word page of a pupil whose book holds 100, 5,000 or 50,000
// words (all of them due, so both pages list them all), each time as the
// pupil's tab click does it: the page's list read from the book, the page
// loaded again and filled, and its list laid out. Goal: at most 2 times the
// 100-word page at 5,000 words and at most 10 times at 50,000. Run it on a
// display, the sizes interleaved:
//   scripts/with-xvfb build-release/bench/review_fill_bench
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench/DisplayStart.h"
#include "bench/MedianReporter.h"
#include "bench/ReviewBook.h"
#include "pages/TodayWordsDlg.h"
#include "pages/UnfamiliarWordsDlg.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "platform/gtk/GtkDisplay.h"
#include "ui/CommonDlg.h"

namespace {

using namespace std::chrono_literals;

// The main window's frame and its page rectangle.
constexpr platform::Rect kFrame{40, 40, 802, 502};
constexpr platform::Rect kPage{6, 85, 584, 388};

class MainFrame : public CCommonDlg {
public:
    MainFrame() : CCommonDlg(0, "Quorvel") {}
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("bg1.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        return true;
    }
};

bench::ReviewBooks* g_books = nullptr;
MainFrame* g_frame = nullptr;

bool Loaded(CDHtmlDialog& page) {
    return platform::UiLoop::Current().RunUntil([&] { return page.GetPage()->IsDocumentReady(); }, 120s);
}

// The list's layout, which the page would do before it shows: its height.
std::string LaidOut(CDHtmlDialog& page) {
    return page.CallScript("eval", std::string("String(document.getElementById('rows').offsetHeight)")).value_or("");
}

// The spelling of the list's last word, scrolled to as the pupil would.
std::string LastWord(CDHtmlDialog& page) {
    return page
        .CallScript("eval", std::string("(function(){var box=document.getElementById('rows').closest('.words-box');"
                                        "scrollRowsTo(box,box.scrollHeight);var rows=document.querySelectorAll("
                                        "'#rows tr.word');return rows[rows.length-1].querySelector('td.spell')"
                                        ".textContent;})()"))
        .value_or("");
}

template <typename Page, typename Refresh>
void FillPage(benchmark::State& state, Page& page, Refresh refresh) {
    const int words = static_cast<int>(state.range(0));
    page.MoveWindow(kPage.x, kPage.y, kPage.width, kPage.height);
    page.ShowWindow(true);
    page.NavigateLocal(Page::kPage);
    if (!Loaded(page)) {
        state.SkipWithError("the page did not load");
        return;
    }
    for (auto _ : state) {
        refresh();
        if (!Loaded(page) || LaidOut(page).empty()) {
            state.SkipWithError("the page was not filled");
            return;
        }
    }
    if (LastWord(page) != "word" + std::to_string(words - 1)) state.SkipWithError("the page does not list every word");
    state.SetItemsProcessed(state.iterations() * words);
}

void BM_TodaysPage(benchmark::State& state) {
    g_books->SignInAs(static_cast<int>(state.range(0)));
    CTodayWordsDlg page;
    if (!page.Create(g_frame->Handle())) {
        state.SkipWithError("no page");
        return;
    }
    FillPage(state, page, [&] { page.Refresh(); });
    page.DestroyWindow();
}
BENCHMARK(BM_TodaysPage)->Arg(100)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_UnfamiliarWordPage(benchmark::State& state) {
    g_books->SignInAs(static_cast<int>(state.range(0)));
    CUnfamiliarWordsDlg page;
    // The memos are not what is measured: the site has none.
    MemoWorker::Options options;
    options.interval = 1h;
    options.fetch = [](const std::string&, const std::atomic<bool>&) { return std::vector<tagWordMemo>{}; };
    page.SetMemoWorkerOptions(options);
    if (!page.Create(g_frame->Handle())) {
        state.SkipWithError("no page");
        return;
    }
    FillPage(state, page, [&] { page.RefreshDlg(); });
    page.DestroyWindow();
}
BENCHMARK(BM_UnfamiliarWordPage)
    ->Arg(100)
    ->Arg(5000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

class RatioReporter : public bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [page, sizes] : byArgs_) {
            const auto base = sizes.find("100");
            if (base == sizes.end() || base->second <= 0) continue;
            for (const auto& [size, aim] : {std::pair{"5000", 2.0}, std::pair{"50000", 10.0}}) {
                const auto found = sizes.find(size);
                if (found == sizes.end()) continue;
                std::printf("%s: %s words / 100 words: %.2fx (aim: at most %.0fx)\n", page.c_str(), size,
                            found->second / base->second, aim);
            }
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!bench::StartDisplayFor("review_fill_bench")) return 1;
    platform::ScopedMessageBoxRecorder boxes;
    {
        bench::ReviewBooks books;
        g_books = &books;
        MainFrame frame;
        frame.Create();
        frame.ShowWindow(true);
        g_frame = &frame;
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_frame = nullptr;
        frame.DestroyWindow();
        CUser::DestroyInstance();
        g_books = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
