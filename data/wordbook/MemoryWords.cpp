/*
 * Keeps a session's unknown words in a list, brings them back at growing intervals and finally
 * writes them to the unfamiliar-word book. AddWord turns a study word into a record, and
 * GetNextUnStudyWord picks from the list by time. FinishSession stores the list first and then
 * starts a worker that fetches the difficulty counts for the same codes. Window thread and workers
 * share m_db under dbMutex_, while m_words is used without a lock, so a worker must receive copies
 * of the codes and the user.
 */
#include "data/wordbook/MemoryWords.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "data/app/PathConfig.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/db/StatementError.h"
#include "data/db/UnfamiliarWordsDb.h"
#include "data/wordbook/HardCountReply.h"
#include "platform/Clock.h"

namespace {

constexpr const char* kAddWordFunc = "tagWord* CMemoryWords::GetNextWord(int index)";
constexpr const char* kNextWordFunc = "tagWord* CMemoryWords::GetNextUnStudyWord(void)";
constexpr const char* kHardCountFunc =
    "void CMemoryWords::GetHard_Count(std::vector<tagMemoryUnfamiliarWordInfo*> lsMemoryUnfamiliarWords)";
constexpr const char* kHardCountFailed = "获取困难人数出错";
// In seconds: IsDueAgain adds State directly to the time in AddDate.
constexpr std::int32_t kFirstInterval = 10;

WordRecordPtr InstantWordOf(const tagWord& word, const std::string& unitCode) {
    auto record = std::make_shared<WordRecord>();
    record->Code = word.code;
    record->Spell = word.spell;
    record->Pronunciation = word.pronunciation;
    record->Phoneme = word.phoneme;
    record->Chinese = word.chinese;
    record->Profile = word.profile;
    record->phonetic = word.phonetic;
    record->UnitCode = unitCode;
    record->State = kFirstInterval;
    record->AddDate = platform::CurrentClock().Now();
    // Never more bytes than the word holds, whatever its length field says.
    const std::size_t size = std::min(word.sound.size(), static_cast<std::size_t>(std::max(0, word.soundlen)));
    record->Sound.assign(word.sound.begin(), word.sound.begin() + static_cast<std::ptrdiff_t>(size));
    // Size follows the bytes really copied: 300 bytes with a length field of 500 give 300, and a
    // negative field gives 0 and an empty sound.
    record->Size = static_cast<std::int32_t>(size);
    return record;
}

// State is the waiting time in seconds, and 0 means the word does not come back. Added at 1000
// with State 10, a word is due from 1010 on, not at 1009. The sum is made in 64 bits so that it
// cannot overflow a narrower type.
bool IsDueAgain(const WordRecord& word, std::time_t now) {
    return word.State != 0 && static_cast<std::int64_t>(word.AddDate) + word.State <= static_cast<std::int64_t>(now);
}

std::vector<std::string> CodesOf(const WordRecordList& words) {
    std::vector<std::string> codes;
    codes.reserve(words.size());
    for (const WordRecordPtr& word : words) codes.push_back(word->Code);
    return codes;
}

}  // namespace

// The order matters: the workers write through m_db, so they must have ended before it is closed.
CMemoryWords::~CMemoryWords() {
    WaitForHardCounts();
    CloseDb();
}

void CMemoryWords::SetSignedInUser(std::string userId, bool offline) {
    // A worker already running keeps the user it was started with, because FinishSession copies
    // user_ into it.
    user_ = {std::move(userId), offline};
}

void CMemoryWords::OpenDb(const std::string& folderWord) {
    CPathConfig& paths = CPathConfig::GetInstance();
    if (folderWord == "User") return OpenDbFile(paths.GetUserDir() + wordbook::kDatabaseFile);
    if (folderWord == "temp") return OpenDbFile(paths.GetUserTempDir() + wordbook::kDatabaseFile);
    throw std::invalid_argument("no user folder \"" + folderWord + "\"");
}

void CMemoryWords::OpenDbFile(const std::string& path) {
    std::lock_guard lock(dbMutex_);
    m_db.OpenUnfamiliarWordsDb(path);
}

void CMemoryWords::CloseDb() {
    std::lock_guard lock(dbMutex_);
    m_db.Close();
}

// ---- The instant words of a session ----

