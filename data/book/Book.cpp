#include "data/book/Book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "data/book/BookText.h"
#include "data/common/ErrorReport.h"
#include "data/common/ReplacementFile.h"

namespace {

// The textbook file's fixed sizes and field places. Every record is
// serialised field by field; nothing depends on how a struct is laid out.
constexpr std::size_t kVersionSize = 4;
constexpr std::size_t kHeaderSize = 672;
constexpr std::size_t kUnitSize = 84;
constexpr std::size_t kWordSize = 1148;

struct Field {
    std::size_t offset;
    std::size_t width;
};

namespace header {
constexpr Field name{0, 200}, code{200, 16}, typename_{216, 50}, pressname{266, 202};
constexpr std::size_t unitcount = 468;
constexpr Field grade{472, 150}, ver{622, 50};
}  // namespace header

namespace unit {
constexpr Field name{0, 60}, code{60, 20};
constexpr std::size_t wordcount = 80;
}  // namespace unit

namespace word {
constexpr Field code{0, 20}, spell{20, 50}, pronunciation{70, 50}, phoneme{120, 200}, chinese{320, 256},
    profile{576, 256};
constexpr std::size_t soundlen = 832;
constexpr Field soundurl{836, 260}, phonetic{1096, 52};
}  // namespace word

using HeaderRecord = std::array<char, kHeaderSize>;
using UnitRecord = std::array<char, kUnitSize>;
using WordRecord = std::array<char, kWordSize>;

// A text field: CP936 with references for what it cannot hold, cut so that
// its NUL fits; the record is zero already, which pads the rest.
void PutText(char* record, Field field, const std::string& utf8) {
    std::string bytes = BookTextBytes(utf8, field.width - 1);
    std::memcpy(record + field.offset, bytes.data(), bytes.size());
}

void PutInt32(char* record, std::size_t offset, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// A field without a NUL (not written by us) is taken whole, never read past.
std::string GetText(const char* record, Field field) {
    const char* begin = record + field.offset;
    const void* nul = std::memchr(begin, '\0', field.width);
    std::size_t length = nul ? static_cast<const char*>(nul) - begin : field.width;
    return BookTextFromBytes(std::string_view(begin, length));
}

std::int32_t GetInt32(const char* record, std::size_t offset) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(record[offset + i]);
    return static_cast<std::int32_t>(bits);
}

HeaderRecord EncodeHeader(const tagBookHeader& h, std::int32_t unitCount) {
    HeaderRecord r{};
    PutText(r.data(), header::name, h.name);
    PutText(r.data(), header::code, h.code);
    PutText(r.data(), header::typename_, h.typename_);
    PutText(r.data(), header::pressname, h.pressname);
    PutInt32(r.data(), header::unitcount, unitCount);
    PutText(r.data(), header::grade, h.grade);
    PutText(r.data(), header::ver, h.ver);
    return r;
}

tagBookHeader DecodeHeader(const char* r) {
    tagBookHeader h;
    h.name = GetText(r, header::name);
    h.code = GetText(r, header::code);
    h.typename_ = GetText(r, header::typename_);
    h.pressname = GetText(r, header::pressname);
    h.unitcount = GetInt32(r, header::unitcount);
    h.grade = GetText(r, header::grade);
    h.ver = GetText(r, header::ver);
    return h;
}

UnitRecord EncodeUnit(const tagBookUnit& u) {
    UnitRecord r{};
    PutText(r.data(), unit::name, u.name);
    PutText(r.data(), unit::code, u.code);
    PutInt32(r.data(), unit::wordcount, u.wordcount);
    return r;
}

std::unique_ptr<tagBookUnit> DecodeUnit(const char* r) {
    auto u = std::make_unique<tagBookUnit>();
    u->name = GetText(r, unit::name);
    u->code = GetText(r, unit::code);
    u->wordcount = GetInt32(r, unit::wordcount);
    return u;
}

// The sound length written is the number of bytes that follow, whatever the
// record's soundlen says, so the file never announces bytes it lacks.
WordRecord EncodeWord(const tagWord& w) {
    WordRecord r{};
    PutText(r.data(), word::code, w.code);
    PutText(r.data(), word::spell, w.spell);
    PutText(r.data(), word::pronunciation, w.pronunciation);
    PutText(r.data(), word::phoneme, w.phoneme);
    PutText(r.data(), word::chinese, w.chinese);
    PutText(r.data(), word::profile, w.profile);
    if (w.sound.size() > INT32_MAX) throw std::length_error("the sound of word " + w.code + " is too long");
    PutInt32(r.data(), word::soundlen, static_cast<std::int32_t>(w.sound.size()));
    PutText(r.data(), word::soundurl, w.soundurl);
    PutText(r.data(), word::phonetic, w.phonetic);
    return r;
}

std::unique_ptr<tagWord> DecodeWord(const char* r) {
    auto w = std::make_unique<tagWord>();
    w->code = GetText(r, word::code);
    w->spell = GetText(r, word::spell);
    w->pronunciation = GetText(r, word::pronunciation);
    w->phoneme = GetText(r, word::phoneme);
    w->chinese = GetText(r, word::chinese);
    w->profile = GetText(r, word::profile);
    w->soundlen = GetInt32(r, word::soundlen);
    w->soundurl = GetText(r, word::soundurl);
    w->phonetic = GetText(r, word::phonetic);
    return w;
}

// The file orders records by their codes as stored, that is in CP936 and cut
// to the field; in memory the codes are UTF-8, whose order differs from
// CP936's for Chinese characters. So the writer sorts by the stored form.
template <typename Map>
std::vector<const typename Map::mapped_type::element_type*> InFileOrder(const Map& map, Field codeField) {
    using Record = typename Map::mapped_type::element_type;
    std::vector<std::pair<std::string, const Record*>> keyed;
    keyed.reserve(map.size());
    for (const auto& [code, record] : map) {
        keyed.emplace_back(BookTextBytes(code, codeField.width - 1), record.get());
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return BookCodeLess{}(a.first, b.first); });
    std::vector<const Record*> ordered;
    ordered.reserve(keyed.size());
    for (const auto& entry : keyed) ordered.push_back(entry.second);
    return ordered;
}

