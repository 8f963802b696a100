// Opening the textbook page of a 10,000-word textbook (500 units of 20
// words, 20 KB of MP3 per word): the textbook page gets its textbook and
// fills its page from a fresh snapshot and the unfamiliar-word book, next to
// a bare read of the same textbook file. The page is a FakePage, so what is measured is the
// program's own work, not the browser's. Aim: at most 1.5 times the read.
// The files live in $BOOK_BENCH_DIR, else the system's temporary folder.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/MedianReporter.h"
#include "data/app/PathConfig.h"
#include "data/book/Book.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"
#include "pages/BookDlg.h"
#include "pages/WindowMessages.h"
#include "platform/FakePage.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "ui/SkinFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUnits = 500;
constexpr int kWordsPerUnit = 20;
constexpr std::size_t kSoundBytes = 20 * 1024;
constexpr const char* kBook = "pep7a";

std::string UnitCode(int unit) {
    char code[32];
    std::snprintf(code, sizeof code, "pep7a_unit_%05d", unit);
    return code;
}

std::string WordCode(const std::string& unit, int word) {
    char code[8];
    std::snprintf(code, sizeof code, "_%02d", word);
    return unit + code;
}

// A pupil's data folder with the textbook, its study state and its file.
class BenchHome {
public:
    BenchHome() {
        const char* base = std::getenv("BOOK_BENCH_DIR");
        std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "book_page_bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        ::setenv("LEXMORA_HOME", (root_.string() + "/").c_str(), 1);
        fs::create_directories(root_ / "skin" / "html");
        fs::create_directories(UserDir() / "books");
        skin_ = std::make_unique<ui::ScopedSkinFolder>((root_ / "skin").string() + "/");
        Write();
    }
    ~BenchHome() {
        skin_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    BenchHome(const BenchHome&) = delete;
    BenchHome& operator=(const BenchHome&) = delete;

    // SignIn passes the same two names, "User" and "pupil"; keep them equal in both places.
    fs::path UserDir() const { return root_ / "User" / "pupil"; }
    std::string BookFile() const { return (UserDir() / "books" / (std::string(kBook) + ".bok")).string(); }

private:
    void Write() {
        CDBAccess db;
        db.OpenUserBookDb((UserDir() / "userbook.db").string());
        CBook book;
        book.m_header.code = kBook;
        book.m_header.name = "英语七年级上册";
        SqliteTransaction transaction = db.ScopedTransaction();
        db.ExecDML("insert into BookInfo values(?,1,1,'','','')", {kBook});
        for (int u = 1; u <= kUnits; ++u) {
            const std::string unit = UnitCode(u);
            db.ExecDML("insert into UnitInfo values(?,0,0,0,'','',?,'','')", {unit, kBook});
            auto fileUnit = std::make_unique<tagBookUnit>();
            fileUnit->code = unit;
            fileUnit->name = "Unit " + std::to_string(u);
            fileUnit->wordcount = kWordsPerUnit;
            book.m_units.emplace(unit, std::move(fileUnit));
            for (int w = 1; w <= kWordsPerUnit; ++w) {
                auto word = std::make_unique<tagWord>();
                word->code = WordCode(unit, w);
                word->spell = "word" + std::to_string(u * 100 + w);
                word->phonetic = "[w&#604;:d]";
                word->chinese = "n. 单词";
                word->sound.assign(kSoundBytes, static_cast<std::uint8_t>(w));
                word->soundlen = static_cast<std::int32_t>(kSoundBytes);
                db.ExecDML("insert into WordInfo values(?,0,?,'',0)", {word->code, unit});
                book.m_words.emplace(word->code, std::move(word));
            }
        }
        transaction.Commit();
        if (book.write(BookFile()) != CBook::kOk) std::abort();
    }

    fs::path root_;
    std::unique_ptr<ui::ScopedSkinFolder> skin_;
};

BenchHome& Home() {
    static BenchHome home;
    return home;
}

// Fills the session by hand instead of calling Login, so no service has to run. Home() must come
// first, because the databases opened here are looked for in the folder it prepares.
void SignIn() {
    PrivateInfo info;
    info.user = "pupil";
    info.id = "1001";
    info.offline = 1;
    CUser* session = CUser::GetInstance();
    session->SetSignedInUser(info);
    session->OpenUserDbs("User");
    session->MemoryWords().OpenDb("User");
}

// The book is made and destroyed inside the loop, so each pass reads into an empty book and its
// freeing is timed too.
void BM_ReadTextbookFile(benchmark::State& state) {
    const std::string file = Home().BookFile();
    for (auto _ : state) {
        CBook book;
        if (book.read(file) != CBook::kOk) {
            state.SkipWithError("the textbook file could not be read");
            return;
        }
        benchmark::DoNotOptimize(book.m_words.size());
    }
}
BENCHMARK(BM_ReadTextbookFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The main window's part and the page's: the textbook is set, its page
// completes and is filled. Again: the snapshots share the content read
// before, as long as the file stays as it was. First time: a new session
// each time, so the page's snapshot reads the file.
void OpenTextbookPage(benchmark::State& state, bool firstTime) {
    Home();
    platform::MessageWindow main("Quorvel");
    for (auto _ : state) {
        if (firstTime) {
            state.PauseTiming();
            CUser::DestroyInstance();
            SignIn();
            state.ResumeTiming();
        }
        CBookDlg page(main.Handle());
        page.Create();
        page.SetMainWnd(main.Handle());
        platform::SendMessage(page.Handle(), WM_SET_CURRENT_BOOK, std::string(kBook));
        auto& fake = dynamic_cast<platform::FakePage&>(*page.GetPage());
        fake.FinishLoad();
        if (page.CurrentUnitCode().empty()) {
            state.SkipWithError("the page was not filled");
            return;
        }
        state.PauseTiming();
        page.DestroyWindow();
        platform::UiLoop::Current().RunPending();
        state.ResumeTiming();
    }
}
void BM_OpenTextbookPage(benchmark::State& state) {
    OpenTextbookPage(state, false);
}
BENCHMARK(BM_OpenTextbookPage)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_OpenTextbookPageFirstTime(benchmark::State& state) {
    OpenTextbookPage(state, true);
}
BENCHMARK(BM_OpenTextbookPageFirstTime)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

class RatioReporter : public bench::MedianReporter {
public:
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto read = times_.find("BM_ReadTextbookFile");
        if (read == times_.end() || read->second <= 0) return;
        for (const auto& [name, label] : {std::pair{"BM_OpenTextbookPage", "textbook page"},
                                          std::pair{"BM_OpenTextbookPageFirstTime", "textbook page, first time"}}) {
            const auto page = times_.find(name);
            if (page == times_.end()) continue;
            std::printf("%s / textbook file read: %.2fx (aim: at most 1.5x)\n", label, page->second / read->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    platform::ScopedMessageBoxRecorder boxes;  // a database error would otherwise wait for an answer
    Home();
    SignIn();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The session ends here, before the static BenchHome removes its folder at exit.
    CUser::DestroyInstance();
    benchmark::Shutdown();
    return 0;
}
