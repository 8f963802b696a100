/*
 * Loads a folder of textbooks and accounts from XML into memory, then serves and changes the
 * accounts' study states. The constructor reads the textbooks first, because every book, unit and
 * word an account names is checked against them, and the first fault ends the loading with a
 * SampleDataError. Afterwards the textbooks are read without a lock, while accounts, sign-ins and
 * present guests are used under mutex_. Values from the account file and from uploads pass through
 * the same field tables, so one set of forms applies to both.
 */
#include "service/SampleData.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "data/common/PlanDays.h"
#include "data/common/TimeText.h"
#include "data/net/ReplyXml.h"

#ifndef LEXMORA_SAMPLE_DIR
// Used when the build defines no folder; being relative, it depends on the working directory of
// the process.
#define LEXMORA_SAMPLE_DIR "sample"
#endif

namespace service {

namespace {

// ---- value forms -------------------------------------------------------------

enum class Form { Number, Time, Day, Text };

// from_chars accepts no leading blank or plus sign and reports overflow, and stop must reach the
// end of the text. So "-3" is a number, while "", "+3", "3x" and "2147483648" are not.
bool IsNumber(const std::string& text) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end;
}

// What the client's time reader takes: empty (no time) or six numbers.
bool IsTime(const std::string& text) {
    // The parser reports a bad text by throwing, so the exception is turned into an answer here
    // and the parsed time is dropped.
    try {
        ParseTime(text);
        return true;
    } catch (const BadTimeText&) {
        return false;
    }
}

// Empty is allowed and means that no day is set.
bool IsDay(const std::string& text) {
    return text.empty() || plandays::ParseDay(text).has_value();
}

bool HasForm(const std::string& text, Form form) {
    switch (form) {
    case Form::Number: return IsNumber(text);
    case Form::Time: return IsTime(text);
    case Form::Day: return IsDay(text);
    case Form::Text: return true;
    }
    return false;
}

// Ties an attribute name to the string member that holds it and to the form its values must have.
// Values stay text after the check, so they are given back exactly as they came in.
template <class State>
struct Field {
    const char* name;
    std::string State::*member;
    Form form;
};

// AttributesOf writes the attributes in the order of this table, after the code. The code itself
// is no entry, so Set answers Unknown for it and cannot rename a unit.
const Field<UnitState> kUnitFields[] = {
    {"nhasstudycount", &UnitState::nhasstudycount, Form::Number},
    {"nstate", &UnitState::nstate, Form::Number},
    {"nscore", &UnitState::nscore, Form::Number},
    {"test_date", &UnitState::test_date, Form::Time},
    {"last_study_date", &UnitState::last_study_date, Form::Time},
    {"start_date", &UnitState::start_date, Form::Day},
    {"end_date", &UnitState::end_date, Form::Day},
};

const Field<BookState> kBookFields[] = {
    {"state", &BookState::state, Form::Number},
    {"iscurrent", &BookState::iscurrent, Form::Number},
    {"last_study_date", &BookState::last_study_date, Form::Time},
    {"start_date", &BookState::start_date, Form::Day},
    {"end_date", &BookState::end_date, Form::Day},
};

// The state changes only when the result is Set: an nscore of "9x" gives Malformed and the old
// score stays. N is deduced from the table, so a row added there is handled here and in
// AttributesOf without further changes.
template <class State, std::size_t N>
FieldResult SetField(State& state, const Field<State> (&fields)[N], const std::string& name, const std::string& value) {
    for (const Field<State>& field : fields) {
        if (name != field.name) continue;
        if (!HasForm(value, field.form)) return FieldResult::Malformed;
        state.*field.member = value;
        return FieldResult::Set;
    }
    return FieldResult::Unknown;
}

template <class State, std::size_t N>
Attributes AttributesOf(const State& state, const Field<State> (&fields)[N]) {
    Attributes attributes{{"code", state.code}};
    for (const Field<State>& field : fields) attributes.emplace_back(field.name, state.*field.member);
    return attributes;
}

// ---- reading files --------------------------------------------------------------

std::string Describe(const std::filesystem::path& file, const TiXmlNode* node, const std::string& fault) {
    std::string text = file.filename().string();
    if (node) text += ": line " + std::to_string(node->Row());
    return text + ": " + fault;
}

// Callers depend on this not returning: ReadUnitState, for one, dereferences a pointer right after
// the null test that calls it.
[[noreturn]] void Fail(const std::filesystem::path& file, const TiXmlNode* node, const std::string& fault) {
    throw SampleDataError(Describe(file, node, fault));
}

void ParseFile(const std::filesystem::path& file, TiXmlDocument& document) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail(file, nullptr, "cannot be read");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const ReplyXmlResult parsed = ParseReplyXml(text, ReplyKind::DataFile, document); !parsed) {
        Fail(file, nullptr, parsed.why);
    }
    // Callers dereference the root element without a test of their own, so a document without one
    // has to be refused here.
    if (!document.RootElement()) Fail(file, nullptr, "holds no element");
}