std::system_error LastSystemError(const char* call) {
    int code = errno;  // before anything else can change it
    return std::system_error(code, std::generic_category(), call);
}

// Buffered writes; large blocks such as sounds go straight out.
class FileWriter {
public:
    explicit FileWriter(ReplacementFile& file) : file_(file) { buffer_.reserve(kBufferSize); }

    void Put(const void* data, std::size_t size) {
        const char* bytes = static_cast<const char*>(data);
        if (buffer_.size() + size > kBufferSize) Flush();
        if (size >= kBufferSize) {
            file_.Write(bytes, size);
        } else {
            buffer_.insert(buffer_.end(), bytes, bytes + size);
        }
    }

    void Flush() {
        file_.Write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

private:
    static constexpr std::size_t kBufferSize = 1 << 20;

    ReplacementFile& file_;
    std::vector<char> buffer_;
};

void WriteBook(FileWriter& out, const CBook& book) {
    std::array<char, kVersionSize> version{};
    PutText(version.data(), Field{0, kVersionSize}, book.m_version);
    out.Put(version.data(), kVersionSize);
    out.Put(EncodeHeader(book.m_header, static_cast<std::int32_t>(book.m_units.size())).data(), kHeaderSize);
    for (const tagBookUnit* u : InFileOrder(book.m_units, unit::code)) {
        out.Put(EncodeUnit(*u).data(), kUnitSize);
    }
    for (const tagWord* w : InFileOrder(book.m_words, word::code)) {
        out.Put(EncodeWord(*w).data(), kWordSize);
        out.Put(w->sound.data(), w->sound.size());
    }
    out.Flush();
}

// What is wrong with a damaged file, in words for LastError().
class BookDamage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file goes into one block of its size, not filled first, a piece at
// a time: records are decoded where they lie while their piece is fresh in
// the cache, and each word's sound is a view into the block, so a file's
// sounds cost no allocation and no copy of their own. Remaining() is what
// the file's size leaves, so every announced count is checked against it
// before it is believed; a file that shrinks meanwhile, or a read error,
// ends the reading.
class FileReader {
public:
    FileReader(int fd, std::uint64_t fileSize) : fd_(fd), size_(ToSize(fileSize)) {
        if (size_ > 0) block_ = std::make_shared_for_overwrite<std::uint8_t[]>(size_);
    }

