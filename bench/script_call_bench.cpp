// One script call from the host into a page and its answer back: through a
// page window (CDHtmlDialog::CallScript: the bridge's function call with its
// arguments as JSON data, waited for in a nested UI loop), next to a bare
// WebKitGTK program in the same run that evaluates the same call as script
// text and iterates the main context until its callback. Both views show the
// same local page. Run it on a display: scripts/with-xvfb build/bench/script_call_bench

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/BareWebKitView.h"
#include "bench/DisplayStart.h"
#include "bench/MedianReporter.h"
#include "platform/UiLoop.h"
#include "platform/gtk/DisplayProbe.h"
#include "platform/gtk/GtkDisplay.h"
#include "ui/DHtmlDialog.h"
#include "ui/SkinFolder.h"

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
    std::unique_ptr<ui::ScopedSkinFolder> scopedSkin;
    std::unique_ptr<CDHtmlDialog> page;
    std::unique_ptr<bench::BareWebKitView> bare;
};

Views& TheViews() {
    static Views views;
    return views;
}

bool SetUp() {
    Views& views = TheViews();
    views.skin = fs::temp_directory_path() / ("lexmora-script-bench-" + std::to_string(::getpid()));
    fs::create_directories(views.skin / "html");
    fs::create_directories(views.skin / "img");
    std::ofstream(views.skin / "html" / "bench.htm") << kPage;
    views.scopedSkin = std::make_unique<ui::ScopedSkinFolder>(views.skin.string() + "/");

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
    views.bare = std::make_unique<bench::BareWebKitView>(420, 40, 360, 240);
    return views.bare->Load(CDHtmlDialog::LocalPageUrl("bench.htm"), 20s);
}

void TearDown() {
    Views& views = TheViews();
    views.page.reset();
    views.bare.reset();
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
    bench::BareWebKitView& view = *TheViews().bare;
    const std::string script = std::string("echo('") + kArgument + "')";
    for (auto _ : state) {
        if (view.Evaluate(script) != kArgument) {
            state.SkipWithError("the bare evaluate failed");
            return;
        }
    }
}
BENCHMARK(BM_BareWebKitEvaluate)->UseRealTime()->MinTime(2.0);

// The console's report, and the ratio of the two times at the end: of the
// medians when the runs are repeated.
class RatioReporter : public bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ours = times_.find("BM_PageWindowCallScript");
        auto bare = times_.find("BM_BareWebKitEvaluate");
        if (ours != times_.end() && bare != times_.end() && bare->second > 0) {
            std::printf("page window / bare WebKitGTK: %.2fx (aim: at most 1.5x)\n", ours->second / bare->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!bench::StartDisplayFor("script_call_bench")) return 1;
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
