/*
 * Checks how CBook reads and writes the binary textbook file, byte for byte. Packer and the Pack
 * functions build the expected file on their own, while AddUnit, AddWord and FillTwoUnitBook put
 * the same content into a CBook; tests then compare the bytes written or the fields read. A file
 * is a version and header, then the unit records, then the word records, each followed by its
 * sound. Damaged files, failing writes and the ownership of sound bytes are covered too. The two
 * sides share no code for the layout, so a change of format has to be made in both.
 */
#include "data/book/Book.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "tests/common/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;

// An independent writer of the textbook file, straight from the format
// table: the production code must produce exactly these bytes.
class Packer {
public:
    Packer& Raw(const std::string& bytes) {
        out_ += bytes;
        return *this;
    }
    // `cp936` is given in its file bytes already and must fit with its NUL.
    Packer& Text(const std::string& cp936, std::size_t width) {
        // Strictly less, because at least one NUL must follow the text: a field of 50 bytes takes
        // 49 at most.
        EXPECT_LT(cp936.size(), width) << "packer misuse";
        out_ += cp936;
        out_.append(width - cp936.size(), '\0');
        return *this;
    }
    // Little-endian, whatever the machine. The cast to unsigned gives negative values defined bits
    // to shift: -1 becomes FF FF FF FF.
    Packer& Int32(std::int32_t value) {
        auto bits = static_cast<std::uint32_t>(value);
        for (int i = 0; i < 4; ++i) out_ += static_cast<char>((bits >> (8 * i)) & 0xFF);
        return *this;
    }
    const std::string& Bytes() const { return out_; }

private:
    std::string out_;
};

// Tests fill this and PackedWord by position in braces, so reordering the members would silently
// put texts into other fields.
struct PackedHeader {
    std::string name, code, typename_, pressname;
    std::int32_t unitcount = 0;
    std::string grade, ver;
};

struct PackedWord {
    std::string code, spell, pronunciation, phoneme, chinese, profile;
    std::string soundurl, phonetic;
    std::string sound;
};

void PackStart(Packer& p, const PackedHeader& h) {
    // The explicit length keeps the NUL. Built from the bare literal, the string would end after 3
    // bytes and shift everything behind it by one.
    p.Raw(std::string("0.1\0", 4));
    // The widths add up to 672, which with the 4 version bytes makes 676. The unit count lies at 4
    // + 468 = 472, an offset the damage cases use.
    p.Text(h.name, 200).Text(h.code, 16).Text(h.typename_, 50).Text(h.pressname, 202);
    p.Int32(h.unitcount).Text(h.grade, 150).Text(h.ver, 50);
}

void PackUnit(Packer& p, const std::string& name, const std::string& code, std::int32_t words) {
    // 84 bytes a record, with the name ahead of the code and the word count at offset 80.
    p.Text(name, 60).Text(code, 20).Int32(words);
}

void PackWord(Packer& p, const PackedWord& w) {
    // 1148 bytes before the sound. The fields up to the profile take 832 bytes, so the sound
    // length lies at offset 832; it is taken from the bytes themselves and cannot disagree with
    // them.
    p.Text(w.code, 20).Text(w.spell, 50).Text(w.pronunciation, 50).Text(w.phoneme, 200);
    p.Text(w.chinese, 256).Text(w.profile, 256).Int32(static_cast<std::int32_t>(w.sound.size()));
    p.Text(w.soundurl, 260).Text(w.phonetic, 52).Raw(w.sound);
}

// Repeatable content that differs from seed to seed, so a sound given to the wrong word is
// noticed. Seed 1 starts 31, 38, 45.
std::string SoundBytes(std::size_t size, int seed) {
    std::string sound(size, '\0');
    for (std::size_t i = 0; i < size; ++i) sound[i] = static_cast<char>((i * 7 + seed * 31) & 0xFF);
    return sound;
}