// An attribute that is present but empty counts as missing, so the codes, ids, user names and
// passwords read through here are not empty.
std::string Required(const std::filesystem::path& file, const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    if (!value || !*value) Fail(file, &element, "<" + element.ValueStr() + "> without " + name);
    return value;
}

// Unlike Required, this keeps an empty attribute as it is; the fallback stands in only for one
// that is absent.
std::string Optional(const TiXmlElement& element, const char* name, const char* fallback) {
    const char* value = element.Attribute(name);
    return value ? value : fallback;
}

// Lets a word code be written with blanks or line breaks around it. A null element, one without
// text and one with only white space all give an empty string.
std::string TrimmedText(const TiXmlElement* element) {
    const char* text = element ? element->GetText() : nullptr;
    std::string value = text ? text : "";
    const auto first = value.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    // For two blanks, "ab" and a line break, first is 2 and the last kept position 3, so 3 - 2 + 1
    // = 2 characters are taken.
    return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
}

// ---- textbooks ----------------------------------------------------------------------

Attributes WordAttributes(const TiXmlElement& word, const std::string& unitCode) {
    Attributes attributes;
    for (const TiXmlAttribute* a = word.FirstAttribute(); a; a = a->Next())
        attributes.emplace_back(a->Name(), a->Value());
    // The file gives a word's unit only by nesting; it is written out as an attribute so that
    // ReadUnfamiliarWord can copy it like the others.
    attributes.emplace_back("unit_code", unitCode);
    return attributes;
}

void ReadUnit(const std::filesystem::path& file, const TiXmlElement& element, Textbook& book) {
    Textbook::Unit unit{Required(file, element, "code"), {}};
    for (const TiXmlElement* word = element.FirstChildElement("word"); word; word = word->NextSiblingElement("word")) {
        const std::string code = Required(file, *word, "code");
        // The map covers the whole textbook, so a word is refused when it comes back in another
        // unit of the same book, not only within one unit.
        if (!book.words.emplace(code, WordAttributes(*word, unit.code)).second) {
            Fail(file, word, "word " + code + " appears twice");
        }
        // The unit keeps its codes in file order, and FreshState lists the words in that order.
        unit.words.push_back(code);
    }
    book.units.push_back(std::move(unit));
}

Textbook ReadTextbook(const std::filesystem::path& file) {
    TiXmlDocument document;
    ParseFile(file, document);
    const TiXmlElement& root = *document.RootElement();
    if (root.ValueStr() != "book_content") Fail(file, &root, "is no <book_content>");
    Textbook book;
    book.code = Required(file, root, "code");
    book.ver = Optional(root, "ver", "");
    book.name = Optional(root, "name", "");
    // Copies the element with everything below it, since document is destroyed on return.
    book.content = root;
    for (const TiXmlElement* unit = root.FirstChildElement("unit"); unit; unit = unit->NextSiblingElement("unit")) {
        ReadUnit(file, *unit, book);
    }
    return book;
}

std::vector<std::filesystem::path> BookFiles(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    // With the error code passed, a folder that cannot be opened gives an empty range instead of
    // an exception; the loop is skipped and the error is reported below.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".xml") files.push_back(entry.path());
    }
    if (error) throw SampleDataError(folder.filename().string() + ": cannot be listed: " + error.message());
    // A directory is listed in no particular order; sorting makes the loading, and which of two
    // clashing files is named in the error, the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// ---- accounts -------------------------------------------------------------------------

