// Opening the study window: from the pupil's click (the window made over
// the unit's snapshot and run) to its first word shown, next to a bare
// WebKitGTK view loading Study.htm in a window of its own, related to a view
// that stays open (the least a program can do to show the page in a web
// process that is up already), and, for scale, the same bare view in a web
// process of its own. Goal: the study window at most 1.3 times the related
// bare view. Run it on a display, the sides interleaved:
//   scripts/with-xvfb build-release/bench/study_open_bench
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
//
// (Benchmark code: the bare views talk to GTK and WebKit directly, which
// the program's own code leaves to platform/gtk.)

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/DisplayStart.h"
#include "bench/MedianReporter.h"
#include "bench/OneUnitHome.h"
#include "data/book/Book.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"
#include "pages/StudyDlg.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "platform/gtk/GtkDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kWords = 50;
constexpr const char* kUnit = bench::OneUnitHome::kUnit;

std::string StudyPageUrl() {
    return CDHtmlDialog::LocalPageUrl(CStudyDlg::kPage);
}

// A bare view in a window of its own at the study window's size; shown,
// loaded, gone.
double BareOpening(WebKitWebView* related) {
    const Clock::time_point start = Clock::now();
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* view = related ? webkit_web_view_new_with_related_view(related) : webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_window_set_default_size(GTK_WINDOW(window), CStudyDlg::kWidth, CStudyDlg::kHeight);
    gtk_widget_show_all(window);
    bool loaded = false;
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                     }),
                     &loaded);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), StudyPageUrl().c_str());
    const bool done = platform::UiLoop::Current().RunUntil([&] { return loaded; }, 20s);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    g_signal_handlers_disconnect_by_data(view, &loaded);
    gtk_widget_destroy(window);
    return done ? seconds : -1;
}

WebKitWebView* g_related = nullptr;

void BM_BareViewRelated(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = BareOpening(g_related);
        if (seconds < 0) {
            state.SkipWithError("the bare view did not load the page");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_BareViewRelated)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BareViewOwnProcess(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = BareOpening(nullptr);
        if (seconds < 0) {
            state.SkipWithError("the bare view did not load the page");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_BareViewOwnProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Waits inside the study window's modal run for its first word, then ends it.
class FirstWord : public platform::MessageWindow {
public:
    static constexpr unsigned kLook = platform::WM_USER + 1;
    explicit FirstWord(CStudyDlg& study) : study_(study) { platform::PostMessage(Handle(), kLook); }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        if (msg != kLook) return 0;
        shown = platform::UiLoop::Current().RunUntil([&] { return study_.CurrentWord() && !study_.IsBusy(); }, 20s);
        end = Clock::now();
        study_.EndDialog(platform::IDOK);
        return 0;
    }
    bool shown = false;
    Clock::time_point end;

private:
    CStudyDlg& study_;
};

// Seconds from the window's making to its first word; negative when none came.
double StudyOpening() {
    std::unique_ptr<CUserBook> book = CUser::GetInstance()->GetCurrentBook();
    book->SetCurrentUnitCode(kUnit);
    const Clock::time_point start = Clock::now();
    CStudyDlg study;
    study.Study(book.get());
    FirstWord first(study);
    study.DoModal();
    return first.shown ? std::chrono::duration<double>(first.end - start).count() : -1;
}

void BM_StudyWindow(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = StudyOpening();
        if (seconds < 0) {
            state.SkipWithError("the study window showed no word");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StudyWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

class RatioReporter : public bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto study = times_.find("BM_StudyWindow");
        const auto related = times_.find("BM_BareViewRelated");
        const auto own = times_.find("BM_BareViewOwnProcess");
        if (study == times_.end() || related == times_.end() || related->second <= 0) return;
        std::printf("study window / bare view in a related view: %.2fx (aim: at most 1.3x)\n",
                    study->second / related->second);
        if (own != times_.end() && own->second > 0) {
            std::printf("bare view in a web process of its own / in a related view: %.2fx\n",
                        own->second / related->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!bench::StartDisplayFor("study_open_bench")) return 1;
    platform::ScopedMessageBoxRecorder boxes;
    {
        bench::OneUnitHome home("study_open_bench", kWords, 8 * 1024);
        home.SignInOffline();

        // The bare side's view that stays open, with the page loaded once.
        GtkWidget* keeper = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWidget* root = webkit_web_view_new();
        gtk_container_add(GTK_CONTAINER(keeper), root);
        g_related = WEBKIT_WEB_VIEW(root);
        // One opening of each before the runs: the web processes start and the caches fill.
        if (BareOpening(g_related) < 0 || BareOpening(nullptr) < 0 || StudyOpening() < 0) {
            std::fprintf(stderr, "study_open_bench: the bare view did not load the page\n");
            return 1;
        }
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_related = nullptr;
        gtk_widget_destroy(keeper);
        CUser::DestroyInstance();
    }
    benchmark::Shutdown();
    return 0;
}