std::vector<std::uint8_t> AsVector(const std::string& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The same content for CBook, with texts in UTF-8.
tagBookUnit& AddUnit(CBook& book, const std::string& code, const std::string& name, int words) {
    auto unit = std::make_unique<tagBookUnit>();
    unit->code = code;
    unit->name = name;
    unit->wordcount = words;
    // emplace keeps an existing entry, so for a code already held the reference is to the older
    // unit. AddWord behaves the same way.
    return *book.m_units.emplace(code, std::move(unit)).first->second;
}

// Sets soundlen to match the bytes; tests that need a stale length overwrite it through the
// returned reference.
tagWord& AddWord(CBook& book, const std::string& code, const std::string& sound = {}) {
    auto word = std::make_unique<tagWord>();
    word->code = code;
    word->spell = "spell-" + code;
    word->soundurl = "mp3/" + code + ".mp3";
    word->sound = AsVector(sound);
    word->soundlen = static_cast<std::int32_t>(sound.size());
    return *book.m_words.emplace(code, std::move(word)).first->second;
}

// The packed twin of AddWord. Both derive spell and soundurl from the code by the same rule and
// have to change together.
PackedWord PlainWord(const std::string& code, const std::string& sound = {}) {
    PackedWord w;
    w.code = code;
    w.spell = "spell-" + code;
    w.soundurl = "mp3/" + code + ".mp3";
    w.sound = sound;
    return w;
}

// 2 units of 3 and 2 words, 5 words of 1000 MP3 bytes each.
void FillTwoUnitBook(CBook& book) {
    book.m_header.name = "English 7A";
    book.m_header.code = "PEP7A";
    book.m_header.typename_ = "textbook";
    book.m_header.pressname = "People's Press";
    book.m_header.unitcount = 99;  // stale: the file must say 2
    book.m_header.grade = "7";
    book.m_header.ver = "3";
    // The units announce 3 + 2 words, which is the number of words added below; a file whose sum
    // differs from its word records would not read back as the same book.
    AddUnit(book, "u1", "Unit 1", 3);
    AddUnit(book, "u2", "Unit 2", 2);
    for (int i = 1; i <= 5; ++i) AddWord(book, "w" + std::to_string(i), SoundBytes(1000, i));
}

// The file expected for FillTwoUnitBook, written out separately rather than derived from the
// CBook, with the true unit count of 2.
std::string PackTwoUnitBook() {
    Packer p;
    PackStart(p, {"English 7A", "PEP7A", "textbook", "People's Press", 2, "7", "3"});
    PackUnit(p, "Unit 1", "u1", 3);
    PackUnit(p, "Unit 2", "u2", 2);
    for (int i = 1; i <= 5; ++i) PackWord(p, PlainWord("w" + std::to_string(i), SoundBytes(1000, i)));
    return p.Bytes();
}

// Gives each test a folder of its own and collects error reports as "function | text". The
// reporter captures the fixture, so TearDown puts the previous one back.
class BookFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "book_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        previous_ = SetErrorReporter(
            [this](const std::string& func, const std::string& text) { reports_.push_back(func + " | " + text); });
    }
    void TearDown() override {
        SetErrorReporter(previous_);
        fs::remove_all(dir_);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    static std::string Load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string Save(const std::string& name, const std::string& bytes) const {
        std::string path = PathOf(name);
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete when its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Each call writes over the same out.bok, so a test that compares two results has to keep the
    // first as a string.
    std::string Written(CBook& book) {
        std::string path = PathOf("out.bok");
        EXPECT_EQ(book.write(path), 0) << book.LastError();
        return Load(path);
    }

    fs::path dir_;
    std::vector<std::string> reports_;
    ErrorReporter previous_;
};

TEST_F(BookFile, EmptyBookIsVersionAndHeader) {
    CBook book;
    Packer p;
    // Empty braces give empty texts and a unit count of 0; every text field is then nothing but
    // NUL bytes.
    PackStart(p, {});
    std::string bytes = Written(book);
    EXPECT_EQ(bytes.size(), 676u);
    EXPECT_EQ(bytes, p.Bytes());
}

TEST_F(BookFile, TwoUnitsWithFiveWordsMatchTheFormat) {
    CBook book;
    FillTwoUnitBook(book);
    std::string bytes = Written(book);
    // 676 + 2 * 84 + 5 * (1148 + 1000) = 11584.
    EXPECT_EQ(bytes.size(), 11584u);
    EXPECT_EQ(bytes, PackTwoUnitBook());
    EXPECT_TRUE(reports_.empty());
}

TEST_F(BookFile, TextFieldsAreCp936CutAtACharacterBoundary) {
    const std::string zhong = "\xE4\xB8\xAD", zhongGbk = "\xD6\xD0";  // 中
    std::string longUtf8, cutGbk;
    // The profile field is 256 bytes wide and leaves 255 for text. 127 characters take 254 bytes;
    // the next would need bytes 255 and 256, so it is left out whole and the spare byte becomes
    // NUL.
    for (int i = 0; i < 128; ++i) longUtf8 += zhong;   // 256 bytes in CP936
    for (int i = 0; i < 127; ++i) cutGbk += zhongGbk;  // 254: the 128th would split at 255

    CBook book;
    book.m_header.name = "\xE8\x8B\xB1\xE8\xAF\xAD";  // 英语
    tagWord& word = AddWord(book, "apple");
    word.chinese = "n. \xE8\x8B\xB9\xE6\x9E\x9C";  // n. 苹果
    word.profile = longUtf8;
    word.spell = std::string(60, 's');  // ASCII is cut at 49 bytes
    AddUnit(book, "u1",
            "\xE7\xAC\xAC"
            "1"
            "\xE5\x8D\x95\xE5\x85\x83",
            1);  // 第1单元

    Packer p;
    // The unit count was never set in the book's header; the 1 comes from the single unit in the
    // map.
    PackStart(p, {"\xD3\xA2\xD3\xEF", "", "", "", 1, "", ""});
    PackUnit(p,
             "\xB5\xDA"
             "1"
             "\xB5\xA5\xD4\xAA",
             "u1", 1);
    PackedWord packed = PlainWord("apple");
    packed.chinese = "n. \xC6\xBB\xB9\xFB";
    packed.profile = cutGbk;
    packed.spell = std::string(49, 's');
    PackWord(p, packed);
    EXPECT_EQ(Written(book), p.Bytes());
}

// Characters that code page 936 cannot hold are kept as numeric character
// references, the form the service gives phonetics in and the pages decode;
// a field is cut before a reference that does not fit, never inside it.
TEST_F(BookFile, CharactersCp936CannotHoldBecomeCharacterReferences) {
    CBook book;
    tagWord& word = AddWord(book, "hello");
    word.phoneme = "h\xC9\x99\xCB\x88l\xC9\x99\xCA\x8A";     // həˈləʊ
    word.chinese = "\xE4\xBD\xA0\xE5\xA5\xBD \xE2\x98\x83";  // 你好 ☃
    word.spell = std::string(45, 'a') + "\xC9\x99";          // 45 + "&#601;" > 49
    word.phonetic = std::string(46, 'x') + "&#240;";         // a reference already: 52 > 51
    word.profile = "A & B &#38 &#x259; \xF0\x9F\x98\x80";    // 😀 above U+FFFF
    AddUnit(book, "u1", "Unit 1", 1);

    Packer p;
    PackStart(p, {"", "", "", "", 1, "", ""});
    PackUnit(p, "Unit 1", "u1", 1);
    PackedWord packed = PlainWord("hello");
    // The numbers are the code points in decimal: U+0259 is 601, U+02C8 is 712 and U+028A is 650.
    packed.phoneme = "h&#601;&#712;l&#601;&#650;";
    packed.chinese = "\xC4\xE3\xBA\xC3 &#9731;";
    // The reference takes 6 bytes and 45 + 6 = 51 is more than the 49 that fit, so it goes as a
    // whole. The phonetic field, 52 wide, drops its reference for the same reason.
    packed.spell = std::string(45, 'a');
    packed.phonetic = std::string(46, 'x');
    // A lone ampersand, an unfinished reference and a hexadecimal one pass through unchanged;
    // ampersands are not escaped. U+1F600 becomes 128512, one reference for the whole character.
    packed.profile = "A & B &#38 &#x259; &#128512;";
    PackWord(p, packed);
    const std::string file = Written(book);
    EXPECT_EQ(file, p.Bytes());

    // Read back, the references stay as they are, so the file written again
    // is the same file.
    CBook again;
    ASSERT_EQ(again.read(Save("again.bok", file)), 0) << again.LastError();
    EXPECT_EQ(again.m_words.at("hello")->phoneme, "h&#601;&#712;l&#601;&#650;");
    // The Chinese characters return as UTF-8, but the snowman stays a reference: reading does not
    // decode it.
    EXPECT_EQ(again.m_words.at("hello")->chinese, "\xE4\xBD\xA0\xE5\xA5\xBD &#9731;");
    EXPECT_EQ(Written(again), file);
}

TEST_F(BookFile, RecordsAreWrittenInAscendingOrderOfTheirStoredCodes) {
    const std::string a = "\xE5\x95\x8A", yi = "\xE4\xB8\x80",
                      zhong1 =
                          "\xE4\xB8\xAD"
                          "1";  // 啊 一 中1
    CBook book;
    // Added out of order on purpose. The stored order puts a10 before a9, since '1' is less than
    // '9' and codes are compared as bytes, not as numbers.
    for (const std::string& code : {std::string("b"), std::string("a10"), zhong1, std::string("a9"), a, yi}) {
        AddWord(book, code);
    }
    // Three units of 2 words announce the 6 words above. The reader takes the number of word
    // records from that sum, so a smaller one would leave words unread.
    AddUnit(book, yi, "one", 2);
    AddUnit(book, a, "ah", 2);
    AddUnit(book, "z", "zed", 2);

    // Unsigned byte order, a prefix first; Chinese codes in their CP936 order,
    // which puts 啊 (B0A1) before 一 (D2BB) though UTF-8 orders them the other way.
    Packer p;
    PackStart(p, {"", "", "", "", 3, "", ""});
    PackUnit(p, "zed", "z", 2);
    PackUnit(p, "ah", "\xB0\xA1", 2);
    PackUnit(p, "one", "\xD2\xBB", 2);
    for (const char* code : {"a10", "a9", "b"}) PackWord(p, PlainWord(code));
    for (const char* code : {"\xB0\xA1", "\xD2\xBB",
                             "\xD6\xD0"
                             "1"})
        PackWord(p, PlainWord(code));
    std::string expected = p.Bytes();
    CBook fromFile;
    ASSERT_EQ(fromFile.read(Save("order.bok", expected)), 0) << fromFile.LastError();
    EXPECT_EQ(fromFile.m_words.size(), 6u);
    // The keys in the maps are UTF-8 again, so lookups use the UTF-8 codes and not the CP936 bytes
    // of the file.
    EXPECT_EQ(fromFile.m_words.count(a), 1u);
    EXPECT_EQ(fromFile.m_units.count(yi), 1u);
    EXPECT_EQ(Written(book), expected);
}

TEST_F(BookFile, WordMapOrdersHighBytesAfterAscii) {
    CBook book;
    // This code starts with byte E4, which as a signed char would be negative and sort before "z".
    // Comparing as unsigned bytes puts it last.
    AddWord(book, "\xE4\xB8\xAD");
    AddWord(book, "z");
    AddWord(book, "");
    std::vector<std::string> order;
    for (const auto& entry : book.m_words) order.push_back(entry.first);
    EXPECT_EQ(order, (std::vector<std::string>{"", "z", "\xE4\xB8\xAD"}));
}

TEST_F(BookFile, SoundLengthIsTheNumberOfBytesThatFollow) {
    CBook book;
    AddWord(book, "a");                      // no sound
    AddWord(book, "b").soundlen = 500;       // stale length, no bytes
    AddWord(book, "c", "xyz").soundlen = 0;  // stale length, 3 bytes
    // The expected lengths are 0, 0 and 3. Trusting soundlen would announce 500 bytes that are not
    // there for "b" and lose the three bytes of "c".
    Packer p;
    PackStart(p, {});
    PackWord(p, PlainWord("a"));
    PackWord(p, PlainWord("b"));
    PackWord(p, PlainWord("c", "xyz"));
    EXPECT_EQ(Written(book), p.Bytes());
}

TEST_F(BookFile, ReadingGivesBackEveryField) {
    Packer p;
    PackStart(p, {"\xD3\xA2\xD3\xEF", "PEP7A", "type", "press", 1, "grade 7", "v3"});
    PackUnit(p,
             "\xB5\xDA"
             "1"
             "\xB5\xA5\xD4\xAA",
             "u1", 2);
    // Every text field gets its own value, so two fields read in swapped order cannot pass.
    PackedWord apple{"apple",         "apple",    "ap-ple",          "/ap/", "n. \xC6\xBB\xB9\xFB", "fruit",
                     "mp3/apple.mp3", "&#230;pl", SoundBytes(300, 1)};
    PackWord(p, apple);
    PackWord(p, PlainWord("pear"));

    CBook book;
    ASSERT_EQ(book.read(Save("in.bok", p.Bytes())), 0) << book.LastError();
    // The NUL that ends the version in the file is not part of the string.
    EXPECT_EQ(book.m_version, "0.1");
    const tagBookHeader& h = book.m_header;
    EXPECT_EQ(h.name, "\xE8\x8B\xB1\xE8\xAF\xAD");
    EXPECT_EQ(h.code, "PEP7A");
    EXPECT_EQ(h.typename_, "type");
    EXPECT_EQ(h.pressname, "press");
    EXPECT_EQ(h.unitcount, 1);
    EXPECT_EQ(h.grade, "grade 7");
    EXPECT_EQ(h.ver, "v3");
    ASSERT_EQ(book.m_units.size(), 1u);
    const tagBookUnit& u = *book.m_units.at("u1");
    EXPECT_EQ(u.name,
              "\xE7\xAC\xAC"
              "1"
              "\xE5\x8D\x95\xE5\x85\x83");
    EXPECT_EQ(u.wordcount, 2);
    ASSERT_EQ(book.m_words.size(), 2u);
    const tagWord& w = *book.m_words.at("apple");
    EXPECT_EQ(w.spell, "apple");
    EXPECT_EQ(w.pronunciation, "ap-ple");
    EXPECT_EQ(w.phoneme, "/ap/");
    EXPECT_EQ(w.chinese, "n. \xE8\x8B\xB9\xE6\x9E\x9C");
    EXPECT_EQ(w.profile, "fruit");
    EXPECT_EQ(w.soundurl, "mp3/apple.mp3");
    // The reference comes back as it stands in the file, undecoded.
    EXPECT_EQ(w.phonetic, "&#230;pl");
    EXPECT_EQ(w.soundlen, 300);
    EXPECT_EQ(w.sound, AsVector(apple.sound));
    // A length of 0 is valid and gives an empty sound; "pear" is also the last record, so the file
    // ends right after its fixed fields.
    EXPECT_TRUE(book.m_words.at("pear")->sound.empty());
}

TEST_F(BookFile, WriteThenReadGivesTheSameFile) {
    CBook book;
    FillTwoUnitBook(book);
    std::string path = PathOf("round.bok");
    ASSERT_EQ(book.write(path), 0);
    CBook again;
    ASSERT_EQ(again.read(path), 0) << again.LastError();
    // The book in memory still had 99 in its header when it was written; the file carries the real
    // count.
    EXPECT_EQ(again.m_header.unitcount, 2);
    EXPECT_EQ(again.m_words.size(), 5u);
    EXPECT_EQ(again.m_words.at("w3")->sound, AsVector(SoundBytes(1000, 3)));
    EXPECT_EQ(Written(again), Load(path));
}

// Sounds of many sizes, from none to far beyond a record, one after the other.
TEST_F(BookFile, LargeBookRoundTripsAcrossBufferBoundaries) {
    CBook book;
    // The sizes are used in turn, four times over. Next to each other stand 131071 and 131072,
    // then 300000, while 1148 makes a sound exactly as long as a word's fixed fields.
    const std::size_t sizes[] = {0, 1, 7000, 131071, 131072, 300000, 1148, 65536, 999999, 3};
    AddUnit(book, "u", "all", 40);
    Packer p;
    PackStart(p, {"", "", "", "", 1, "", ""});
    PackUnit(p, "all", "u", 40);
    for (int i = 0; i < 40; ++i) {
        // Starting at 10 keeps all codes at two digits, w10 to w49, so the order of the map is the
        // order of this loop. With w1 to w40, w10 would sort before w2 and the packed file would
        // differ.
        std::string code = "w" + std::to_string(10 + i);
        std::string sound = SoundBytes(sizes[i % 10], i);
        AddWord(book, code, sound);
        PackWord(p, PlainWord(code, sound));
    }
    std::string path = PathOf("large.bok");
    ASSERT_EQ(book.write(path), 0);
    // Compared with the packed bytes before reading, so an error that the writer and the reader
    // share cannot cancel itself out.
    ASSERT_EQ(Load(path), p.Bytes());

    CBook again;
    ASSERT_EQ(again.read(path), 0) << again.LastError();
    ASSERT_EQ(again.m_words.size(), 40u);
    for (const auto& [code, word] : book.m_words) {
        EXPECT_EQ(again.m_words.at(code)->sound, word->sound) << code;
        EXPECT_EQ(again.m_words.at(code)->soundlen, static_cast<std::int32_t>(word->sound.size())) << code;
    }
}

// The sounds of a read file are views into what was read; a word taken
// out of the book, or a clone of it, keeps its sound when the book and the
// file are gone.
TEST_F(BookFile, WordsOfAReadFileKeepTheirSoundsAfterBookAndFileGo) {
    CBook written;
    FillTwoUnitBook(written);
    std::string path = PathOf("kept.bok");
    ASSERT_EQ(written.write(path), 0);
    auto book = std::make_unique<CBook>();
    ASSERT_EQ(book->read(path), 0) << book->LastError();
    // extract takes the whole map node out, and the word is moved from it before the node goes.
    // From here the book no longer owns w3.
    std::unique_ptr<tagWord> taken = std::move(book->m_words.extract("w3").mapped());
    std::unique_ptr<tagWord> clone = book->m_words.at("w5")->Clone();
    // A clone has bytes of its own instead of pointing into the original's.
    EXPECT_NE(clone->sound.data(), book->m_words.at("w5")->sound.data());
    // The book and then the file go before the checks, so a sound that depended on either could
    // not be relied on here.
    book.reset();
    fs::remove(path);

    EXPECT_EQ(taken->sound, AsVector(SoundBytes(1000, 3)));
    EXPECT_EQ(clone->sound, AsVector(SoundBytes(1000, 5)));
}

TEST_F(BookFile, ReadAddsToTheMapsAndKeepsTheFirstOfACode) {
    Packer p;
    PackStart(p, {"", "", "", "", 1, "", ""});
    // The unit announces 3 because duplicates count as records, although just two new codes reach
    // the map.
    PackUnit(p, "", "u1", 3);
    PackWord(p, PlainWord("dup", "first"));
    // Longer than the first sound on purpose: the reader has to step over these 7 bytes even
    // though it drops the word, or "new" would be read from the wrong place.
    PackWord(p, PlainWord("dup", "second!"));
    PackWord(p, PlainWord("new", "third"));

    CBook book;
    AddWord(book, "held", "old");
    ASSERT_EQ(book.read(Save("dup.bok", p.Bytes())), 0) << book.LastError();
    ASSERT_EQ(book.m_words.size(), 3u);
    // read adds to what the book holds, so a caller that wants only the file's content has to
    // start with an empty book.
    EXPECT_EQ(book.m_words.at("held")->sound, AsVector("old"));
    EXPECT_EQ(book.m_words.at("dup")->sound, AsVector("first"));
    EXPECT_EQ(book.m_words.at("new")->sound, AsVector("third"));
}

TEST_F(BookFile, TrailingBytesAfterTheLastWordAreIgnored) {
    CBook book;
    // The unit records say how many words follow, and reading stops after the last of them; the 4
    // extra bytes are no error.
    ASSERT_EQ(book.read(Save("tail.bok", PackTwoUnitBook() + "junk")), 0);
    EXPECT_EQ(book.m_words.size(), 5u);
}

TEST_F(BookFile, MissingFileGivesMinusOneAndLeavesTheMapsEmpty) {
    CBook book;
    // -1 means the file could not be opened or read, while -2 is kept for a file that was read and
    // found damaged.
    EXPECT_EQ(book.read(PathOf("absent.bok")), -1);
    EXPECT_TRUE(book.m_units.empty());
    EXPECT_TRUE(book.m_words.empty());
    EXPECT_NE(book.LastError().find("absent.bok"), std::string::npos);
    EXPECT_EQ(book.read(dir_.string()), -1);  // a folder is not a textbook file
}

// A damaged copy of the two-unit book. Offsets: units at 676, words at 844,
// each word 1148 record bytes followed by 1000 sound bytes.
struct DamageCase {
    const char* what;
    std::function<void(std::string&)> damage;
    // Part of the expected message. It is searched for in LastError, so the file name and other
    // text around it may vary.
    const char* error;
    std::size_t units;  // complete records that stay
    std::size_t words;
};

void PutInt32At(std::string& bytes, std::size_t offset, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// 844, where the first word record starts in the undamaged file, and 2148 from one word to the
// next. Word n starts at 844 + (n - 1) * 2148.
constexpr std::size_t kWordsAt = 676 + 2 * 84;
constexpr std::size_t kWordStride = 1148 + 1000;

std::function<void(std::string&)> CutTo(std::size_t size) {
    return [size](std::string& b) { b.resize(size); };
}
// Offsets refer to the undamaged two-unit book, so each case is applied to a fresh copy.
std::function<void(std::string&)> SetInt32(std::size_t offset, std::int32_t value) {
    return [offset, value](std::string& b) { PutInt32At(b, offset, value); };
}

// Both damage tests use this table, the second by index. The kept counts show when a problem is
// found: in the second case 124 bytes remain after the header, enough for one unit of 84, yet none
// is kept, as room for the whole unit table is checked first. Words are checked one at a time, so
// those before the damage stay.
const std::vector<DamageCase>& DamageCases() {
    // A huge count in unit 1 plus the 2 of unit 2 is 2147483649, more than a signed 32-bit number
    // holds, so the sum has to be kept in a wider type. A negative count in unit 2 is found at
    // that unit, which is why unit 1 stays. The 9592 bytes of the last case are 11584 - 844 -
    // 1148.
    static const std::vector<DamageCase> cases = {
        {"cut in the header", CutTo(300), "the header needs 676 bytes but the file holds 300", 0, 0},
        {"cut in a unit record", CutTo(676 + 84 + 40), "announces 2 units (168 bytes) but 124 bytes remain", 0, 0},
        {"cut in a word record", CutTo(kWordsAt + kWordStride + 500), "word 2 of 5 needs 1148 bytes but 500 remain", 2,
         1},
        {"cut in sound bytes", CutTo(kWordsAt + 1148 + 400), "word 1 \"w1\" announces 1000 sound bytes but 400 remain",
         2, 0},
        {"huge unit count", SetInt32(4 + 468, 0x7FFFFFFF), "announces 2147483647 units", 0, 0},
        {"negative unit count", SetInt32(4 + 468, -1), "the header announces -1 units", 0, 0},
        {"negative word count", SetInt32(676 + 84 + 80, -3), "unit 2 \"u2\" announces -3 words", 1, 0},
        {"huge word count", SetInt32(676 + 80, 0x7FFFFFFF), "word 6 of 2147483649 needs 1148 bytes but 0 remain", 2, 5},
        {"negative sound length", SetInt32(kWordsAt + 2 * kWordStride + 832, -5),
         "word 3 \"w3\" announces -5 sound bytes", 2, 2},
        {"huge sound length", SetInt32(kWordsAt + 832, 0x7FFFFFFF),
         "word 1 \"w1\" announces 2147483647 sound bytes but 9592 remain", 2, 0},
    };
    return cases;
}

TEST_F(BookFile, DamagedFilesAreRefusedWithTheirProblemNamed) {
    for (const DamageCase& c : DamageCases()) {
        SCOPED_TRACE(c.what);
        std::string bytes = PackTwoUnitBook();
        c.damage(bytes);
        // Cleared for each case, so that the check below proves exactly one report per damaged
        // file.
        reports_.clear();
        CBook book;
        EXPECT_EQ(book.read(Save("damaged.bok", bytes)), -2);
        EXPECT_NE(book.LastError().find("is damaged: "), std::string::npos) << book.LastError();
        EXPECT_NE(book.LastError().find(c.error), std::string::npos) << book.LastError();
        EXPECT_EQ(book.m_units.size(), c.units);
        EXPECT_EQ(book.m_words.size(), c.words);
        // A word enters the map only with its sound complete; none is kept with a shortened one.
        for (const auto& [code, word] : book.m_words) EXPECT_EQ(word->sound.size(), 1000u) << code;
        EXPECT_EQ(reports_,
                  std::vector<std::string>{"int CBook::read(CString strFileName) | 读取错误: " + book.LastError()});
    }
}

// Address space of this process now, so that a limit leaves room for the
// test's own needs but not for an announced count.
rlim_t CurrentAddressSpace() {
    std::ifstream statm("/proc/self/statm");
    unsigned long pages = 0;
    // The first number in statm is the total size of the process in pages.
    statm >> pages;
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(BookFile, DamagedFilesNeverAllocateWhatTheyAnnounce) {
    std::vector<std::string> paths;
    for (const DamageCase& c : DamageCases()) {
        std::string bytes = PackTwoUnitBook();
        c.damage(bytes);
        // The files are written before the fork, while no limit applies, and are numbered like the
        // cases.
        paths.push_back(Save("limit" + std::to_string(paths.size()) + ".bok", bytes));
    }
    // The limit is set in a child process, so it ends with the child and cannot disturb later
    // tests.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // 64 MiB on top of the current size is plenty for a file of 11584 bytes, but not for the
        // 2147483647 sound bytes or units that some cases announce.
        rlimit limit{CurrentAddressSpace() + (64u << 20), RLIM_INFINITY};
        // _exit ends the child at once, without running the exit handlers and stream flushes it
        // copied from the parent. Code 3 means that the limit could not be set.
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            CBook book;
            // With ten cases the codes are 10 to 19 and 40 to 49, so an exit code names both the
            // case and the kind of failure.
            if (book.read(paths[i]) != -2) ::_exit(10 + static_cast<int>(i));
            // An allocation that failed would show as "could not be read".
            if (book.LastError().find(DamageCases()[i].error) == std::string::npos) ::_exit(40 + static_cast<int>(i));
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10+i: wrong result, 40+i: wrong error for case i";
}

TEST_F(BookFile, CopyOutlivesItsSource) {
    auto source = std::make_unique<CBook>();
    FillTwoUnitBook(*source);
    // Taken while the source still exists, to compare with the copy after the source is gone.
    std::string sourceBytes = Written(*source);

    CBook copy;
    AddWord(copy, "held before", "gone");
    AddUnit(copy, "old unit", "gone", 1);
    // CopyFrom replaces the content, unlike read, which adds to it: both "gone" entries have to
    // disappear.
    copy.CopyFrom(*source);
    // Separate buffers for the sounds, checked while both books are alive.
    EXPECT_NE(copy.m_words.at("w1")->sound.data(), source->m_words.at("w1")->sound.data());
    source.reset();

    EXPECT_EQ(copy.m_words.count("held before"), 0u);
    EXPECT_EQ(copy.m_units.count("old unit"), 0u);
    EXPECT_EQ(copy.m_header.code, "PEP7A");
    EXPECT_EQ(copy.m_words.at("w5")->sound, AsVector(SoundBytes(1000, 5)));
    EXPECT_EQ(Written(copy), sourceBytes);
}

TEST_F(BookFile, WriteIntoAMissingFolderGivesMinusOne) {
    CBook book;
    // write does not create missing folders. It reports the failure through its result and
    // LastError.
    EXPECT_EQ(book.write(PathOf("no such folder/x.bok")), -1);
    EXPECT_NE(book.LastError().find("cannot create"), std::string::npos);
    EXPECT_FALSE(fs::exists(PathOf("no such folder")));
}

TEST_F(BookFile, FailedWriteKeepsTheOlderFile) {
    std::string path = PathOf("kept.bok");
    CBook small;
    // The empty book makes a file of 676 bytes, which fits the limit below; the two-unit book with
    // its 11584 does not.
    ASSERT_EQ(small.write(path), 0);
    std::string older = Load(path);

    CBook big;
    FillTwoUnitBook(big);
    {
        // The limit holds for this block only, so that the checks below and the last write run
        // without it.
        testsupport::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        EXPECT_EQ(big.write(path), -1);
    }
    EXPECT_NE(big.LastError().find("cannot write"), std::string::npos) << big.LastError();
    EXPECT_EQ(reports_,
              std::vector<std::string>{"CBook* CBook::GetBookFromFile | 从文件中获取教材出错: " + big.LastError()});
    // The older file must be unchanged byte for byte, so a failing write may not truncate or
    // partly overwrite it.
    EXPECT_EQ(Load(path), older);
    // The one entry is kept.bok itself, so whatever the failed write had put into the folder has
    // been removed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
        << "no half-written file is left behind";

    ASSERT_EQ(big.write(path), 0);  // with room again it replaces the file
    EXPECT_EQ(Load(path), PackTwoUnitBook());
}

}  // namespace
