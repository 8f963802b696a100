// A sign-in whose account holds three textbooks of 300 words each with a
// 20 KB pronunciation per word, against the local service on loopback,
// next to one plain sequential client that fetches the same replies and
// files, each also with one core kept busy by a spinning thread. The data
// set and the users' folders live in a folder of our own under
// $LOGIN_BENCH_DIR, else the system's temporary folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/common/Settings.h"
#include "data/net/HttpRequest.h"
#include "data/session/User.h"
#include "pages/WindowMessages.h"
#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "service/AccountEndpoints.h"
#include "service/BookEndpoints.h"
#include "service/LocalService.h"
#include "service/SampleData.h"

namespace {

namespace fs = std::filesystem;

// Together these give 3 * 10 * 30 = 900 words, each with 20,480 bytes of sound, so one run of
// either client moves about 18.4 MB of sound besides the replies.
constexpr int kBooks = 3;
constexpr int kUnits = 10;
constexpr int kWordsPerUnit = 30;
constexpr std::size_t kSoundBytes = 20 * 1024;
constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-password";

std::string BookCode(int b) {
    return "bk" + std::to_string(b);
}
std::string UnitCode(int b, int u) {
    char text[32];
    std::snprintf(text, sizeof text, "bk%d_unit_%05d", b, u);  // 16 characters
    return text;
}
std::string WordCode(int b, int u, int w) {
    // Counting from 100 keeps the suffix three digits wide, so the codes of a unit sort in word
    // order: the first ends in _100, the last in _129.
    return UnitCode(b, u) + "_" + std::to_string(100 + w);
}

void WriteText(const fs::path& path, const std::string& text) {
    // An ofstream creates no folders, so they must exist first. The unnamed stream closes at the
    // end of its statement, so the file is complete when the function returns.
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// An MP3 frame header followed by filler bytes.
std::string Sound(int seed) {
    // The mask keeps the filler byte within 0 to 127, so 0xFF occurs nowhere but at the start.
    // Seed 1075 (book 1, unit 1, word 25) gives 1075 - 1024 = 51.
    std::string bytes(kSoundBytes, static_cast<char>(seed & 0x7F));
    bytes[0] = static_cast<char>(0xFF);
    bytes[1] = static_cast<char>(0xF3);
    return bytes;
}

// Writes the textbook's XML and, along the way, one sound file for each word at the path that its
// soundurl names.
void WriteBook(const fs::path& folder, int b) {
    std::string xml = "<book_content ver=\"1\" name=\"Book " + std::to_string(b) + "\" code=\"" + BookCode(b) +
                      "\" grade=\"g\" pressname=\"p\" typename=\"t\" unitcount=\"" + std::to_string(kUnits) + "\">\n";
    for (int u = 0; u < kUnits; ++u) {
        xml += "<unit code=\"" + UnitCode(b, u) + "\" wordcount=\"" + std::to_string(kWordsPerUnit) + "\"><name>Unit " +
               std::to_string(u) + "</name>\n";
        for (int w = 0; w < kWordsPerUnit; ++w) {
            const std::string code = WordCode(b, u, w);
            const std::string path = "/sounds/" + BookCode(b) + "/" + code + ".mp3";
            xml +=
                "<word code=\"" + code + "\" spell=\"word" + std::to_string(w) +
                "\" pronunciation=\"p\" phonetic=\"[w]\" phoneme=\"w\" chinese=\"词\" profile=\"a word\" soundurl=\"" +
                path + "\"/>\n";
            // The leading slash has to go: joined to an absolute path, fs::path would drop the
            // folder before it and the file would land under the root of the file system. The
            // factors 1000 and 50 keep the seeds of different words apart as long as a unit has at
            // most 50 words.
            WriteText(folder / "files" / path.substr(1), Sound(b * 1000 + u * 50 + w));
        }
        xml += "</unit>\n";
    }
    WriteText(folder / "books" / (BookCode(b) + ".xml"), xml + "</book_content>\n");
}

// User, password and the id 2001 must agree with what both benchmarks send. The first book alone
// is marked as current.
void WriteDataSet(const fs::path& folder) {
    std::string accounts =
        "<accounts>\n<guest user=\"guest\" password=\"g\" id=\"-1\" nickname=\"g\" type=\"0\" "
        "downcount=\"1\" />\n<account user=\"" +
        std::string(kUser) + "\" password=\"" + kPassword + "\" id=\"2001\" nickname=\"b\" type=\"1\">\n";
    for (int b = 0; b < kBooks; ++b) {
        WriteBook(folder, b);
        accounts += "<book code=\"" + BookCode(b) + "\" state=\"0\" iscurrent=\"" + (b == 0 ? "1" : "0") + "\" />\n";
    }
    WriteText(folder / "accounts.xml", accounts + "</account>\n</accounts>\n");
}

// One core kept busy while a run lasts, as another program of the pupil's
// would: a thread of normal priority that never waits.
class BusyCore {
public:
    // With busy false no thread starts and thread_ stays empty, so the idle and the loaded run can
    // share the same code.
    explicit BusyCore(bool busy) {
        if (busy)
            thread_ = std::thread([this] {
                // Relaxed order is enough, as the flag guards no other data; being atomic, it is
                // still read anew on each turn.
                while (!stop_.load(std::memory_order_relaxed)) {}
            });
    }
    ~BusyCore() {
        // The flag must be set before the join, which would otherwise wait forever. A std::thread
        // destroyed while still joinable ends the program.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Turns the session's closing message into a flag that the benchmark's loop can poll. Each sign-in
// gets a new window, so the flag starts out false.
class DoneWindow : public platform::MessageWindow {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        if (msg == WM_LOGINDONE) done = true;
        return 0;
    }
    bool done = false;
};

// The data set, the service on it and the settings pointed at it, once per run.
class BenchWorld {
public:
    // The order matters: the files are written before SampleData is given their folder, and the
    // addresses are read from the service once it has started.
    BenchWorld() {
        const char* base = std::getenv("LOGIN_BENCH_DIR");
        // An empty variable counts as unset. The process id keeps the folders of two simultaneous
        // runs apart.
        root_ = fs::path(base && *base ? base : fs::temp_directory_path().string()) /
                ("lexmora-login-bench-" + std::to_string(::getpid()));
        WriteDataSet(root_ / "data");
        data_ = std::make_shared<service::SampleData>(root_ / "data");
        service::LocalService::Options options;
        options.fileRoot = data_->FilesFolder();
        service_.Start(options);
        service::RegisterAccountEndpoints(service_, data_);
        service::RegisterBookEndpoints(service_, data_);
        Settings::Override(Setting::ServiceUrl, service_.BaseUrl());
        Settings::Override(Setting::FileServerUrl, service_.FileUrl());
    }
    ~BenchWorld() {
        // The service stops before the folder it serves from is removed.
        service_.Stop();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // A data folder of its own, so that every sign-in downloads everything.
    std::string NewHome() {
        const fs::path home = root_ / ("home" + std::to_string(++homes_));
        fs::create_directories(home);
        return home.string() + "/";
    }
    void DropHome(const std::string& home) {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
    service::SampleData& Data() { return *data_; }

private:
    fs::path root_;
    std::shared_ptr<service::SampleData> data_;
    service::LocalService service_;
    int homes_ = 0;
};

// Built on the first call, which both benchmarks make ahead of their timed loop, so writing the
// data set is not measured. Later runs share the same world.
BenchWorld& World() {
    static BenchWorld world;
    return world;
}

// Timed is the stretch from the call of Login until WM_LOGINDONE reaches the window; making the
// folder and ending the session fall into the pauses.
void BM_SignIn(benchmark::State& state) {
    BenchWorld& world = World();
    platform::ScopedUiLoop loop;
    const BusyCore busy(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        const std::string home = world.NewHome();
        ::setenv("LEXMORA_HOME", home.c_str(), 1);
        DoneWindow window;
        CUser* session = CUser::GetInstance();
        // Set before Login, so that the message has a window to go to.
        session->SetNotifyWindow(window.Handle(), kLoginMessages);
        state.ResumeTiming();

        if (session->Login(kUser, kPassword).user.empty()) state.SkipWithError("login refused");
        // Runs the loop so that messages are delivered while waiting; the limit turns a sign-in
        // that never finishes into a reported error.
        if (!loop->RunUntil([&] { return window.done; }, std::chrono::minutes(5))) state.SkipWithError("no end");

        state.PauseTiming();
        // The session ends before its folder is removed and while its notify window still exists;
        // the next iteration then begins with a new one.
        CUser::DestroyInstance();
        world.DropHome(home);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBooks * kUnits * kWordsPerUnit);
}

// The same replies and files, one after the other, kept in memory only.
void BM_PlainSequentialClient(benchmark::State& state) {
    // This also makes sure the service is running and the settings point at it when this benchmark
    // runs alone.
    BenchWorld& world = World();
    CHttpRequest http;
    std::vector<std::uint8_t> buffer;
    std::size_t bytes = 0;
    const BusyCore busy(state.range(0) != 0);
    for (auto _ : state) {
        const std::string base = Settings::ServiceUrl();
        const std::string login = BuildUrl(base, "/login/", {{"user", kUser}, {"pwd", kPassword}, {"has_word", "1"}});
        bytes += http.Get(login).value.size();
        for (int b = 0; b < kBooks; ++b) {
            bytes += http.Get(BuildUrl(base, "/getbook/",
                                       {{"userid", "2001"}, {"bookcode", BookCode(b)}, {"has_code", "1"}}))
                         .value.size();
            // The word list comes straight from the data set in this process, so no reply is
            // parsed. An iteration makes 1 + 3 + 900 = 904 requests.
            for (const auto& [code, attributes] : world.Data().FindTextbook(BookCode(b))->words) {
                for (const auto& [name, value] : attributes) {
                    if (name == "soundurl") bytes += HttpGetToMemory(Settings::FileServerUrl() + value, buffer).value;
                }
            }
        }
    }
    benchmark::DoNotOptimize(bytes);
    // The same count as in BM_SignIn, 900 words per iteration, so the two rates compare directly.
    state.SetItemsProcessed(state.iterations() * kBooks * kUnits * kWordsPerUnit);
}

// The argument: 1 with one core kept busy meanwhile.
BENCHMARK(BM_SignIn)->ArgName("busy_core")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
// Arguments, unit and minimum time match those of BM_SignIn, so each run has its counterpart.
BENCHMARK(BM_PlainSequentialClient)
    ->ArgName("busy_core")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

}  // namespace

BENCHMARK_MAIN();