    std::uint64_t Remaining() const { return size_ - pos_; }

    // A record of size bytes, read where it lies; the caller has checked Remaining().
    const char* Take(std::size_t size) {
        Have(size);
        const char* record = reinterpret_cast<const char*>(block_.get() + pos_);
        pos_ += size;
        return record;
    }

    // A sound of size bytes: a view into the block, which it keeps alive.
    // The caller has checked Remaining().
    SharedBytes GetSound(std::size_t size) {
        Have(size);
        SharedBytes sound(block_, block_.get() + pos_, size);
        pos_ += size;
        return sound;
    }

private:
    static constexpr std::size_t kPiece = 256 * 1024;

    static std::size_t ToSize(std::uint64_t fileSize) {
        if (fileSize > SIZE_MAX) throw BookDamage("the file is too large to be read");
        return static_cast<std::size_t>(fileSize);
    }

    // Reads on until size bytes from pos_ are in the block.
    void Have(std::size_t size) {
        while (end_ - pos_ < size) {
            const std::size_t want = std::min(size_ - end_, std::max(kPiece, size - (end_ - pos_)));
            const ssize_t n = want == 0 ? 0 : ::read(fd_, block_.get() + end_, want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw LastSystemError("read");
            if (n == 0) throw BookDamage("the file ended early");
            end_ += static_cast<std::size_t>(n);
        }
    }

    int fd_;
    std::size_t size_;
    std::shared_ptr<std::uint8_t[]> block_;
    std::size_t pos_ = 0;  // the next byte to be taken
    std::size_t end_ = 0;  // the bytes read so far
};

std::string Quoted(const std::string& code) {
    return "\"" + code + "\"";
}

void ReadHeader(FileReader& in, CBook& book) {
    if (in.Remaining() < kVersionSize + kHeaderSize) {
        throw BookDamage("the header needs " + std::to_string(kVersionSize + kHeaderSize) +
                         " bytes but the file holds " + std::to_string(in.Remaining()));
    }
    const char* version = in.Take(kVersionSize);
    const char* record = in.Take(kHeaderSize);
    book.m_version = GetText(version, Field{0, kVersionSize});
    book.m_header = DecodeHeader(record);
}

void CheckUnitCount(const FileReader& in, std::int32_t count) {
    if (count < 0) throw BookDamage("the header announces " + std::to_string(count) + " units");
    std::uint64_t needed = static_cast<std::uint64_t>(count) * kUnitSize;
    if (needed > in.Remaining()) {
        throw BookDamage("the header announces " + std::to_string(count) + " units (" + std::to_string(needed) +
                         " bytes) but " + std::to_string(in.Remaining()) + " bytes remain");
    }
}

// Returns the number of words the units announce together.
std::int64_t ReadUnits(FileReader& in, CBook& book) {
    const std::int32_t count = book.m_header.unitcount;
    CheckUnitCount(in, count);
    std::int64_t words = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        auto u = DecodeUnit(in.Take(kUnitSize));
        if (u->wordcount < 0) {
            throw BookDamage("unit " + std::to_string(i + 1) + " " + Quoted(u->code) + " announces " +
                             std::to_string(u->wordcount) + " words");
        }
        words += u->wordcount;
        std::string code = u->code;
        book.m_units.try_emplace(std::move(code), std::move(u));
    }
    return words;
}

void CheckSoundLength(const FileReader& in, std::int64_t index, const tagWord& w) {
    std::string which = "word " + std::to_string(index + 1) + " " + Quoted(w.code);
    if (w.soundlen < 0) {
        throw BookDamage(which + " announces " + std::to_string(w.soundlen) + " sound bytes");
    }
    if (static_cast<std::uint64_t>(w.soundlen) > in.Remaining()) {
        throw BookDamage(which + " announces " + std::to_string(w.soundlen) + " sound bytes but " +
                         std::to_string(in.Remaining()) + " remain");
    }
}

// Words are checked one at a time, so the complete ones before a damage stay;
// each needs its 1148 bytes of file, which bounds what a lying count costs.
void ReadWords(FileReader& in, CBook& book, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        if (in.Remaining() < kWordSize) {
            throw BookDamage("word " + std::to_string(i + 1) + " of " + std::to_string(count) + " needs " +
                             std::to_string(kWordSize) + " bytes but " + std::to_string(in.Remaining()) + " remain");
        }
        auto w = DecodeWord(in.Take(kWordSize));
        CheckSoundLength(in, i, *w);
        w->sound = in.GetSound(static_cast<std::size_t>(w->soundlen));
        std::string code = w->code;
        // The file is in code order, so the end is mostly the right place.
        book.m_words.try_emplace(book.m_words.end(), std::move(code), std::move(w));
    }
}

