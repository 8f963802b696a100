#pragma once
// The service's side of the review pages: word memos and their votes on the
// maker site, the deletion of an unfamiliar word, and the study-log page.
//   GET /assignment/show_word_memo/?word=<code>   the word's memos:
//       <words><word id=".." userid=".." nick=".." phoneurl=".." good=".."
//       bad=".." method=".."></word>...</words>
//   GET /assignment/update_word_memo/?id=<memo>&good=1 (or &bad=1)
//       counts one vote; "<result>ok</result>", an <error> for an unknown memo
//   GET /del_unfamiliar_word/?user=<id>&code=<word>
//       "<result>1</result>" unless a test set another reply
//   GET /book/studylog/?id=<user id>
//       an HTML page of the study and test rows that were uploaded for that
//       user (to /poststudylog/ or /guest_study_log/), newest first
// Memos come from the data set's memos.xml (memos of the sample words) and
// from what tests add. Every value a page shows is escaped.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/ServiceTypes.h"

namespace service {

class LocalService;
class SampleData;

inline constexpr const char* kMemoListPath = "/assignment/show_word_memo/";
inline constexpr const char* kMemoVotePath = "/assignment/update_word_memo/";
inline constexpr const char* kDeleteUnfamiliarWordPath = "/del_unfamiliar_word/";
inline constexpr const char* kStudyLogPagePath = "/book/studylog/";
inline constexpr const char* kStudyLogUploadPath = "/poststudylog/";
inline constexpr const char* kGuestStudyLogUploadPath = "/guest_study_log/";

struct WordMemoRecord {
    std::string id;
    std::string userid;
    std::string nick;
    std::string phoneurl;  // under the media folder
    std::string method;
    int good = 0;
    int bad = 0;
};

// The memos of the words, with their votes. Thread-safe.
class WordMemoStore {
public:
    void Add(const std::string& code, WordMemoRecord memo);
    std::vector<WordMemoRecord> Of(const std::string& code) const;
    // Counts a vote; false for an unknown memo.
    bool Vote(const std::string& memoId, bool good);
    std::optional<WordMemoRecord> Find(const std::string& memoId) const;
    // Adds the memos of a file <memos><word code=".."><memo id=".." .../></word></memos>;
    // throws std::runtime_error for a file that cannot be read.
    void Load(const std::filesystem::path& file);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<WordMemoRecord>> memos_;
};

// The deletion endpoint's replies and requests. Thread-safe.
class WordDeletions {
public:
    struct Request {
        std::string user;
        std::string code;
    };
    // The reply body for every request from now on.
    void SetReply(std::string body);
    std::string Reply() const;
    void Record(Request request);
    std::vector<Request> Requests() const;

private:
    mutable std::mutex mutex_;
    std::string reply_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result>1</result>";
    std::vector<Request> requests_;
};

// Names the log page shows for a textbook and a unit; empty: the code.
struct StudyLogNames {
    std::function<std::string(const std::string& bookCode)> book;
    std::function<std::string(const std::string& bookCode, const std::string& unitCode)> unit;
};

// The names of a data set's textbooks and units.
StudyLogNames SampleDataNames(std::shared_ptr<const SampleData> data);

struct ReviewEndpoints {
    std::shared_ptr<WordMemoStore> memos;
    std::shared_ptr<WordDeletions> deletions;
};

// Routes the four endpoints on the service; the log page reads the
// service's upload store.
ReviewEndpoints RegisterReviewEndpoints(LocalService& service, StudyLogNames names = {});
// The same with the data set's names and its memos.xml, when it has one.
ReviewEndpoints RegisterReviewEndpoints(LocalService& service, std::shared_ptr<const SampleData> data);

// The study-log page of a user from the uploaded cache bodies.
std::string StudyLogPage(const std::vector<std::string>& uploads, const std::string& userId,
                         const StudyLogNames& names);

// The reply to a memo-list request.
std::string MemoListReply(const std::vector<WordMemoRecord>& memos);

}  // namespace service
