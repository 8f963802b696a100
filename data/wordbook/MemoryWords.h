#pragma once
// CMemoryWords: the instant words of a study or test session, and the word
// store that writes words into the unfamiliar-word book. A word the pupil
// does not know comes back within the session after 10 s, 30 s, 2, 5, 10
// and 30 minutes, then never again; when the session ends the words are
// stored in the book, and a low-priority worker asks the service how many
// users found each of them hard and stores those counts.
//
// Threads: the list belongs to the window thread. The store's connection is
// shared with the difficulty workers and guarded by one lock: a whole
// storing transaction holds it, so no statement of a worker falls inside it.
// A worker shows a statement error only after it has let go of the lock.

#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/common/RunningWorkers.h"
#include "data/db/DBAccess.h"
#include "data/net/HttpRequest.h"
#include "data/wordbook/WordBookTable.h"
#include "platform/Worker.h"

class CMemoryWords {
public:
    CMemoryWords() = default;
    // Waits for the difficulty workers, then closes the database.
    ~CMemoryWords();
    CMemoryWords(const CMemoryWords&) = delete;  // owns a connection and workers
    CMemoryWords& operator=(const CMemoryWords&) = delete;

    // The user whose id goes into stored rows; an offline login asks the
    // service nothing. Set before the store is used.
    void SetSignedInUser(std::string userId, bool offline);

    // Opens "UnfamiliarWordsInfo.db" in the user's folder under "User" (the
    // session) or "temp" (the login work). Throws std::invalid_argument for
    // another folder word or a user name that is no plain folder name, and
    // SqliteError when the file cannot be opened.
    void OpenDb(const std::string& folderWord);
    // The same on a given file.
    void OpenDbFile(const std::string& path);
    void CloseDb();

    int GetCount() const { return static_cast<int>(m_words.size()); }
    // A new instant word (interval 10 s, added now) from the word, with its
    // own copy of the sound. A word already listed stays once, with its first
    // unit code and its interval. -1 for a null word, else 0.
    int AddWord(const tagWord* word, const std::string& unitCode);
    // Lists a complete record as it is (the login work's store of the
    // account's words); a code already listed is not listed again.
    void AddRecord(WordRecordPtr record);
    // The first instant word due again, as a new tagWord with its own sound,
    // moved one step up the seconds ladder and shown now; null when none is due.
    std::unique_ptr<tagWord> GetNextUnStudyWord();

    // Stores every listed word in the book, in one transaction.
    void SaveWords();
    // Stores every listed word without a transaction; the number of words.
    int AddWords();
    // Stores one word in the book (see unfamiliarwordsdb::StoreWord); returns 0.
    // Raises SqliteError when the book cannot be read or the sound written.
    int AddOrUpdateWord(WordRecord& record, int count);

    // GetHard_Count of the words listed now, on the calling thread.
    void UpdateHardCount();
    // Asks the service for the words' difficulty counts and stores them. When
    // offline, or the request fails, every given word's count becomes 1.
    void GetHard_Count(const WordRecordList& words);
    // Sets the difficulty count of every listed word to 1.
    void ResetHardCounts();
    static bool IsNumber(const std::string& text);

    // The end of a session: stores the listed words, then, when asked, starts
    // a worker that fetches and stores their difficulty counts, so the counts
    // never race the words they belong to; then empties the list of every
    // word that was stored (one that could not be is kept for the next store).
    void FinishSession(bool askHardCounts);
    // Blocks until every difficulty worker has ended; on the window thread
    // the UI loop goes on meanwhile, so a worker's message box is answered.
    void WaitForHardCounts();

    // Empties the list (the study window, when a session ends).
    void Clear() { m_words.clear(); }
    const WordRecordList& Words() const { return m_words; }

private:
    struct User {
        std::string id;
        bool offline = false;
    };

    // Stores every listed word; returns those that could not be stored.
    WordRecordList StoreAll(bool inTransaction);
    // The words that could not be stored, the others being stored; what
    // went wrong with the first of them goes to firstCause.
    WordRecordList StoreAllLocked(std::string& firstCause);
    // Fetches and stores the counts of these codes; safe on any thread.
    void FetchHardCounts(const std::vector<std::string>& codes, const User& user);
    void SetHardCounts(const std::vector<std::string>& codes, int count);
    // One count update under the lock, its error shown after the lock is released.
    void SetHardCount(const std::string& code, int count);
    std::vector<std::string> ListedCodes() const;
    void ForgetEndedWorkers();

    User user_;
    WordRecordList m_words;
    // Recursive: a message box of a storing statement runs a nested loop on
    // the window thread, whose handlers may reach the store again.
    mutable std::recursive_mutex dbMutex_;
    CDBAccess m_db;
    RunningWorkers running_;
    // Last: the workers are joined before the connection they use closes.
    std::list<platform::Worker> workers_;
};