// The format has no trailer: bytes after the last announced word are left
// unread, as a file whose counts add up is complete by definition.
void ReadBook(FileReader& in, CBook& book) {
    ReadHeader(in, book);
    std::int64_t words = ReadUnits(in, book);
    ReadWords(in, book, words);
}

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;  // owns the descriptor
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string ErrnoText() {
    return std::strerror(errno);
}

}  // namespace

std::string BookFileCode(std::string_view code) {
    static_assert(unit::code.width == word::code.width, "one stored form for both kinds of code");
    return BookTextBytes(code, word::code.width - 1);
}

void CBook::Clear() {
    m_words.clear();
    m_units.clear();
}

void CBook::CopyFrom(const CBook& source) {
    if (&source == this) return;
    Clear();
    m_version = source.m_version;
    m_header = source.m_header;
    for (const auto& [code, u] : source.m_units) {
        m_units.emplace(code, std::make_unique<tagBookUnit>(*u));
    }
    for (const auto& [code, w] : source.m_words) m_words.emplace(code, w->Clone());
}

int CBook::write(const std::string& path) {
    m_lastError.clear();
    try {
        ReplacementFile file(path);
        FileWriter out(file);
        WriteBook(out, *this);
        file.Commit();
        return kOk;
    } catch (const std::exception& e) {
        m_lastError = "cannot write textbook file " + path + ": " + e.what();
    }
    ReportError("CBook* CBook::GetBookFromFile", "从文件中获取教材出错", m_lastError);
    return kCannotOpen;
}

int CBook::read(const std::string& path) {
    m_lastError.clear();
    // O_NONBLOCK: a FIFO under the name must not hang the open; regular files ignore it.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
        std::string reason = ErrnoText();
        m_lastError = "cannot open textbook file " + path + ": " + reason;
        return kCannotOpen;
    }
    if (!S_ISREG(info.st_mode)) {
        m_lastError = "cannot open textbook file " + path + ": not a regular file";
        return kCannotOpen;
    }
    try {
        FileReader in(fd.get(), static_cast<std::uint64_t>(info.st_size));
        ReadBook(in, *this);
        return kOk;
    } catch (const BookDamage& e) {
        m_lastError = "textbook file " + path + " is damaged: " + e.what();
    } catch (const std::exception& e) {
        m_lastError = "textbook file " + path + " could not be read: " + e.what();
    }
    ReportError("int CBook::read(CString strFileName)", "读取错误", m_lastError);
    return kDamaged;
}