int CMemoryWords::AddWord(const tagWord* word, const std::string& unitCode) {
    if (word == nullptr) return -1;
    // The result 0 says only that a word was given; it is the same when the code was already
    // listed.
    Guarded(kAddWordFunc, "增加即时生词出错", [&] { AddRecord(InstantWordOf(*word, unitCode)); });
    return 0;
}

void CMemoryWords::AddRecord(WordRecordPtr record) {
    if (!record) return;
    // Compares codes alone, so a second record with the same code is dropped even if its other
    // fields differ.
    const bool listed = std::any_of(m_words.begin(), m_words.end(),
                                    [&](const WordRecordPtr& word) { return word->Code == record->Code; });
    if (!listed) m_words.push_back(std::move(record));
}

std::unique_ptr<tagWord> CMemoryWords::GetNextUnStudyWord() {
    return Guarded(kNextWordFunc, "取得下一个需要学习的即时单词出错", [&]() -> std::unique_ptr<tagWord> {
        const std::time_t now = platform::CurrentClock().Now();
        // The first due word in list order wins, not the one overdue longest. All entries are
        // measured against one clock reading.
        for (const WordRecordPtr& entry : m_words) {
            if (!IsDueAgain(*entry, now)) continue;
            std::unique_ptr<tagWord> word = wordbook::MakeStudyWord(*entry, entry->Sound);
            // Taking a word changes its entry, so this is no peek. The copy for the window is made
            // first, from the entry as it stood before the step.
            entry->NextMemoryInterval();
            entry->UpdateStudyTime();
            return word;
        }
        return nullptr;
    });
}

// ---- Storing in the book ----

void CMemoryWords::SaveWords() {
    StoreAll(true);
}

int CMemoryWords::AddWords() {
    StoreAll(false);
    return GetCount();
}

// Returns the words still to be stored; an empty list means that all went in. If 2 of 5 words
// fail, those 2 come back and the other 3 are committed. If the commit itself throws, all 5 come
// back.
WordRecordList CMemoryWords::StoreAll(bool inTransaction) {
    std::lock_guard lock(dbMutex_);
    const std::optional<WordRecordList> failed = Guarded(
        kHardCountFunc, kHardCountFailed, [&]() -> std::optional<WordRecordList> {
            std::string cause;
            if (!inTransaction) {
                WordRecordList notStored = StoreAllLocked(cause);
                if (!notStored.empty()) ReportError(kHardCountFunc, kHardCountFailed, cause);
                return notStored;
            }
            SqliteTransaction transaction = m_db.ScopedTransaction();
            WordRecordList notStored = StoreAllLocked(cause);
            transaction.Commit();  // the words stored before a failure stay stored
            if (!notStored.empty()) ReportError(kHardCountFunc, kHardCountFailed, cause);
            return notStored;
        });
    return failed ? *failed : m_words;  // without a list nothing of this store was committed
}

// A word that cannot be stored does not keep the others out of the book.
WordRecordList CMemoryWords::StoreAllLocked(std::string& firstCause) {
    WordRecordList failed;
    for (const WordRecordPtr& word : m_words) {
        try {
            unfamiliarwordsdb::StoreWord(m_db, *word, 1, user_.id);
        } catch (...) {
            // Only the first failure fills firstCause, while failed is still empty. CaughtCause
            // has to be called inside the handler, where the exception is still current.
            if (failed.empty()) firstCause = "\"" + word->Code + "\": " + CaughtCause();
            failed.push_back(word);
        }
    }
    return failed;
}

// Works on the given record alone and leaves m_words as it is. There is no Guarded here, so
// exceptions reach the caller.
int CMemoryWords::AddOrUpdateWord(WordRecord& record, int count) {
    std::lock_guard lock(dbMutex_);
    unfamiliarwordsdb::StoreWord(m_db, record, count, user_.id);
    return 0;
}

// ---- Difficulty counts ----

void CMemoryWords::UpdateHardCount() {
    GetHard_Count(m_words);
}

void CMemoryWords::GetHard_Count(const WordRecordList& words) {
    FetchHardCounts(CodesOf(words), user_);
}

void CMemoryWords::ResetHardCounts() {
    Guarded(kHardCountFunc, kHardCountFailed, [&] { SetHardCounts(ListedCodes(), 1); });
}

