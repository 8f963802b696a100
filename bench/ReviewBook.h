#pragma once
// The pupil of the review benchmarks: one data folder with a user per book
// size, each with an unfamiliar-word book of that many words, every one of
// them due today (so today's list holds them all), each with a short
// pronunciation. SignInAs makes that user the session's, as a sign-in does.

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/session/User.h"

namespace bench {

class ReviewBooks {
public:
    static constexpr std::size_t kSoundBytes = 1024;

    ReviewBooks() {
        std::string pattern = (std::filesystem::temp_directory_path() / "review_bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        ::setenv("LEXMORA_HOME", (root_.string() + "/").c_str(), 1);
    }
    ~ReviewBooks() {
        CUser::DestroyInstance();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ReviewBooks(const ReviewBooks&) = delete;
    ReviewBooks& operator=(const ReviewBooks&) = delete;

    static std::string UserOf(int words) { return "pupil" + std::to_string(words); }

    // A new session signed in (offline) as the user whose book holds that
    // many words; the book is written the first time.
    CUser& SignInAs(int words) {
        if (written_.insert(words).second) Write(words);
        CUser::DestroyInstance();
        PrivateInfo info;
        info.user = UserOf(words);
        info.id = "1001";
        info.offline = 1;
        CUser* session = CUser::GetInstance();
        session->SetSignedInUser(info);
        session->OpenUserDbs("User");
        return *session;
    }

private:
    void Write(int words) {
        const std::filesystem::path user = root_ / "User" / UserOf(words);
        std::filesystem::create_directories(user);
        CDBAccess db;
        db.OpenUnfamiliarWordsDb((user / "UnfamiliarWordsInfo.db").string());
        const std::string added = FormatTime(std::time(nullptr) - 2 * 86400);
        const std::vector<std::uint8_t> sound(kSoundBytes, 0x55);
        SqliteTransaction transaction = db.ScopedTransaction();
        for (int i = 0; i < words; ++i) {
            const std::string code = "pep7a_unit_" + std::to_string(10000 + i / 20) + "_" + std::to_string(i % 20);
            db.ExecDML("insert into UnfamiliarWords values(?,?,1,0,?,?,?,'','',?,?,?,?,?,?,?,0,?,?)",
                       {std::int64_t{1001}, code, added, added, "word" + std::to_string(i),
                        "n. 单词" + std::to_string(i) + "<br>v. 说", "a word to review", code.substr(0, 16), sound,
                        std::int64_t{kSoundBytes}, std::int64_t{i % 7}, std::int64_t{1 + i % 50}, std::int64_t{i % 3},
                        "[w&#604;:d]"});
        }
        transaction.Commit();
    }

    std::filesystem::path root_;
    std::set<int> written_;
};

}  // namespace bench
