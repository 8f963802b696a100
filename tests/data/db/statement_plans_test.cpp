// Every SQL statement of the program, as its sources spell it, runs on an
// index wherever a table grows with the pupil's words: without one, a step of
// a day's review or the opening of a textbook page costs time in proportion
// to the whole book, and a day's work becomes quadratic. The statements are
// read from the sources themselves, so a new one is checked without being
// listed here; each must also prepare against the tables of one of the
// program's database files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/db/DBAccess.h"
#include "data/sqlite/SqliteDatabase.h"
#include "tests/common/TempDir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceRoot = fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();

struct Statement {
    std::string sql;
    std::string where;  // file:line
};

struct Literal {
    std::string text;
    std::size_t begin = 0, end = 0;  // offsets in the source, quotes included
};

// The string literals of a C++ source, comments and character literals
// skipped; escapes resolved as far as SQL texts use them.
std::vector<Literal> LiteralsOf(const std::string& source) {
    std::vector<Literal> literals;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        } else if (source.compare(i, 2, "/*") == 0) {
            i = source.find("*/", i + 2);
            if (i == std::string::npos) break;
            ++i;
        } else if (source[i] == '\'') {
            i += source[i + 1] == '\\' ? 3 : 2;
        } else if (source.compare(i, 2, "R\"") == 0) {
            const std::size_t open = source.find('(', i);
            const std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
            const std::size_t last = source.find(close, open);
            literals.push_back({source.substr(open + 1, last - open - 1), i, last + close.size()});
            i = last + close.size() - 1;
        } else if (source[i] == '"') {
            Literal literal{{}, i, i};
            std::size_t j = i + 1;
            for (; j < source.size() && source[j] != '"'; ++j) {
                if (source[j] == '\\' && j + 1 < source.size()) {
                    const char next = source[++j];
                    literal.text += next == 't' ? '\t' : next == 'n' ? '\n' : next;
                } else {
                    literal.text += source[j];
                }
            }
            literal.end = j + 1;
            literals.push_back(std::move(literal));
            i = j;
        }
    }
    return literals;
}

// Adjacent literals join into one text, as the compiler joins them.
std::vector<Statement> StatementsIn(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string source = buffer.str();
    // The shapes of the four kinds of statement, so a text that merely
    // starts with one of their words ("update check") is not taken for one.
    static const std::regex sql(
        R"(^\s*(select\s[\s\S]*\sfrom\s|update\s+\[?\w+\]?\s+set\s|insert\s+into\s|delete\s+from\s))",
        std::regex::icase);
    std::vector<Statement> found;
    const std::vector<Literal> literals = LiteralsOf(source);
    for (std::size_t i = 0; i < literals.size();) {
        std::string joined = literals[i].text;
        std::size_t next = i + 1;
        while (next < literals.size() &&
               source.find_first_not_of(" \t\r\n", literals[next - 1].end) == literals[next].begin) {
            joined += literals[next++].text;
        }
        if (std::regex_search(joined, sql)) {
            const auto line = std::count(source.begin(), source.begin() + static_cast<long>(literals[i].begin), '\n') +
                              1;
            found.push_back({joined, file.lexically_relative(kSourceRoot).string() + ":" + std::to_string(line)});
        }
        i = next;
    }
    return found;
}

std::vector<Statement> ProgramStatements() {
    std::vector<Statement> all;
    for (const char* folder : {"data", "ui", "pages", "app"}) {
        for (const auto& entry : fs::recursive_directory_iterator(kSourceRoot / folder)) {
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
            for (Statement& s : StatementsIn(entry.path())) all.push_back(std::move(s));
        }
    }
    return all;
}

// As many NULLs as the statement has parameters ("?" each, "?N" up to its highest N).
SqlParams NullsFor(const std::string& sql) {
    std::size_t bare = 0, highest = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] != '?') continue;
        std::size_t end = i + 1;
        while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
        if (end == i + 1) {
            ++bare;
        } else {
            highest = std::max<std::size_t>(highest, std::stoul(sql.substr(i + 1, end - i - 1)));
        }
    }
    return SqlParams(bare + highest, nullptr);
}

// Tables whose rows grow with the pupil's words and units.
const std::regex kScanOfGrowingTable(R"(^SCAN (WordInfo|UnitInfo|UnfamiliarWords)\b)", std::regex::icase);

// Statements that read or change a whole table on purpose: the answer is
// every row, so no index could make them cheaper.
const std::set<std::string> kWholeTable = {
    "SELECT * from UnfamiliarWords",
    "SELECT count(*) from UnfamiliarWords",
    "select Code, State, Flag, AddDate, NextReviewDate, Spell, Pronunciation, Phoneme, Chinese, Profile, "
    "UnitCode, case when Size>0 then min(Size, length(Sound)) else 0 end as Size, Study_Count, Hard_Count, nSign, "
    "Local_Study_Count, phonetic from UnfamiliarWords",
};