// The login reply's word attributes: the first seven and unit_code and
// soundurl come from the textbook; the rest are the account's, with these
// defaults.
const std::pair<const char*, const char*> kUnfamiliarFields[] = {
    {"code", nullptr},     {"spell", nullptr},   {"pronunciation", nullptr}, {"phonetic", nullptr},
    {"phoneme", nullptr},  {"chinese", nullptr}, {"profile", nullptr},       {"nstate", "1"},
    {"nFlag", "0"},        {"tAddDateTime", ""}, {"tNextReviewDate", ""},    {"unit_code", nullptr},
    {"soundurl", nullptr}, {"study_count", "0"}, {"hard_count", "1"},        {"nSign", "0"},
};

// An absent name gives an empty text, so a textbook word without a soundurl still yields that
// attribute, only without a value.
std::string ValueOf(const Attributes& attributes, const std::string& name) {
    for (const auto& [key, value] : attributes) {
        if (key == name) return value;
    }
    return "";
}

// A missing attribute passes, since a default takes its place later. An empty one is checked as
// written: it fails as a number but passes as a time.
void CheckForm(const std::filesystem::path& file, const TiXmlElement& element, const char* name, Form form) {
    const char* value = element.Attribute(name);
    if (value && !HasForm(value, form)) Fail(file, &element, std::string(name) + " \"" + value + "\" is malformed");
}

Attributes ReadUnfamiliarWord(const std::filesystem::path& file, const TiXmlElement& element,
                              const std::map<std::string, Textbook>& textbooks) {
    const std::string code = Required(file, element, "code");
    const Attributes* known = nullptr;
    // The search goes on after a match, so a word found in several textbooks takes its attributes
    // from the last one in the order of the book codes.
    for (const auto& [bookCode, book] : textbooks) {
        if (const auto word = book.words.find(code); word != book.words.end()) known = &word->second;
    }
    if (!known) Fail(file, &element, "word " + code + " is in no textbook");
    for (const char* name : {"nstate", "nFlag", "study_count", "hard_count", "nSign"}) {
        CheckForm(file, element, name, Form::Number);
    }
    CheckForm(file, element, "tAddDateTime", Form::Time);
    CheckForm(file, element, "tNextReviewDate", Form::Time);
    Attributes word;
    // A null fallback marks a field that comes from the textbook, even if the account's element
    // has one of that name. For example, spell is copied from the known word, while hard_count is
    // the element's value or "1".
    for (const auto& [name, fallback] : kUnfamiliarFields) {
        word.emplace_back(name, fallback ? Optional(element, name, fallback) : ValueOf(*known, name));
    }
    return word;
}

template <class State>
void ApplyAttributes(const std::filesystem::path& file, const TiXmlElement& element, State& state) {
    for (const TiXmlAttribute* a = element.FirstAttribute(); a; a = a->Next()) {
        // The code was already used to find this state and is not in the field tables, so Set
        // would answer Unknown and the load would fail.
        if (std::string(a->Name()) == "code") continue;
        const FieldResult result = state.Set(a->Name(), a->Value());
        // A file is held to more than an upload: MergeAttributes passes over names it does not
        // know, while here a misspelt attribute stops the loading.
        if (result == FieldResult::Unknown) Fail(file, &element, std::string("unknown attribute ") + a->Name());
        if (result == FieldResult::Malformed) Fail(file, &element, std::string(a->Name()) + " is malformed");
    }
}

void ReadUnitState(const std::filesystem::path& file, const TiXmlElement& element, BookState& book) {
    const std::string code = Required(file, element, "code");
    UnitState* unit = book.FindUnit(code);
    if (!unit) Fail(file, &element, "unit " + code + " is not in textbook " + book.code);
    ApplyAttributes(file, element, *unit);
    // The word's code is the text of its element and nstate an attribute. Words the file leaves
    // out keep the "0" from FreshState, and a listed word without nstate gets "0" as well.
    for (const TiXmlElement* w = element.FirstChildElement("word"); w; w = w->NextSiblingElement("word")) {
        WordState* word = unit->FindWord(TrimmedText(w));
        if (!word) Fail(file, w, "word \"" + TrimmedText(w) + "\" is not in unit " + code);
        word->nstate = Optional(*w, "nstate", "0");
        if (!IsNumber(word->nstate)) Fail(file, w, "nstate is malformed");
    }
}

