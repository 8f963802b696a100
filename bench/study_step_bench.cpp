// One study step in the real study window: from the pupil's click on
// "REMEMBER" in the page to the next word shown (its position, meaning,
// spelling, answer box and caret, each a script call into the page), next
// to a bare WebKitGTK evaluate (a window of its own on the same page) and
// one script call into the study window's page, in the same run. The step
// posts its calls without waiting, so it costs the click's way to the
// program, one batch of calls back and the page's own work (page_ms: from
// the step's first call to its caret, mostly the layout the caret forces).
// The page's clock counts whole milliseconds, so a step's time is the
// average over many steps. BM_StepCallsFromHost shows the web engine's own
// part: the same calls posted without a click. Run it on a display, the sides interleaved:
//   scripts/with-xvfb build-release/bench/study_step_bench
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "bench/BareWebKitView.h"
#include "bench/DisplayStart.h"
#include "bench/MedianReporter.h"
#include "bench/OneUnitHome.h"
#include "bench/StudyStepProbe.h"
#include "data/app/PathConfig.h"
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

// A fixed number of steps per repetition: left to choose, the library runs
// as many as a second allows, and a fast machine used up the unit's words
// before the fifth repetition. The unit has words for every repetition asked
// for (20 at least), and some to spare: its last words end the study.
constexpr int kStepsPerRepetition = 1000;

// The repetitions asked for on the command line (--benchmark_repetitions=N).
int RepetitionsAskedFor(int argc, char** argv) {
    constexpr std::string_view flag = "--benchmark_repetitions=";
    int repetitions = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.substr(0, flag.size()) == flag) repetitions = std::atoi(argv[i] + flag.size());
    }
    return repetitions;
}

int WordsFor(int repetitions) {
    return std::max(20, repetitions) * kStepsPerRepetition + 100;
}
constexpr const char* kUnit = bench::OneUnitHome::kUnit;
constexpr const char* kArgument = "apple 苹果 /ˈæp.əl/";

CStudyDlg* g_study = nullptr;
bench::BareWebKitView* g_bare = nullptr;

void BM_BareWebKitEvaluate(benchmark::State& state) {
    const std::string script = std::string("String('") + kArgument + "')";
    for (auto _ : state) {
        if (g_bare->Evaluate(script) != kArgument) {
            state.SkipWithError("the bare evaluate failed");
            return;
        }
    }
}
BENCHMARK(BM_BareWebKitEvaluate)->UseRealTime()->MinTime(1.0);

void BM_PageScriptCall(benchmark::State& state) {
    for (auto _ : state) {
        if (g_study->CallScript("String", kArgument) != kArgument) {
            state.SkipWithError("the script call failed");
            return;
        }
    }
}
BENCHMARK(BM_PageScriptCall)->UseRealTime()->MinTime(1.0);

// The calls of one step, posted by the host and followed by one waited
// call, without the click: what the step's calls cost the web engine (its
// work on the changed text comes before the waited call's answer), next to
// BM_PageScriptCall alone.
void BM_StepCallsFromHost(benchmark::State& state) {
    int position = 0;
    for (auto _ : state) {
        const std::string spell = "word" + std::to_string(++position);
        g_study->PostScript("setNowPos", position % 1000);
        g_study->PostScript("setInfo", std::string("n. 单词 v. 说"), spell, std::string("[w&#604;:d]"));
        g_study->PostScript("add_textbox_btn", spell);
        g_study->PostScript("setCaretPosition");
        if (g_study->CallScript("String", kArgument) != kArgument) {
            state.SkipWithError("the script call failed");
            return;
        }
    }
}
BENCHMARK(BM_StepCallsFromHost)->UseRealTime()->MinTime(1.0);

// The time is the page's own (bench/StudyStepProbe.h).
void BM_StudyStep(benchmark::State& state) {
    CStudyDlg& study = *g_study;
    platform::UiLoop& loop = platform::UiLoop::Current();
    study.CallScript("eval", std::string(bench::kStepProbe));
    double pageMs = 0;
    for (auto _ : state) {
        const tagWord* before = study.CurrentWord();
        if (!before) {
            state.SkipWithError("the unit ran out of words");
            return;
        }
        study.CallScript("eval", std::string(bench::kStepClick));
        if (!loop.RunUntil([&] { return study.CurrentWord() != before && !study.IsBusy(); }, 10s)) {
            state.SkipWithError("no next word");
            return;
        }
        const std::string times = study.CallScript("eval", std::string(bench::kStepTimes)).value_or("-1 0");
        char* rest = nullptr;
        const double ms = std::strtod(times.c_str(), &rest);
        if (ms < 0) {
            state.SkipWithError("the page saw no step");
            return;
        }
        pageMs += std::strtod(rest, nullptr);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["page_ms"] = benchmark::Counter(pageMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StudyStep)->UseManualTime()->Iterations(kStepsPerRepetition);

class RatioReporter : public bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto step = times_.find("BM_StudyStep");
        const auto bare = times_.find("BM_BareWebKitEvaluate");
        const auto call = times_.find("BM_PageScriptCall");
        if (step == times_.end()) return;
        if (bare != times_.end() && bare->second > 0) {
            std::printf("study step / bare WebKitGTK evaluate: %.2fx (aim: at most 2x)\n", step->second / bare->second);
        }
        if (call != times_.end() && call->second > 0) {
            std::printf("study step / one script call into the page: %.2fx\n", step->second / call->second);
            const auto calls = times_.find("BM_StepCallsFromHost");
            if (calls != times_.end()) {
                std::printf("a step's calls posted by the host, then one script call / one script call: %.2fx\n",
                            calls->second / call->second);
            }
        }
    }
};

// Runs the benchmarks once the study window shows its first word, from
// inside its modal loop, then ends it.
class Runner : public platform::MessageWindow {
public:
    Runner(CStudyDlg& study, RatioReporter& reporter) : study_(study), reporter_(reporter) {
        platform::SetTimer(Handle(), 1, 50);
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        if (msg != platform::WM_TIMER || started_ || !study_.CurrentWord() || study_.IsBusy()) return 0;
        started_ = true;
        platform::KillTimer(Handle(), 1);
        benchmark::RunSpecifiedBenchmarks(&reporter_);
        study_.EndDialog(platform::IDOK);
        return 0;
    }

private:
    CStudyDlg& study_;
    RatioReporter& reporter_;
    bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    const int words = WordsFor(RepetitionsAskedFor(argc, argv));
    benchmark::Initialize(&argc, argv);
    if (!bench::StartDisplayFor("study_step_bench")) return 1;
    platform::ScopedMessageBoxRecorder boxes;
    {
        bench::OneUnitHome home("study_step_bench", words, 0);
        CUser* session = home.SignInOffline();

        // The bare view shows the study page too, without the program.
        bench::BareWebKitView bare(600, 40, CStudyDlg::kWidth, CStudyDlg::kHeight);
        if (!bare.Load(CDHtmlDialog::LocalPageUrl(CStudyDlg::kPage), 20s)) {
            std::fprintf(stderr, "study_step_bench: the bare view did not load the page\n");
            return 1;
        }
        g_bare = &bare;

        std::unique_ptr<CUserBook> book = session->GetCurrentBook();
        book->SetCurrentUnitCode(kUnit);
        platform::MessageWindow notify("bench notify");
        CStudyDlg study;
        study.Study(book.get());
        study.SetNotifyWnd(notify.Handle());
        g_study = &study;
        RatioReporter reporter;
        Runner runner(study, reporter);
        study.DoModal();
        g_study = nullptr;
        CUser::DestroyInstance();
    }
    benchmark::Shutdown();
    return 0;
}