class StatementPlans : public ::testing::Test {
protected:
    void SetUp() override {
        CDBAccess userBook, unfamiliar, catalogue, log, accounts;
        userBook.OpenUserBookDb(dir.File("userbook.db"));
        unfamiliar.OpenUnfamiliarWordsDb(dir.File("UnfamiliarWordsInfo.db"));
        catalogue.OpenBookDb(dir.File("book.db"));
        log.OpenLogDb(dir.File("log.db"));
        accounts.OpenAccountDb(dir.File("AccountInfo.db"));
        for (const char* name : {"userbook.db", "UnfamiliarWordsInfo.db", "book.db", "log.db", "AccountInfo.db"}) {
            files.emplace_back();
            files.back().Open(dir.File(name));
        }
    }

    // The plan's lines on the first file whose tables the statement fits;
    // nullopt when it fits none.
    std::optional<std::vector<std::string>> PlanOf(const std::string& sql) {
        lastError.clear();
        for (SqliteDatabase& db : files) {
            try {
                std::vector<std::string> details;
                for (SqliteQuery row = db.Query("EXPLAIN QUERY PLAN " + sql, NullsFor(sql)); !row.Eof();
                     row.NextRow()) {
                    details.push_back(row.GetStringField(3));
                }
                return details;
            } catch (const SqliteError& e) {
                lastError += std::string(e.what()) + "; ";
                // not this file's tables
            }
        }
        return std::nullopt;
    }

    testsupport::TempDir dir;
    std::vector<SqliteDatabase> files;
    std::string lastError;
};

TEST_F(StatementPlans, TheSourcesHoldTheProgramsStatements) {
    const std::vector<Statement> statements = ProgramStatements();
    auto has = [&](const std::string& text) {
        return std::any_of(statements.begin(), statements.end(), [&](const Statement& s) { return s.sql == text; });
    };
    // Two that are written as joined literals and one written in a single piece.
    EXPECT_TRUE(
        has("update UnitInfo set nHasStduyedCount=?, nState=?, nScore=?, test_date=?, last_study_date=? "
            "where code=? and bookcode=?"));
    EXPECT_TRUE(
        has("select count(*) from WordInfo where study_date<>'' and study_date>=? and task_status=0 "
            "and unitcode in (select code from UnitInfo where bookcode=?)"));
    EXPECT_TRUE(has("update UnfamiliarWords set nSign=1 where Code=?"));
    EXPECT_GT(statements.size(), 50u);
}

TEST_F(StatementPlans, EveryStatementFitsAFileAndFindsGrowingRowsThroughAnIndex) {
    for (const Statement& statement : ProgramStatements()) {
        const auto plan = PlanOf(statement.sql);
        ASSERT_TRUE(plan.has_value()) << statement.where << " fits no database file: " << statement.sql << " ("
                                      << lastError << ")";
        if (kWholeTable.count(statement.sql)) continue;
        for (const std::string& step : *plan) {
            EXPECT_FALSE(std::regex_search(step, kScanOfGrowingTable))
                << statement.where << ": " << step << "\n  in: " << statement.sql;
        }
    }
}

// A file made before the indexes existed gets them at its next open, and
// keeps its rows and its tables' texts.
TEST_F(StatementPlans, AnOlderFileGetsTheIndexesAndKeepsItsRows) {
    const std::string path = dir.File("older.db");
    {
        SqliteDatabase old;
        old.Open(path);
        for (const TableSchema& table : schemas::UserBookDb()) old.Exec(std::string(table.createSql));
        old.Exec("insert into WordInfo values('w1',1,'u1','',0)");
    }
    CDBAccess db;
    db.OpenUserBookDb(path);
    EXPECT_EQ(db.Query("select count(*) from sqlite_master where type='index'").GetIntField(0),
              static_cast<int>(schemas::UserBookDbIndexes().size()));
    EXPECT_EQ(db.Query("select code from WordInfo where unitcode='u1'").GetStringField(0), "w1");
    EXPECT_EQ(db.Query("select sql from sqlite_master where name='WordInfo'").GetStringField(0),
              std::string(schemas::UserBookDb()[2].createSql));
}

// Indexes only make things faster: a file that cannot take them now (here
// another connection holds its write lock) is still opened and read, and the
// failure is reported.
TEST_F(StatementPlans, AFileThatCannotTakeTheIndexesIsStillOpened) {
    const std::string path = dir.File("locked.db");
    SqliteDatabase other;
    other.Open(path);
    for (const TableSchema& table : schemas::UserBookDb()) other.Exec(std::string(table.createSql));
    other.Exec("insert into UnitInfo (code, bookcode) values('u1','b1')");
    other.Exec("begin immediate");
    std::vector<std::string> reports;
    const ErrorReporter previous = SetErrorReporter(
        [&](const std::string&, const std::string& text) { reports.push_back(text); });

    CDBAccess db;
    db.SetBusyTimeout(50);
    ASSERT_NO_THROW(db.OpenUserBookDb(path));
    SetErrorReporter(previous);
    EXPECT_EQ(db.Query("select code from UnitInfo where bookcode='b1'").GetStringField(0), "u1");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("the indexes cannot be created"), std::string::npos) << reports[0];
    other.Exec("rollback");
}

}  // namespace
