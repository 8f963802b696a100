// Writing and reading a textbook file of 1,000 words with 20 KB of MP3 each,
// against a plain sequential write and read of a file of the same size.
// The files live in $BOOK_BENCH_DIR, else the system's temporary folder.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/book/Book.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWords = 1000;
constexpr std::size_t kSoundBytes = 20 * 1024;
constexpr std::size_t kBlock = 1 << 20;

// A folder of our own for the run, removed at exit.
class BenchFolder {
public:
    BenchFolder() {
        const char* base = std::getenv("BOOK_BENCH_DIR");
        std::string pattern = ((base ? fs::path(base) : fs::temp_directory_path()) / "book_bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~BenchFolder() { fs::remove_all(path_); }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

BenchFolder& Folder() {
    static BenchFolder folder;
    return folder;
}

// Built by appending: GCC 12 warns falsely (-Wrestrict) on "W" + to_string().
std::string Numbered(const char* prefix, int number) {
    std::string text(prefix);
    text += std::to_string(number);
    return text;
}

std::unique_ptr<CBook> MakeSampleBook() {
    auto book = std::make_unique<CBook>();
    book->m_header.name = "\xE8\x8B\xB1\xE8\xAF\xAD 7A";  // 英语 7A
    book->m_header.code = "PEP7A";
    for (int u = 0; u < 20; ++u) {
        auto unit = std::make_unique<tagBookUnit>();
        unit->code = Numbered("PEP7A-U", 100 + u);
        unit->name = "Unit " + std::to_string(u + 1);
        unit->wordcount = kWords / 20;
        book->m_units.emplace(unit->code, std::move(unit));
    }
    for (int i = 0; i < kWords; ++i) {
        auto word = std::make_unique<tagWord>();
        word->code = Numbered("W", 100000 + i);
        word->spell = "word" + std::to_string(i);
        word->phonetic = "w&#604;:d";
        word->chinese = "n. \xE5\x8D\x95\xE8\xAF\x8D";  // n. 单词
        word->soundurl = "mp3/" + word->code + ".mp3";
        word->sound.assign(kSoundBytes, static_cast<std::uint8_t>(i));
        word->soundlen = static_cast<std::int32_t>(kSoundBytes);
        book->m_words.emplace(word->code, std::move(word));
    }
    return book;
}

// write() is not const: it records its LastError().
CBook& SampleBook() {
    static std::unique_ptr<CBook> book = MakeSampleBook();
    return *book;
}

const std::string& BookPath() {
    static const std::string path = [] {
        std::string p = Folder().File("sample.bok");
        if (SampleBook().write(p) != 0) std::abort();
        return p;
    }();
    return path;
}

std::size_t BookSize() {
    return static_cast<std::size_t>(fs::file_size(BookPath()));
}

bool PlainWrite(const std::string& path, std::size_t size, bool sync) {
    static const std::vector<char> block(kBlock, 'x');
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    for (std::size_t left = size; ok && left > 0;) {
        std::size_t n = std::min(left, kBlock);
        ok = ::write(fd, block.data(), n) == static_cast<ssize_t>(n);
        left -= n;
    }
    if (sync) ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

std::size_t PlainRead(const std::string& path) {
    static std::vector<char> block(kBlock);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t total = 0;
    for (ssize_t n; (n = ::read(fd, block.data(), block.size())) > 0;) total += static_cast<std::size_t>(n);
    ::close(fd);
    return total;
}

// CBook::write makes its file durable (fsync) before it replaces the old one.
void BM_BookWrite(benchmark::State& state) {
    CBook& book = SampleBook();
    std::string path = Folder().File("written.bok");
    for (auto _ : state) {
        if (book.write(path) != 0) state.SkipWithError(book.LastError().c_str());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BookSize()));
}

void BM_PlainWrite(benchmark::State& state) {
    const bool sync = state.range(0) != 0;
    std::string path = Folder().File("plain.bin");
    for (auto _ : state) {
        if (!PlainWrite(path, BookSize(), sync)) state.SkipWithError("plain write failed");
    }
    state.SetLabel(sync ? "with fsync" : "no fsync");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BookSize()));
}

// Heap held by the read book relative to the file's size, from mallinfo2;
// freeing the book is outside the timing.
void BM_BookRead(benchmark::State& state) {
    const std::string& path = BookPath();
    CBook book;
    double heapRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        book.Clear();
        double before = static_cast<double>(mallinfo2().uordblks);
        state.ResumeTiming();
        if (book.read(path) != 0) state.SkipWithError(book.LastError().c_str());
        state.PauseTiming();
        heapRatio = (static_cast<double>(mallinfo2().uordblks) - before) / static_cast<double>(BookSize());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BookSize()));
    state.counters["heap_per_file_byte"] = heapRatio;
    state.counters["words"] = static_cast<double>(book.m_words.size());
}

void BM_PlainRead(benchmark::State& state) {
    const std::string& path = BookPath();
    for (auto _ : state) {
        if (PlainRead(path) != BookSize()) state.SkipWithError("plain read failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BookSize()));
}

// The least any reader must do that keeps the sounds as std::vector bytes:
// the plain read through a buffer plus one copy of each sound into a vector
// of its own (the layout is known here, nothing is decoded or checked).
void BM_PlainReadIntoVectors(benchmark::State& state) {
    const std::string& path = BookPath();
    std::vector<std::uint8_t> buffer(256 * 1024);
    std::vector<std::vector<std::uint8_t>> sounds;
    for (auto _ : state) {
        state.PauseTiming();
        sounds.clear();
        sounds.reserve(kWords);
        state.ResumeTiming();
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t pos = 0, end = 0, offset = 0;
        std::size_t soundAt = 4 + 672 + 20 * 84 + 1148;
        std::vector<std::uint8_t> sound;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0; offset += end) {
            end = static_cast<std::size_t>(n);
            for (pos = 0; pos < end;) {
                if (offset + pos < soundAt) {
                    pos = std::min(end, soundAt - offset);
                    if (pos < end) sound.reserve(kSoundBytes);
                    continue;
                }
                std::size_t take = std::min(end - pos, kSoundBytes - sound.size());
                sound.insert(sound.end(), buffer.data() + pos, buffer.data() + pos + take);
                pos += take;
                if (sound.size() == kSoundBytes) {
                    sounds.push_back(std::move(sound));
                    sound = {};
                    soundAt += kSoundBytes + 1148;
                }
            }
        }
        ::close(fd);
        if (sounds.size() != kWords) state.SkipWithError("layout not as expected");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BookSize()));
}

// The least any reader must do that keeps the file's bytes in memory: one
// block of the file's size, not filled first, and one read into it; the
// block is freed outside the timing, as the book is in BM_BookRead.
void BM_PlainReadIntoBlock(benchmark::State& state) {
    const std::string& path = BookPath();
    const std::size_t size = BookSize();
    std::shared_ptr<std::uint8_t[]> block;
    for (auto _ : state) {
        state.PauseTiming();
        block.reset();
        state.ResumeTiming();
        block = std::make_shared_for_overwrite<std::uint8_t[]>(size);
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::size_t total = 0;
        for (ssize_t n; total < size && (n = ::read(fd, block.get() + total, size - total)) > 0;) {
            total += static_cast<std::size_t>(n);
        }
        ::close(fd);
        if (total != size) state.SkipWithError("plain read failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * BookSize()));
}

BENCHMARK(BM_BookWrite)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWrite)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadIntoVectors)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadIntoBlock)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
