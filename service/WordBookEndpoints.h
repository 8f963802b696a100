#pragma once
// The service's side of the word book: the upload of the unfamiliar-word
// cache and the word difficulty counts.
//   POST /updateunfamiliarwords/  the cache file; "<result>ok</result>" once
//                                 it is stored, an <error> for a body that is
//                                 no cache file
//   POST /get_word_content/       <xml><word code=".."></word>...</xml>; the
//                                 reply gives each word the service knows
//                                 <word code=".." hard_count="n"></word>
// A word's count is the number of users whose uploaded book holds it, plus
// what a test seeded for it. The probe GET that precedes each POST gets an
// empty 200.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "service/ServiceTypes.h"

namespace service {

class LocalService;

inline constexpr const char* kUnfamiliarWordsUploadPath = "/updateunfamiliarwords/";
inline constexpr const char* kWordHardCountPath = "/get_word_content/";

// How many users found each word hard. Thread-safe.
class WordHardCounts {
public:
    // Users beyond the uploads that found the word hard.
    void Seed(const std::string& code, int users);
    // One user's book holds the word; a user counts once per word.
    void AddHardUser(const std::string& code, const std::string& userId);
    // The count, or nullopt for a word nobody found hard.
    std::optional<int> Find(const std::string& code) const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, int> seeded_;
    std::map<std::string, std::set<std::string>> users_;
};

// Routes both endpoints on the service (uploads also go to its UploadStore)
// and returns the counts they keep.
std::shared_ptr<WordHardCounts> RegisterWordBookEndpoints(LocalService& service);

// The handlers themselves, for a service of one's own.
ServiceHandler UnfamiliarWordsUploadHandler(LocalService& service, std::shared_ptr<WordHardCounts> counts);
ServiceHandler WordHardCountHandler(std::shared_ptr<WordHardCounts> counts);

}  // namespace service