BookState ReadBookState(const std::filesystem::path& file, const TiXmlElement& element,
                        const std::map<std::string, Textbook>& textbooks) {
    const std::string code = Required(file, element, "code");
    const auto textbook = textbooks.find(code);
    if (textbook == textbooks.end()) Fail(file, &element, "textbook " + code + " is not in the data set");
    // Starting from the full textbook means the file needs to list only the units and words that
    // differ from a fresh state, and a code outside the textbook is noticed as not found.
    BookState book = textbook->second.FreshState();
    ApplyAttributes(file, element, book);
    for (const TiXmlElement* u = element.FirstChildElement("unit"); u; u = u->NextSiblingElement("unit")) {
        ReadUnitState(file, *u, book);
    }
    return book;
}

Account ReadAccount(const std::filesystem::path& file, const TiXmlElement& element,
                    const std::map<std::string, Textbook>& textbooks) {
    Account account;
    account.user = Required(file, element, "user");
    account.password = Required(file, element, "password");
    account.id = Required(file, element, "id");
    account.nickname = Optional(element, "nickname", "");
    account.type = Optional(element, "type", "0");
    // The element's name makes an account a guest, not its id; the check below then keeps the id
    // -1 from other accounts.
    account.isGuest = element.ValueStr() == "guest";
    if (!IsNumber(account.type)) Fail(file, &element, "type is malformed");
    if (!account.isGuest && account.id == "-1") Fail(file, &element, "id -1 is the guest's");
    for (const TiXmlElement* b = element.FirstChildElement("book"); b; b = b->NextSiblingElement("book")) {
        BookState book = ReadBookState(file, *b, textbooks);
        // One state per textbook is a rule that FindOrAddBook builds on, as it returns the first
        // match.
        for (const BookState& owned : account.books) {
            if (owned.code == book.code) Fail(file, b, "textbook " + book.code + " appears twice");
        }
        account.books.push_back(std::move(book));
    }
    for (const TiXmlElement* w = element.FirstChildElement("word"); w; w = w->NextSiblingElement("word")) {
        account.words.push_back(ReadUnfamiliarWord(file, *w, textbooks));
    }
    return account;
}

// The accounts' dates: times "%Y-%m-%d %H:%M:%S" and plan days "%Y-%m-%d".
constexpr const char* kDateAttributes[] = {"last_study_date", "test_date",    "start_date",
                                           "end_date",        "tAddDateTime", "tNextReviewDate"};

// A date days later (earlier, for a negative number), its time of day kept;
// a text that begins with no date stays as it is, for the reading to refuse.
std::string MovedDate(const std::string& text, plandays::DayNumber days) {
    // For a text without a time of day find gives npos, which min turns into the length. Moving
    // "2024-01-30 08:15:00" by 3 days splits it at position 10, moves the day to 2024-02-02 and
    // puts " 08:15:00" back behind it.
    const std::size_t dayEnd = std::min(text.find(' '), text.size());
    const std::optional<plandays::DayNumber> day = plandays::ParseDay(std::string_view(text).substr(0, dayEnd));
    return day ? plandays::DayText(*day + days) + text.substr(dayEnd) : text;
}

void MoveDates(TiXmlElement& element, plandays::DayNumber days) {
    for (const char* name : kDateAttributes) {
        const char* value = element.Attribute(name);
        // Empty dates are left alone, because they mean that nothing was set.
        if (value && *value) element.SetAttribute(name, MovedDate(value, days));
    }
    // Goes down through every level, so the dates of books, units and words move by the same
    // number of days and keep their distances.
    for (TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
        MoveDates(*child, days);
    }
}

// The days from the file's "today" to today's local day; 0 without either.
plandays::DayNumber DaysToToday(const std::filesystem::path& file, const TiXmlElement& root,
                                std::optional<std::time_t> today) {
    const char* written = root.Attribute("today");
    if (!written) return 0;
    // Checked before today is looked at, so a malformed day in the file is reported even when no
    // moving was asked for.
    const std::optional<plandays::DayNumber> day = plandays::ParseDay(written);
    if (!day) Fail(file, &root, std::string("today \"") + written + "\" is malformed");
    // A file written for 2024-03-01 and read on 2024-03-11 gives 10, which moves its dates ten
    // days later; a file dated ahead of the local day gives a negative number and moves them back.
    return today ? plandays::LocalDay(*today) - *day : 0;
}

