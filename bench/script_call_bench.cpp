// One script call from the host into a page and its answer back: through a
// page window (CDHtmlDialog::CallScript: the bridge's function call with its
// arguments as JSON data, waited for in a nested UI loop), next to a bare
// WebKitGTK program in the same run that evaluates the same call as script
// text and iterates the main context until its callback. Both views show the
// same local page. Run it on a display: scripts/with-xvfb build/bench/script_call_bench
// The bare side is the one place outside platform/gtk that sees WebKit.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/UiLoop.h"
#include "platform/gtk/DisplayProbe.h"
#include "platform/gtk/GtkDisplay.h"
#include "shell/DHtmlDialog.h"
#include "shell/SkinFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function echo(text) { return text; }
</script></head><body>学习 Lexmora</body></html>)";

constexpr const char* kArgument = "apple 苹果 /ˈæp.əl/";

// The page window and the bare view, made once.
struct Views {
    fs::path skin;
    std::unique_ptr<shell::ScopedSkinFolder> scopedSkin;
    std::unique_ptr<CDHtmlDialog> page;
    WebKitWebView* bare = nullptr;  // owned by its window
    GtkWidget* bareWindow = nullptr;
};

Views& TheViews() {
    static Views views;
    return views;
}

struct BareCall {
    bool done = false;
    std::string result;
};

void OnBareDone(GObject* view, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<BareCall*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value) {
        char* text = jsc_value_to_string(value);
        call->result = text ? text : "";
        g_free(text);
        g_object_unref(value);
    }
    if (error) g_error_free(error);
    call->done = true;
}

bool LoadBare(Views& views, const std::string& url) {
    views.bareWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    views.bare = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(views.bareWindow), GTK_WIDGET(views.bare));
    gtk_window_set_default_size(GTK_WINDOW(views.bareWindow), 360, 240);
    gtk_window_move(GTK_WINDOW(views.bareWindow), 420, 40);
    gtk_widget_show_all(views.bareWindow);
    bool loaded = false;
    g_signal_connect(views.bare, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer flag) {
                         if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(flag) = true;
                     }),
                     &loaded);
    webkit_web_view_load_uri(views.bare, url.c_str());
    const bool done = platform::UiLoop::Current().RunUntil([&] { return loaded; }, 20s);
    g_signal_handlers_disconnect_matched(views.bare, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, &loaded);
    return done;
}

bool SetUp() {
    Views& views = TheViews();
    views.skin = fs::temp_directory_path() / ("lexmora-script-bench-" + std::to_string(::getpid()));
    fs::create_directories(views.skin / "html");
    fs::create_directories(views.skin / "img");
    std::ofstream(views.skin / "html" / "bench.htm") << kPage;
    views.scopedSkin = std::make_unique<shell::ScopedSkinFolder>(views.skin.string() + "/");

    class BenchPage : public CDHtmlDialog {
    public:
        BenchPage() : CDHtmlDialog(0, "BenchPage") {}
        void OnDocumentComplete(const std::string&) override { loaded = true; }
        bool loaded = false;
    };
    auto page = std::make_unique<BenchPage>();
    BenchPage* raw = page.get();
    if (!page->Create()) return false;
    page->MoveWindow(40, 40, 360, 240);
    page->ShowWindow(true);
    page->NavigateLocal("bench.htm");
    if (!platform::UiLoop::Current().RunUntil([&] { return raw->loaded; }, 20s)) return false;
    views.page = std::move(page);
    return LoadBare(views, CDHtmlDialog::LocalPageUrl("bench.htm"));
}

void TearDown() {
    Views& views = TheViews();
    views.page.reset();
    if (views.bareWindow) gtk_widget_destroy(views.bareWindow);
    views.scopedSkin.reset();
    std::error_code ignored;
    fs::remove_all(views.skin, ignored);
}

void BM_PageWindowCallScript(benchmark::State& state) {
    CDHtmlDialog& page = *TheViews().page;
    for (auto _ : state) {
        std::optional<std::string> answer = page.CallScript("echo", kArgument);
        if (answer != kArgument) {
            state.SkipWithError("the page window's call failed");
            return;
        }
    }
}
BENCHMARK(BM_PageWindowCallScript)->UseRealTime()->MinTime(2.0);

void BM_BareWebKitEvaluate(benchmark::State& state) {
    WebKitWebView* view = TheViews().bare;
    const std::string script = std::string("echo('") + kArgument + "')";
    GMainContext* context = g_main_context_default();
    for (auto _ : state) {
        BareCall call;
        webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, OnBareDone, &call);
        while (!call.done) g_main_context_iteration(context, TRUE);
        if (call.result != kArgument) {
            state.SkipWithError("the bare evaluate failed");
            return;
        }
    }
}
BENCHMARK(BM_BareWebKitEvaluate)->UseRealTime()->MinTime(2.0);

// The console's report, and the ratio of the two times at the end: of the
// medians when the runs are repeated.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Iteration || median) {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ours = times_.find("BM_PageWindowCallScript");
        auto bare = times_.find("BM_BareWebKitEvaluate");
        if (ours != times_.end() && bare != times_.end() && bare->second > 0) {
            std::printf("page window / bare WebKitGTK: %.2fx (aim: at most 1.5x)\n", ours->second / bare->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!platform::gtk::StartGtkDisplay()) {
        std::fprintf(stderr, "script_call_bench: no display; run it through scripts/with-xvfb\n");
        return 1;
    }
    if (!SetUp()) {
        std::fprintf(stderr, "script_call_bench: the pages did not load\n");
        TearDown();
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    TearDown();
    benchmark::Shutdown();
    return 0;
}
