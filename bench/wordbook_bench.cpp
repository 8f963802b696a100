// Loading the unfamiliar-word book and picking today's review list for 5,000
// words with 20 KB of MP3 each, against the sqlite3 command-line tool reading
// the two scheduling columns of the same table ("select AddDate, State"),
// started as a child process and timed in the same run. The counters give
// the ratio to the tool and the memory held after loading (mallinfo2) next
// to the sounds' total. For scale, the tool also reads the columns the book
// needs: those after the sound column lie behind each sound's overflow pages.
// The book lives in $WORDBOOK_BENCH_DIR, else the system's temporary folder.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/wordbook/UnfamiliarWords.h"
#include "platform/Clock.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWords = 5000;
constexpr std::size_t kSoundBytes = 20 * 1024;
constexpr int kToolRuns = 5;
constexpr const char* kToolQuery = "select AddDate, State from UnfamiliarWords";
constexpr const char* kToolBookColumnsQuery =
    "PRAGMA mmap_size=536870912; select Code, State, Flag, AddDate, NextReviewDate, Spell, Pronunciation, "
    "Phoneme, Chinese, Profile, UnitCode, Size, Study_Count, Hard_Count, nSign, Local_Study_Count, phonetic "
    "from UnfamiliarWords";

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// A folder and a book of our own for the run, removed at exit.
class BenchBook {
public:
    BenchBook() {
        const char* base = std::getenv("WORDBOOK_BENCH_DIR");
        std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "wordbook_bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        folder_ = pattern;
        Fill();
    }
    ~BenchBook() { fs::remove_all(folder_); }
    BenchBook(const BenchBook&) = delete;
    BenchBook& operator=(const BenchBook&) = delete;

    std::string Path() const { return (folder_ / "UnfamiliarWordsInfo.db").string(); }

private:
    // Every other word is due now; the others were added a moment ago.
    void Fill() {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(Path());
        const std::time_t now = platform::CurrentClock().Now();
        SqliteTransaction transaction = db.ScopedTransaction();
        for (int i = 0; i < kWords; ++i) {
            std::string code = "W";  // appended, not added, for GCC 12's -Wrestrict
            code += std::to_string(100000 + i);
            std::string spell = "spell";
            spell += code;
            std::vector<std::uint8_t> sound(kSoundBytes);
            for (std::size_t b = 0; b < sound.size(); ++b) sound[b] = static_cast<std::uint8_t>(b * 31 + i);
            const std::time_t added = (i % 2 == 0) ? now - 3 * 86400 : now - 60;
            db.ExecDML("insert into UnfamiliarWords values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       {std::string("1234"), code, std::int64_t{2}, std::int64_t{0}, FormatTime(added),
                        FormatTime(added + 2 * 86400), spell, "pron", "phoneme", "\xE6\x84\x8F\xE6\x80\x9D", "profile",
                        "PEP7A-U101", sound, static_cast<std::int64_t>(sound.size()), std::int64_t{1}, std::int64_t{3},
                        std::int64_t{0}, std::int64_t{0}, "f&#240;"});
        }
        transaction.Commit();
    }

    fs::path folder_;
};

BenchBook& Book() {
    static BenchBook book;
    return book;
}