void CheckUnique(const std::filesystem::path& file, const TiXmlElement& element, const std::vector<Account>& accounts,
                 const Account& added) {
    // Sign-in looks accounts up by user and the state methods by id, and each takes the first
    // match, so both have to be unique. Guests are included.
    for (const Account& other : accounts) {
        if (other.user == added.user) Fail(file, &element, "user " + added.user + " appears twice");
        if (other.id == added.id) Fail(file, &element, "id " + added.id + " appears twice");
    }
}

}  // namespace

// ---- states ---------------------------------------------------------------------------

FieldResult UnitState::Set(const std::string& name, const std::string& value) {
    // Accepts a second spelling of the counter's name. ToAttributes writes only the one in the
    // table.
    return SetField(*this, kUnitFields, name == "nhasstudyedcount" ? "nhasstudycount" : name, value);
}

Attributes UnitState::ToAttributes() const {
    return AttributesOf(*this, kUnitFields);
}

// The pointer leads into the vector and holds only until words are added or removed; null means
// the unit has no such word.
WordState* UnitState::FindWord(const std::string& wordCode) {
    const auto word = std::find_if(words.begin(), words.end(), [&](const WordState& w) { return w.code == wordCode; });
    return word == words.end() ? nullptr : &*word;
}

FieldResult BookState::Set(const std::string& name, const std::string& value) {
    return SetField(*this, kBookFields, name, value);
}

Attributes BookState::ToAttributes() const {
    return AttributesOf(*this, kBookFields);
}

UnitState* BookState::FindUnit(const std::string& unitCode) {
    const auto unit = std::find_if(units.begin(), units.end(), [&](const UnitState& u) { return u.code == unitCode; });
    return unit == units.end() ? nullptr : &*unit;
}

// The state of a textbook nobody has studied yet: all its units and words in textbook order, each
// word at "0", the other fields as their types initialise them.
BookState Textbook::FreshState() const {
    BookState state;
    state.code = code;
    for (const Unit& unit : units) {
        UnitState fresh;
        fresh.code = unit.code;
        for (const std::string& word : unit.words) fresh.words.push_back({word, "0"});
        state.units.push_back(std::move(fresh));
    }
    return state;
}

// ---- loading ----------------------------------------------------------------------------

SampleData::SampleData(std::filesystem::path folder, std::optional<std::time_t> today) : folder_(std::move(folder)) {
    LoadTextbooks();
    LoadAccounts(today);
}

std::filesystem::path SampleData::BuiltInFolder() {
    return LEXMORA_SAMPLE_DIR;
}

std::filesystem::path SampleData::DefaultFolder() {
    const char* chosen = std::getenv("LEXMORA_SERVICE_DATA");
    // A variable that is set but empty counts as not set.
    return chosen && *chosen ? std::filesystem::path(chosen) : BuiltInFolder();
}

void SampleData::LoadTextbooks() {
    for (const auto& file : BookFiles(folder_ / "books")) {
        Textbook book = ReadTextbook(file);
        // Copied first, because the book is moved into the map while its code is still needed as
        // the key and for the message.
        const std::string code = book.code;
        if (!textbooks_.emplace(code, std::move(book)).second)
            Fail(file, nullptr, "textbook " + code + " appears twice");
    }
}

void SampleData::LoadAccounts(std::optional<std::time_t> today) {
    const std::filesystem::path file = folder_ / "accounts.xml";
    TiXmlDocument document;
    ParseFile(file, document);
    TiXmlElement& root = *document.RootElement();
    if (root.ValueStr() != "accounts") Fail(file, &root, "is no <accounts>");
    // The dates move in the parsed tree before any account is read, so the form checks see the
    // moved values. Nothing is done for 0 days.
    if (const plandays::DayNumber days = DaysToToday(file, root, today)) MoveDates(root, days);
    for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement()) {
        if (e->ValueStr() != "account" && e->ValueStr() != "guest")
            Fail(file, e, "unknown element <" + e->ValueStr() + ">");
        Account account = ReadAccount(file, *e, textbooks_);
        // Compares with the accounts read so far, before this one joins them. No lock is taken, as
        // this runs within the constructor.
        CheckUnique(file, *e, accounts_, account);
        if (account.isGuest) downCount_ = Optional(*e, "downcount", "0");
        accounts_.push_back(std::move(account));
    }
}

