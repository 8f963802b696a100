// One review step in the real study window, for a pupil whose
// unfamiliar-word book holds 100 or 50,000 words: from the click on
// "REMEMBER" in the page to the next word shown, studying today's words
// (each answer stores the word's new interval) and studying the book (each
// word's study count goes up). The time is the page's own
// (bench/StudyStepProbe.h); a step's time is the average over the steps of
// a repetition, each repetition in a study window of its own. Goal: the step
// at 50,000 words at most 1.5 times the step at 100. Run it on a display,
// the sizes interleaved:
//   scripts/with-xvfb build-release/bench/review_step_bench
//       --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench/DisplayStart.h"
#include "bench/MedianReporter.h"
#include "bench/ReviewBook.h"
#include "bench/StudyStepProbe.h"
#include "data/wordbook/TodayWords.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "pages/StudyDlg.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "platform/gtk/GtkDisplay.h"

namespace {

using namespace std::chrono_literals;

// Steps per repetition: fewer than the smaller book's words, so every step
// of a window finds a next word.
constexpr int kSteps = 60;

bench::ReviewBooks* g_books = nullptr;

// Runs the steps inside the study window's modal run, once it shows its
// first word, then ends it.
class Steps : public platform::MessageWindow {
public:
    Steps(CStudyDlg& study, benchmark::State& state) : study_(study), state_(state) {
        platform::SetTimer(Handle(), 1, 20);
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        if (msg != platform::WM_TIMER || started_ || !study_.CurrentWord() || study_.IsBusy()) return 0;
        started_ = true;
        platform::KillTimer(Handle(), 1);
        Run();
        study_.EndDialog(platform::IDOK);
        return 0;
    }

private:
    void Run() {
        platform::UiLoop& loop = platform::UiLoop::Current();
        study_.CallScript("eval", std::string(bench::kStepProbe));
        for (auto _ : state_) {
            const tagWord* before = study_.CurrentWord();
            if (!before) {
                state_.SkipWithError("the list ran out of words");
                return;
            }
            study_.CallScript("eval", std::string(bench::kStepClick));
            if (!loop.RunUntil([&] { return study_.CurrentWord() != before && !study_.IsBusy(); }, 10s)) {
                state_.SkipWithError("no next word");
                return;
            }
            const std::string times = study_.CallScript("eval", std::string(bench::kStepTimes)).value_or("-1");
            const double ms = std::strtod(times.c_str(), nullptr);
            if (ms < 0) {
                state_.SkipWithError("the page saw no step");
                return;
            }
            state_.SetIterationTime(ms / 1000.0);
        }
    }

    CStudyDlg& study_;
    benchmark::State& state_;
    bool started_ = false;
};

template <typename Prepare>
void StudySteps(benchmark::State& state, Prepare prepare) {
    platform::MessageWindow notify("bench notify");
    CStudyDlg study;
    prepare(study);
    study.SetNotifyWnd(notify.Handle());
    Steps steps(study, state);
    study.DoModal();
}

// Today's words: a copy of the session's list, as today's page hands it
// over. The list is the one of the first repetition: the steps store new
// intervals, so later lists would hold fewer words.
void BM_TodaysWordsStep(benchmark::State& state) {
    static std::map<int, WordRecordList> lists;
    const int size = static_cast<int>(state.range(0));
    CUser& session = g_books->SignInAs(size);
    if (!lists.count(size)) {
        session.GenerateTodayWords();
        lists[size] = session.TodayWords()->Words();
    }
    CTodayWords words;
    for (const WordRecordPtr& record : lists[size]) words.Append(record);
    StudySteps(state, [&](CStudyDlg& study) { study.studyTodayWords(&words); });
}
BENCHMARK(BM_TodaysWordsStep)->Arg(100)->Arg(50000)->UseManualTime()->Iterations(kSteps)->Unit(benchmark::kMillisecond);

// The book: a copy of the unfamiliar-word page's list.
void BM_UnfamiliarWordsStep(benchmark::State& state) {
    CUser& session = g_books->SignInAs(static_cast<int>(state.range(0)));
    CUnfamiliarWords book;
    book.SetWords(session.Unfamiliar().GetUnfamiliarWordsInfo());
    StudySteps(state, [&](CStudyDlg& study) { study.studyUnfamiliarWords(&book); });
}
BENCHMARK(BM_UnfamiliarWordsStep)
    ->Arg(100)
    ->Arg(50000)
    ->UseManualTime()
    ->Iterations(kSteps)
    ->Unit(benchmark::kMillisecond);

class RatioReporter : public bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [step, sizes] : byArgs_) {
            const auto small = sizes.find("100");
            const auto large = sizes.find("50000");
            if (small == sizes.end() || large == sizes.end() || small->second <= 0) continue;
            std::printf("%s: 50000 words / 100 words: %.2fx (aim: at most 1.5x)\n", step.c_str(),
                        large->second / small->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!bench::StartDisplayFor("review_step_bench")) return 1;
    platform::ScopedMessageBoxRecorder boxes;
    {
        bench::ReviewBooks books;
        g_books = &books;
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        g_books = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