bool CMemoryWords::IsNumber(const std::string& text) {
    return hardcount::IsNumber(text);
}

// Reads neither m_words nor user_, only its arguments, which lets a worker run it while the window
// thread changes the list.
void CMemoryWords::FetchHardCounts(const std::vector<std::string>& codes, const User& user) {
    Guarded(kHardCountFunc, kHardCountFailed, [&] {
        if (codes.empty()) return;  // nothing to ask about
        if (user.offline) return SetHardCounts(codes, 1);
        std::string reply;
        CHttpRequest http;
        if (!http.Post(Settings::ServiceUrl() + hardcount::kRequestPath, hardcount::RequestBody(codes), reply)) {
            return SetHardCounts(codes, 1);
        }
        // No XML: the stored counts stay, unreported; a reply past every
        // limit is no slip of the service and is told.
        std::string overLimit;
        const auto counts = hardcount::ParseReply(reply, &overLimit);
        if (!counts) {
            if (!overLimit.empty()) ReportError(kHardCountFunc, "difficulty counts refused: " + overLimit);
            return;
        }
        // Goes by the codes in the reply, so a word the reply leaves out keeps its stored count.
        for (const hardcount::WordCount& word : *counts) SetHardCount(word.code, word.count);
    });
}

void CMemoryWords::SetHardCounts(const std::vector<std::string>& codes, int count) {
    for (const std::string& code : codes) SetHardCount(code, count);
}

// The lock is taken anew for each word, so the window thread can get in between two updates of a
// long list. An exception other than SqliteError is not caught here and ends the caller's loop.
void CMemoryWords::SetHardCount(const std::string& code, int count) {
    std::optional<SqliteError> error;
    {
        std::lock_guard lock(dbMutex_);
        try {
            unfamiliarwordsdb::SetHardCount(m_db, code, count);
        } catch (const SqliteError& failure) {
            error = failure;
        }
    }
    // Shown as a statement error is, and the next word goes on.
    if (error) ShowStatementError(*error);
}

std::vector<std::string> CMemoryWords::ListedCodes() const {
    return CodesOf(m_words);
}

// ---- The end of a session ----

void CMemoryWords::FinishSession(bool askHardCounts) {
    // Taken before the list is replaced below, which would otherwise leave just the words that
    // failed to be stored.
    std::vector<std::string> codes = ListedCodes();
    // A word that could not be stored stays listed, so it is not lost.
    m_words = StoreAll(true);
    if (!askHardCounts || codes.empty()) return;
    ForgetEndedWorkers();
    // A std::list keeps this reference and the running workers in place when others are added or
    // removed.
    platform::Worker& worker = workers_.emplace_back("hard counts");
    // Counted before the thread starts, so a wait that begins right afterwards already includes
    // this worker.
    running_.Starting();
    const bool started = Guarded(kHardCountFunc, kHardCountFailed, [&] {
        // The codes are moved in and the user is copied, so the thread shares neither with the
        // window. It still uses this object, which is why the destructor waits for it.
        worker.Start(
            [this, codes = std::move(codes), user = user_] {
                RunningWorkers::Run run(running_);
                FetchHardCounts(codes, user);
            },
            platform::ThreadPriority::Lowest);
        return true;
    });
    // Without a running thread no Run object exists to end the count, so it is taken back here;
    // otherwise WaitForHardCounts would wait for a worker that never ran.
    if (!started) {
        running_.Ended();
        workers_.pop_back();
    }
}

// A worker showing a statement error waits for the window thread, so the
// window thread keeps its loop running until the workers are done.
void CMemoryWords::WaitForHardCounts() {
    // This wait comes before the joins because Join does not run the UI loop: a worker with an
    // open message box would then wait for the window thread, and the window thread for the
    // worker.
    running_.WaitKeepingTheUiLoop();
    for (platform::Worker& worker : workers_) worker.Join();
    workers_.clear();
}

// Joins only workers that have ended, so the window thread never waits here.
void CMemoryWords::ForgetEndedWorkers() {
    workers_.remove_if([](platform::Worker& worker) {
        // Workers still running stay in the list for a later call or for WaitForHardCounts.
        if (!worker.Finished().IsSet()) return false;
        worker.Join();
        return true;
    });
}