// ---- textbooks and accounts ---------------------------------------------------------------

const Textbook* SampleData::FindTextbook(const std::string& code) const {
    const auto book = textbooks_.find(code);
    return book == textbooks_.end() ? nullptr : &book->second;
}

std::vector<std::string> SampleData::TextbookCodes() const {
    std::vector<std::string> codes;
    for (const auto& [code, book] : textbooks_) codes.push_back(code);
    return codes;
}

std::optional<Account> SampleData::SignIn(const std::string& user, const std::string& password) {
    std::lock_guard lock(mutex_);
    for (const Account& account : accounts_) {
        if (account.user != user || account.password != password) continue;
        // A set holds each user once, so one SignOut ends the sign-in however often the user
        // signed in.
        signedIn_.insert(user);
        return account;
    }
    return std::nullopt;
}

bool SampleData::SignOut(const std::string& user, const std::string& password) {
    std::lock_guard lock(mutex_);
    const bool known = std::any_of(accounts_.begin(), accounts_.end(),
                                   [&](const Account& a) { return a.user == user && a.password == password; });
    // The result says whether user and password fit an account, not whether the user was signed
    // in; erasing an absent user changes nothing.
    if (known) signedIn_.erase(user);
    return known;
}

bool SampleData::IsSignedIn(const std::string& user) const {
    std::lock_guard lock(mutex_);
    return signedIn_.count(user) > 0;
}

// Finds guests too, unlike FindRegistered, and returns a copy that later uploads do not change.
std::optional<Account> SampleData::FindAccountById(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const Account& account : accounts_) {
        if (account.id == id) return account;
    }
    return std::nullopt;
}

// ---- textbook states ------------------------------------------------------------------------

std::string SampleData::Register(const std::string& user, const std::string& password, const std::string& nickname) {
    // The returned text is the reason for a refusal; an empty one means the account was added.
    if (user.empty() || password.empty()) return "请填写用户名和密码";
    std::lock_guard lock(mutex_);
    // The new id is one above the highest numeric id: after -1, 7 and 12 it is 13. Starting at 0
    // keeps the guest's -1 out of it, and ids that stoll cannot read are passed over. Search and
    // insertion share one lock, so two registrations cannot get the same name or id.
    long long highest = 0;
    for (const Account& account : accounts_) {
        if (account.user == user) return "这个用户名已经有人注册了，请换一个";
        try {
            highest = std::max(highest, std::stoll(account.id));
        } catch (const std::exception&) {}
    }
    Account account;
    account.user = user;
    account.password = password;
    account.id = std::to_string(highest + 1);
    account.nickname = nickname.empty() ? user : nickname;
    account.type = "1";
    accounts_.push_back(std::move(account));
    return {};
}

// Call it with the lock held and drop the pointer before releasing it: Register can grow accounts_
// and move its elements. Guests are skipped, so the state methods treat them as unknown users.
Account* SampleData::FindRegistered(const std::string& userId) {
    for (Account& account : accounts_) {
        if (account.id == userId && !account.isGuest) return &account;
    }
    return nullptr;
}

// The pointer is good only until another book is added to the account, which may move the vector's
// elements.
BookState* SampleData::FindOrAddBook(Account& account, const Textbook& textbook) {
    for (BookState& book : account.books) {
        if (book.code == textbook.code) return &book;
    }
    account.books.push_back(textbook.FreshState());
    return &account.books.back();
}

std::optional<BookState> SampleData::BookStateOf(const std::string& userId, const std::string& bookCode) {
    const Textbook* textbook = FindTextbook(bookCode);
    std::lock_guard lock(mutex_);
    Account* account = FindRegistered(userId);
    if (!account || !textbook) return std::nullopt;
    // The first request for a textbook stores a fresh state in the account, so this reading method
    // also writes; the caller gets a copy.
    return *FindOrAddBook(*account, *textbook);
}

