/*
 * Checks that damage to a database file is recognised and that looking for it does not alter the
 * file. Each case has a function that prepares a file at a given path, and the shared body then
 * compares DamageOf's answer and the file's bytes before and after. Missing and empty files count
 * as undamaged. A last test fixes which SQLite result codes mean damage.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>

#include "data/db/DBAccess.h"
#include "data/db/DatabaseDamage.h"
#include "tests/common/Files.h"
#include "tests/common/TempDir.h"

namespace {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// A word book of a few pages: a row with a sound of 20000 bytes fills
// overflow pages after the schema's.
void MakeWordBook(const std::string& path) {
    // The connection is local, so it is gone when the function returns and callers can then change
    // the file's bytes directly.
    CDBAccess db;
    db.OpenUnfamiliarWordsDb(path);
    for (const char* code : {"W1", "W2", "W3"}) {
        // With pages of 4096 bytes, each 20000-byte sound needs about five pages, which gives the
        // cases below enough pages to cut or overwrite.
        db.ExecDML("insert into UnfamiliarWords(Code, Spell, Sound) values(?, 'word', zeroblob(20000))",
                   {std::string(code)});
    }
}

struct DamageCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    bool damaged;
};

// Lets a failing case print its name instead of a dump of the struct's bytes.
std::ostream& operator<<(std::ostream& out, const DamageCase& c) {
    return out << c.name;
}

class DamageOfFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamageOfFile, NamesOnlyWhatIsDamaged) {
    TempDir dir;
    const std::string path = dir.File("UnfamiliarWordsInfo.db");
    GetParam().make(path);
    const std::string before = ReadFile(path);

    const std::string damage = dbdamage::DamageOf(path);

    // An empty text means no damage; otherwise the text describes it, and it is streamed so that a
    // wrong verdict shows its reason.
    EXPECT_EQ(!damage.empty(), GetParam().damaged) << damage;
    EXPECT_EQ(ReadFile(path), before) << "looking changes nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamageOfFile,
    ::testing::Values(DamageCase{"Missing", [](const std::string&) {}, false},
                      DamageCase{"Empty", [](const std::string& path) { WriteFile(path, ""); }, false},
                      DamageCase{"Sound", MakeWordBook, false},
                      DamageCase{"NoDatabase", [](const std::string& path) { WriteFile(path, std::string(8192, 'x')); },
                                 true},
                      DamageCase{"HeaderOverwritten",
                                 [](const std::string& path) {
                                     MakeWordBook(path);
                                     std::string bytes = ReadFile(path);
                                     // An SQLite file opens with a 16-byte signature. The
                                     // replacement is also 16 characters long, so the file keeps
                                     // its length and only the signature is wrong.
                                     bytes.replace(0, 16, "not sqlite here!");
                                     WriteFile(path, bytes);
                                 },
                                 true},
                      // The schema reads well: only a walk over the pages finds the rest missing.
                      DamageCase{"SecondHalfGone",
                                 [](const std::string& path) {
                                     MakeWordBook(path);
                                     std::string bytes = ReadFile(path);
                                     bytes.resize(bytes.size() / 2);
                                     WriteFile(path, bytes);
                                 },
                                 true},
                      DamageCase{"APageOverwritten",
                                 [](const std::string& path) {
                                     MakeWordBook(path);
                                     std::string bytes = ReadFile(path);
                                     const std::size_t page = 4096;
                                     ASSERT_GE(bytes.size(), 4 * page);
                                     // Leaves the first page, with the header and the schema's
                                     // root, intact and overwrites the next two, bytes 4096 to
                                     // 12287. The size check above keeps that range inside the
                                     // file.
                                     bytes.replace(page, 2 * page, std::string(2 * page, '\xA5'));
                                     WriteFile(path, bytes);
                                 },
                                 true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DatabaseDamage, OnlyCorruptAndNotADatabaseAreDamage) {
    // SQLITE_CORRUPT_INDEX is an extended code that carries SQLITE_CORRUPT in its low byte, so
    // IsDamage has to recognise more than the two plain codes.
    for (const int code : {SQLITE_CORRUPT, SQLITE_CORRUPT_INDEX, SQLITE_NOTADB}) EXPECT_TRUE(dbdamage::IsDamage(code));
    // These codes speak of a full disk, a lock, missing access or the wrapper itself, and say
    // nothing about the file's contents.
    for (const int code : {SQLITE_OK, SQLITE_FULL, SQLITE_IOERR, SQLITE_BUSY, SQLITE_CANTOPEN, SQLITE_READONLY,
                           SqliteError::kWrapperCode}) {
        EXPECT_FALSE(dbdamage::IsDamage(code)) << code;
    }
}

}  // namespace
