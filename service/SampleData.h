#pragma once
// The local service's data set and the state its requests change while it
// runs. A data set is a folder:
//   books/*.xml    one <book_content> textbook per file, in the reply's form
//   accounts.xml   the guest account and the registered accounts, with the
//                  textbooks they own, their study state and unfamiliar words;
//                  its root's "today" names the day its dates were written
//                  for, so that they can be moved to another day
//   files/         what the file server serves (the pronunciations)
// Textbooks are fixed once loaded. Accounts' textbook states, who is signed
// in and which guests are present live in memory only: a new SampleData
// starts from the files again. All members are safe from any thread.

#include <tinyxml.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace service {

// A data set that cannot be loaded; the text names the file and the fault.
class SampleDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Attribute names and values in document order.
using Attributes = std::vector<std::pair<std::string, std::string>>;

// What setting one attribute of a state did.
enum class FieldResult { Set, Unknown, Malformed };

struct WordState {
    std::string code;
    std::string nstate = "0";
};

// Values are kept as the texts they came in, so a state goes out exactly as
// it was uploaded; Set refuses texts that the client could not read back.
struct UnitState {
    std::string code;
    std::string nhasstudycount = "0";
    std::string nstate = "0";
    std::string nscore = "-1";
    std::string test_date;
    std::string last_study_date;
    std::string start_date;
    std::string end_date;
    std::vector<WordState> words;  // the unit's words, in textbook order

    // Also takes the cache file's spelling "nhasstudyedcount".
    FieldResult Set(const std::string& name, const std::string& value);
    // The attributes of the state reply, code first.
    Attributes ToAttributes() const;
    WordState* FindWord(const std::string& wordCode);
};

struct BookState {
    std::string code;
    std::string state = "0";
    std::string iscurrent = "0";
    std::string last_study_date;
    std::string start_date;
    std::string end_date;
    std::vector<UnitState> units;  // in textbook order

    FieldResult Set(const std::string& name, const std::string& value);
    Attributes ToAttributes() const;
    UnitState* FindUnit(const std::string& unitCode);
};

struct Textbook {
    struct Unit {
        std::string code;
        std::vector<std::string> words;  // word codes, in textbook order
    };

    std::string code;
    std::string ver;
    std::string name;
    TiXmlElement content{"book_content"};  // as loaded, sent as it stands
    std::vector<Unit> units;
    // Each word's attributes as in the content, with "unit_code" added.
    std::map<std::string, Attributes> words;

    // Every unit with every word, nothing begun.
    BookState FreshState() const;
};

struct Account {
    std::string user;
    std::string password;
    std::string id;
    std::string nickname;
    std::string type;
    bool isGuest = false;
    std::vector<BookState> books;   // the textbooks it owns, in order
    std::vector<Attributes> words;  // its unfamiliar words, in the login reply's form
};

// A textbook state as an upload gives it: only the values it names change.
struct BookUpload {
    struct Unit {
        std::string code;
        Attributes attributes;
        std::vector<WordState> words;
    };

    std::string code;
    Attributes attributes;
    std::vector<Unit> units;
};

struct UploadOutcome {
    enum class Kind { Stored, UnknownUser, Malformed };
    Kind kind = Kind::Stored;
    std::string why;  // for Malformed: which value
};

class SampleData {
public:
    // Throws SampleDataError when a file of the set is missing or damaged.
    // With today, every date of the accounts moves by the days from the
    // file's "today" to today's local day, so the data set reads as it did
    // on its own day (words due, a plan under way); a file without "today"
    // keeps its dates.
    explicit SampleData(std::filesystem::path folder = DefaultFolder(),
                        std::optional<std::time_t> today = std::nullopt);
    SampleData(const SampleData&) = delete;
    SampleData& operator=(const SampleData&) = delete;

    // The data set that comes with the sources.
    static std::filesystem::path BuiltInFolder();
    // LEXMORA_SERVICE_DATA when set, else the built-in one.
    static std::filesystem::path DefaultFolder();

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path FilesFolder() const { return folder_ / "files"; }

    // Textbooks never change after loading, so the pointer stays valid.
    const Textbook* FindTextbook(const std::string& code) const;
    std::vector<std::string> TextbookCodes() const;
    // The service's textbook download count.
    std::string DownCount() const { return downCount_; }

    // The account when user and password match one (the guest too); it is
    // then signed in.
    std::optional<Account> SignIn(const std::string& user, const std::string& password);
    // False when user and password match no account.
    bool SignOut(const std::string& user, const std::string& password);
    bool IsSignedIn(const std::string& user) const;
    std::optional<Account> FindAccountById(const std::string& id) const;

    // A registered user's state of a textbook. A textbook the user does not
    // own yet is added with a fresh state (the user is downloading it).
    // Nothing for a guest, an unknown user or an unknown textbook.
    std::optional<BookState> BookStateOf(const std::string& userId, const std::string& bookCode);
    // The same, after the state has been made fresh again (the current-book
    // mark is kept).
    std::optional<BookState> ResetBookState(const std::string& userId, const std::string& bookCode);
    // Merges uploaded states into the user's: the values an upload names
    // replace the stored ones, and what it leaves out stays, because the
    // client's cache file leaves out units not begun and unstudied words.
    // A textbook the user does not own is added; one the service does not
    // carry is skipped. A malformed value stores nothing of the upload.
    UploadOutcome MergeUpload(const std::string& userId, const std::vector<BookUpload>& books);

    // A new registered account without textbooks or words, with the next
    // free user id. Empty when it was made, else why not, in a text for the
    // page (the name is taken, a value is missing).
    std::string Register(const std::string& user, const std::string& password, const std::string& nickname);

    // Guest entry (type 1) and exit (type 2); false for another type or an empty id.
    bool GuestReport(const std::string& guestId, int type);
    std::set<std::string> GuestsPresent() const;

private:
    void LoadTextbooks();
    void LoadAccounts(std::optional<std::time_t> today);
    Account* FindRegistered(const std::string& userId);
    BookState* FindOrAddBook(Account& account, const Textbook& textbook);

    std::filesystem::path folder_;
    std::map<std::string, Textbook> textbooks_;
    std::string downCount_;

    mutable std::mutex mutex_;  // guards the members below
    std::vector<Account> accounts_;
    std::set<std::string> signedIn_;
    std::set<std::string> guests_;
};

}  // namespace service