std::optional<BookState> SampleData::ResetBookState(const std::string& userId, const std::string& bookCode) {
    const Textbook* textbook = FindTextbook(bookCode);
    std::lock_guard lock(mutex_);
    Account* account = FindRegistered(userId);
    if (!account || !textbook) return std::nullopt;
    BookState& book = *FindOrAddBook(*account, *textbook);
    BookState fresh = textbook->FreshState();
    // Being the current textbook outlives the reset; scores, dates and word states go back to a
    // fresh start.
    fresh.iscurrent = book.iscurrent;
    book = std::move(fresh);
    return book;
}

namespace {

// The first malformed value, or empty; names that are no field are left alone.
template <class State>
std::string MergeAttributes(State& state, const Attributes& attributes) {
    // Values before a malformed one are already set when this returns. That does no harm because
    // MergeUpload passes in a copy and drops it on failure.
    for (const auto& [name, value] : attributes) {
        if (state.Set(name, value) == FieldResult::Malformed) return name + " \"" + value + "\" of " + state.code;
    }
    return "";
}

std::string MergeUnit(UnitState& unit, const BookUpload::Unit& upload) {
    if (std::string why = MergeAttributes(unit, upload.attributes); !why.empty()) return why;
    for (const WordState& word : upload.words) {
        WordState* stored = unit.FindWord(word.code);
        // Comes before the check of nstate, so a malformed value for a word outside the unit is
        // passed over and does not fail the upload.
        if (!stored) continue;  // not a word of this unit
        if (!IsNumber(word.nstate)) return "nstate \"" + word.nstate + "\" of " + word.code;
        stored->nstate = word.nstate;
    }
    return "";
}

std::string MergeBook(BookState& book, const BookUpload& upload) {
    if (std::string why = MergeAttributes(book, upload.attributes); !why.empty()) return why;
    for (const BookUpload::Unit& unitUpload : upload.units) {
        UnitState* unit = book.FindUnit(unitUpload.code);
        if (!unit) continue;  // not a unit of this textbook
        if (std::string why = MergeUnit(*unit, unitUpload); !why.empty()) return why;
    }
    return "";
}

}  // namespace

UploadOutcome SampleData::MergeUpload(const std::string& userId, const std::vector<BookUpload>& books) {
    std::lock_guard lock(mutex_);
    Account* account = FindRegistered(userId);
    if (!account) return {UploadOutcome::Kind::UnknownUser, {}};
    Account merged = *account;  // stored only when every value is good
    std::string current;        // the last textbook the upload made current
    for (const BookUpload& upload : books) {
        const Textbook* textbook = FindTextbook(upload.code);
        if (!textbook) continue;
        // A textbook new to the user is added to the copy, so it too disappears if a later value
        // is malformed.
        BookState& book = *FindOrAddBook(merged, *textbook);
        if (std::string why = MergeBook(book, upload); !why.empty()) {
            return {UploadOutcome::Kind::Malformed, why};
        }
        // Read after the merge, so the book's resulting state counts. If an upload sets A and then
        // B to "1", current ends as B.
        if (book.iscurrent == "1") current = book.code;
    }
    // A user has one current textbook: the one chosen last stops the
    // others being current, or the next sign-in would find two.
    if (!current.empty()) {
        // Goes through all the user's textbooks, not just the uploaded ones: with A current, an
        // upload that only sets B to "1" leaves B at "1" and A at "0".
        for (BookState& book : merged.books) {
            if (book.code != current) book.iscurrent = "0";
        }
    }
    *account = std::move(merged);
    return {};
}

// ---- guests ----------------------------------------------------------------------------------

bool SampleData::GuestReport(const std::string& guestId, int type) {
    // Type 1 marks the guest as present and type 2 takes the mark away; another type or an empty
    // id is refused with nothing changed. Repeating a report has no further effect, as guests_ is
    // a set.
    if (guestId.empty() || (type != 1 && type != 2)) return false;
    std::lock_guard lock(mutex_);
    if (type == 1) {
        guests_.insert(guestId);
    } else {
        guests_.erase(guestId);
    }
    return true;
}

std::set<std::string> SampleData::GuestsPresent() const {
    std::lock_guard lock(mutex_);
    return guests_;
}

}  // namespace service
