#pragma once
// A pupil's data folder in a temporary folder with one textbook of one unit,
// nothing of it studied, for the benchmarks that open the study window.
// LEXMORA_HOME points at it while it lives; removed with it.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "data/book/Book.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"

namespace bench {

class OneUnitHome {
public:
    static constexpr const char* kBook = "pep7a";
    static constexpr const char* kUnit = "pep7a_unit_00001";

    // words words, each with soundBytes bytes of pronunciation.
    OneUnitHome(const std::string& name, int words, std::size_t soundBytes) {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / (name + ".XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        ::setenv("LEXMORA_HOME", (root_.string() + "/").c_str(), 1);
        const fs::path user = root_ / "User" / "pupil";
        fs::create_directories(user / "books");
        CDBAccess db;
        db.OpenUserBookDb((user / "userbook.db").string());
        CBook book;
        book.m_header.code = kBook;
        book.m_header.name = "英语七年级上册";
        auto unit = std::make_unique<tagBookUnit>();
        unit->code = kUnit;
        unit->name = "Unit 1";
        unit->wordcount = words;
        book.m_units.emplace(kUnit, std::move(unit));
        SqliteTransaction transaction = db.ScopedTransaction();
        db.ExecDML("insert into BookInfo values(?,0,1,'','','')", {kBook});
        db.ExecDML("insert into UnitInfo values(?,0,0,0,'','',?,'','')", {kUnit, kBook});
        for (int i = 0; i < words; ++i) {
            auto word = std::make_unique<tagWord>();
            word->code = "pep7a_w" + std::to_string(10000 + i);  // within the file's code width
            word->spell = "word" + std::to_string(i);
            word->phonetic = "[w&#604;:d]";
            word->chinese = "n. 单词<br>v. 说";
            if (soundBytes > 0) {
                word->sound.assign(soundBytes, static_cast<std::uint8_t>(i));
                word->soundlen = static_cast<int>(soundBytes);
            }
            db.ExecDML("insert into WordInfo values(?,0,?,'',0)", {word->code, kUnit});
            book.m_words.emplace(word->code, std::move(word));
        }
        transaction.Commit();
        if (book.write((user / "books" / (std::string(kBook) + ".bok")).string()) != CBook::kOk) std::abort();
    }
    ~OneUnitHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    OneUnitHome(const OneUnitHome&) = delete;

    // The pupil signed in offline, the session's databases open.
    CUser* SignInOffline() const {
        PrivateInfo info;
        info.user = "pupil";
        info.id = "1001";
        info.offline = 1;
        CUser* session = CUser::GetInstance();
        session->SetSignedInUser(info);
        session->OpenUserDbs("User");
        session->MemoryWords().OpenDb("User");
        return session;
    }
    OneUnitHome& operator=(const OneUnitHome&) = delete;

private:
    std::filesystem::path root_;
};

}  // namespace bench