// The tool's run: spawn, read its whole output through a pipe, wait.
Clock::duration RunSqliteTool(const std::string& path, const char* sql, std::size_t& outputBytes) {
    const auto start = Clock::now();
    int fds[2];
    if (::pipe(fds) != 0) return Clock::duration::zero();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string program = "sqlite3";
    std::string query = sql;
    std::string file = path;
    char* argv[] = {program.data(), file.data(), query.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "sqlite3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    outputBytes = 0;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) outputBytes += static_cast<std::size_t>(n);
    ::close(fds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return Clock::duration::zero();
    }
    return Clock::now() - start;
}

// The median of a few runs of the tool, or zero when it cannot be run.
Clock::duration SqliteToolTime(const std::string& path, const char* sql) {
    std::vector<Clock::duration> runs;
    for (int i = 0; i < kToolRuns; ++i) {
        std::size_t bytes = 0;
        const Clock::duration run = RunSqliteTool(path, sql, bytes);
        if (run == Clock::duration::zero() || bytes == 0) return Clock::duration::zero();
        runs.push_back(run);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

std::size_t HeapInUse() {
    return mallinfo2().uordblks;
}

void AddComparison(benchmark::State& state, double oursMs) {
    const Clock::duration tool = SqliteToolTime(Book().Path(), kToolQuery);
    const Clock::duration toolBookColumns = SqliteToolTime(Book().Path(), kToolBookColumnsQuery);
    if (tool == Clock::duration::zero() || toolBookColumns == Clock::duration::zero()) {
        state.SkipWithError("the sqlite3 tool cannot be run");
        return;
    }
    state.counters["ours_ms"] = oursMs;
    state.counters["sqlite3_ms"] = Ms(tool);
    state.counters["x_sqlite3"] = oursMs / Ms(tool);
    state.counters["sqlite3_book_columns_ms"] = Ms(toolBookColumns);
    state.counters["x_sqlite3_book_columns"] = oursMs / Ms(toolBookColumns);
}

// Memory the loaded objects hold, next to the sounds of every word.
template <class Load>
void AddMemory(benchmark::State& state, Load load) {
    malloc_trim(0);
    const std::size_t before = HeapInUse();
    auto held = load();
    const std::size_t after = HeapInUse();
    benchmark::DoNotOptimize(held);
    const double soundsMb = static_cast<double>(kWords) * kSoundBytes / (1024.0 * 1024.0);
    const double heldMb = static_cast<double>(after > before ? after - before : 0) / (1024.0 * 1024.0);
    state.counters["held_MB"] = heldMb;
    state.counters["sounds_MB"] = soundsMb;
    state.counters["held_per_sounds"] = heldMb / soundsMb;
}

template <class Work>
double TimedLoop(benchmark::State& state, Work work) {
    double totalMs = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        work();
        const auto elapsed = Clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        totalMs += Ms(elapsed);
    }
    return totalMs / static_cast<double>(state.iterations());
}

void BM_LoadBook(benchmark::State& state) {
    const wordbook::BookLocation location(Book().Path());
    const double oursMs = TimedLoop(state, [&] {
        CUnfamiliarWords book(location);
        benchmark::DoNotOptimize(book.GetUnfamiliarWordsInfo());
    });
    AddComparison(state, oursMs);
    AddMemory(state, [&] {
        auto book = std::make_unique<CUnfamiliarWords>(location);
        book->GetUnfamiliarWordsInfo();
        return book;
    });
}
BENCHMARK(BM_LoadBook)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TodayList(benchmark::State& state) {
    const wordbook::BookLocation location(Book().Path());
    int due = 0;
    const double oursMs = TimedLoop(state, [&] {
        CUnfamiliarWords book(location);
        const std::unique_ptr<CTodayWords> today = book.getTodayWords();
        due = today->GetCount();
    });
    state.counters["due_words"] = due;
    AddComparison(state, oursMs);
    AddMemory(state, [&] {
        auto book = std::make_unique<CUnfamiliarWords>(location);
        return std::make_pair(book->getTodayWords(), std::move(book));
    });
}
BENCHMARK(BM_TodayList)->UseManualTime()->Unit(benchmark::kMillisecond);

// For scale: the full loader of the database gateway, which holds every sound.
void BM_FullLoaderWithSounds(benchmark::State& state) {
    const double oursMs = TimedLoop(state, [&] {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(Book().Path());
        benchmark::DoNotOptimize(db.GetAllUnfamiliarWords());
    });
    AddComparison(state, oursMs);
    AddMemory(state, [&] {
        CDBAccess db;
        db.OpenUnfamiliarWordsDb(Book().Path());
        return db.GetAllUnfamiliarWords();
    });
}
BENCHMARK(BM_FullLoaderWithSounds)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Sqlite3Tool(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const Clock::duration run = RunSqliteTool(Book().Path(), kToolQuery, bytes);
        if (run == Clock::duration::zero()) {
            state.SkipWithError("the sqlite3 tool cannot be run");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(run).count());
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Sqlite3Tool)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
