// CUser: the session's lifetime, events and cancel, the user's databases,
// the current textbook and the word books reached through it, saved
// accounts, the folder helpers of the login, and what error reports carry.

#include "data/session/User.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/app/PathConfig.h"
#include "data/book/Book.h"
#include "data/common/ErrorReport.h"
#include "data/common/PrivateInfo.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/session/FolderFiles.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "tests/common/Files.h"
#include "tests/common/ScopedEnv.h"
#include "tests/data/service_fixture.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

// Runs a CUser session in a data folder made for the one test, under a clock that moves only when
// told, and checks what it leaves in files, database rows and error reports. AddBook stores a
// textbook twice, as rows through the session and as a .bok file, and GetCurrentBook joins the two
// into a snapshot that the test then studies or compares. Stored results are read back over a
// separate connection, so they show what reached the disk. The session must be destroyed before
// the folder and the reporter go, because its workers may still be using them.
constexpr const char* kUser = "pupil";
constexpr const char* kSecret = "Tr0ub4dor&3-never-reported";
constexpr const char* kBook = "pep3a";
constexpr const char* kOtherBook = "pep3b";
constexpr const char* kUnit1 = "pep3a_unit_0001";  // longer than 14 characters: a chosen unit
constexpr const char* kUnit2 = "pep3a_unit_0002";
// The tests below write the sizes out as numbers (3 and 2, together 5), so a word added here
// changes those too.
const std::vector<std::string> kUnit1Words = {"pep3a_w01", "pep3a_w02", "pep3a_w03"};
const std::vector<std::string> kUnit2Words = {"pep3a_w04", "pep3a_w05"};

using testsupport::ScopedEnv;

// The id comes back as UserId 1001 in the rows that the study and word book tests look up.
PrivateInfo Pupil(int offline = 0) {
    PrivateInfo info;
    info.user = kUser;
    info.password = kSecret;
    info.nickname = "Little Pupil";
    info.type = 1;
    info.id = "1001";
    info.offline = offline;
    return info;
}

struct TestUnit {
    std::string code;
    std::vector<std::string> words;
};

// A data folder of its own (LEXMORA_HOME) with the pupil signed in, a fixed
// clock and time zone, and the reports and message boxes recorded.
class SessionTest : public ::testing::Test {
protected:
    // Done in the constructor so that the variable is set before SetUp makes the session. home_
    // must be declared before env_, which is built from it.
    SessionTest() : home_(lexmora_test::TestService::NewFolder()), env_("LEXMORA_HOME", home_.string()) {}

    void SetUp() override {
        previousReporter_ = SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(mutex_);
            reports_.push_back(func + " | " + text);
        });
        session_ = CUser::GetInstance();
        // Sets the user directly, without a sign-in request, so these tests need no service.
        session_->SetSignedInUser(Pupil());
    }

    // Destroying the session joins its workers while the folder and the reporter are still there.
    // The error_code form keeps a failed removal from throwing out of the teardown.
    void TearDown() override {
        CUser::DestroyInstance();
        SetErrorReporter(previousReporter_);
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

    fs::path UserDir() const { return home_ / "User" / kUser; }
    fs::path BokPath(const std::string& code) const { return UserDir() / "books" / (code + ".bok"); }

    std::vector<std::string> Reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

    // The textbook's rows through the session's textbook object, and its file.
    void AddBook(const std::string& code, const std::vector<TestUnit>& units, bool current, bool withFile = true) {
        // Opening while open changes nothing, so a test can add several textbooks one after the
        // other.
        session_->OpenUserDbs("User");
        tagUserBookInfo info;
        info.code = code;
        info.iscurrent = current ? 1 : 0;
        session_->UserBook().SaveUserBook_BookInfo(info);
        for (const TestUnit& unitOfBook : units) {
            CUserUnit unit;
            unit.code = unitOfBook.code;
            session_->UserBook().SaveUserBook_UnitInfo(code, unit);
            for (const std::string& word : unitOfBook.words) {
                // A word is filed under its unit's code, not the textbook's. State 0 means not yet
                // studied; studying turns it into 1.
                session_->UserBook().SaveUserBook_WordInfo(unitOfBook.code, word, 0);
            }
        }
        // Without the file, the units and words exist in the databases but have no content.
        if (withFile) WriteBok(code, units);
    }

    void WriteBok(const std::string& code, const std::vector<TestUnit>& units) {
        CBook book;
        book.m_header.code = code;
        book.m_header.name = "Book " + code;
        book.m_header.ver = "3";
        for (const TestUnit& u : units) {
            // The word count comes from the list. A code listed twice would be counted twice here
            // but stored once, because emplace keeps the first entry.
            book.m_units.emplace(u.code, std::make_unique<tagBookUnit>(
                                             tagBookUnit{"Unit " + u.code, u.code, static_cast<int>(u.words.size())}));
            for (const std::string& w : u.words) {
                auto word = std::make_unique<tagWord>();
                word->code = w;
                word->spell = "spell of " + w;
                word->chinese = "meaning of " + w;
                word->sound = {0xFF, 0xFB, 0x90, 0x00};
                // Must equal the number of bytes in sound; the instant words test finds this 4
                // again in the Size column.
                word->soundlen = 4;
                book.m_words.emplace(w, std::move(word));
            }
        }
        book.m_header.unitcount = static_cast<int>(units.size());
        fs::create_directories(BokPath(code).parent_path());
        // A fatal failure returns from this helper only, so the calling test would carry on
        // without the file.
        ASSERT_EQ(book.write(BokPath(code).string()), CBook::kOk);
    }

    void AddUsualBook() { AddBook(kBook, {{kUnit1, kUnit1Words}, {kUnit2, kUnit2Words}}, true); }

    // The first column of the first row of a query on one of the user's database files.
    int Int(const fs::path& db, const std::string& sql, const SqlParams& params = {}) {
        // Uses a connection of its own, so it sees what was stored and not what the session holds
        // in memory.
        CDBAccess reader;
        const std::string name = db.filename().string();
        // The file name picks the opener; a name other than these three opens nothing, so a test
        // on another database needs a line here.
        if (name == "userbook.db") reader.OpenUserBookDb(db.string());
        if (name == "log.db") reader.OpenLogDb(db.string());
        if (name == "UnfamiliarWordsInfo.db") reader.OpenUnfamiliarWordsDb(db.string());
        return reader.Query(sql, params).GetIntField(0);
    }

    // In this POSIX notation the minus sign means east, so local time is UTC+8. It stands before
    // clock_ because members are built in order and ParseTime below has to run in this zone.
    platform::ScopedTimeZone tz_{"CST-8"};
    // Stands still until a test advances it, which makes dates exact: 300 seconds on from here is
    // 08:35:00.
    std::shared_ptr<platform::FakeClock> clock_ = std::make_shared<platform::FakeClock>(
        ParseTime("2013-05-06 08:30:00"));
    platform::ScopedClock scopedClock_{clock_};
    platform::ScopedMessageBoxRecorder boxes_;
    fs::path home_;
    ScopedEnv env_;
    // The instance belongs to CUser. After DestroyInstance this pointer is dead, and a test that
    // goes on has to fetch a new one.
    CUser* session_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> reports_;
    ErrorReporter previousReporter_;
};

// Turns a null word into a text, so a missing word gives a readable mismatch and not a crash.
std::string CodeOf(const tagWord* word) {
    return word ? word->code : "(null)";
}

// ---- Lifetime, events and cancel ----

TEST_F(SessionTest, OneSessionUntilItIsDestroyedThenAFreshOne) {
    EXPECT_EQ(CUser::GetInstance(), session_);
    EXPECT_EQ(CUser::GetInstance()->Info().user, kUser);

    CUser::DestroyInstance();
    // The new pointer is not compared with the old one, since an address can be used again; the
    // cleared state is what shows a fresh session.
    CUser* fresh = CUser::GetInstance();
    EXPECT_TRUE(fresh->Info().user.empty());
    EXPECT_FALSE(fresh->IsDbOpen());
    EXPECT_FALSE(fresh->IsCancelled());
    EXPECT_EQ(fresh->TodayWords(), nullptr);
    EXPECT_EQ(fresh->NotifyWindow(), 0u);
}

TEST_F(SessionTest, ANewSessionStartsWithEveryEventClearEvenAfterAnOldOnesCancel) {
    // The events belong to the process and outlive the session, so this cancel leaves them set. If
    // a new session did not clear them, its first wait would return at once.
    session_->LoginCancel();
    CUser::DestroyInstance();

    CUser* fresh = CUser::GetInstance();
    for (const SessionEvent event : kSessionEvents) {
        EXPECT_FALSE(CUser::Event(event).IsSet()) << CUser::EventName(event);
    }
    EXPECT_FALSE(fresh->IsCancelled());
}

TEST_F(SessionTest, TheEventsAreTheProcessWideNamedOnes) {
    const std::map<SessionEvent, std::string> names = {
        {SessionEvent::DownloadBook, "downloadbook"},
        {SessionEvent::DownloadUserBook, "downloaduserbook"},
        {SessionEvent::DownloadBookTerminate, "downloadbookterminate"},
        {SessionEvent::UnfamiliarWords, "unfamiliarwords"},
        {SessionEvent::DownloadFile, "downloadfile"},
    };
    for (const auto& [event, name] : names) {
        EXPECT_EQ(CUser::EventName(event), name);
        // Compares addresses: whoever asks for the event by its name waits on the very object that
        // the session signals.
        EXPECT_EQ(&CUser::Event(event), &platform::NamedEvent(name));
    }
}

// A worker woken by any of the events must already see the cancel.
TEST_F(SessionTest, LoginCancelSetsTheFlagBeforeItWakesTheWaitersOfAllFiveEvents) {
    std::vector<std::thread> waiters;
    std::atomic<int> sawCancel{0};
    for (const SessionEvent event : kSessionEvents) {
        // The event is captured by value because the loop variable is gone by the time the thread
        // may run.
        waiters.emplace_back([&, event] {
            CUser::Event(event).Wait();
            if (session_->IsCancelled()) ++sawCancel;
        });
    }

    // The threads need not be waiting yet. The events stay set, as checked below, so one that
    // comes late passes straight through and still has to see the flag.
    session_->LoginCancel();
    for (std::thread& waiter : waiters) waiter.join();

    // One per event. If the flag were set after the first event, a quick waiter could miss it and
    // the sum would fall short.
    EXPECT_EQ(sawCancel, 5);
    for (const SessionEvent event : kSessionEvents) EXPECT_TRUE(CUser::Event(event).IsSet());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SessionTest, DestroyingTheSessionCancelsAndJoinsAWaitingWorker) {
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> ended{false};
    // The worker uses its copy of the pointer during the destruction, which works because the
    // session joins it before going away.
    session_->StartWorker("waits for a textbook", [&, session = session_] {
        // Nothing in this test sets the event but the destruction below, so waking up at all shows
        // that destroying cancels.
        CUser::Event(SessionEvent::DownloadBookTerminate).Wait();
        sawCancel = session->IsCancelled();
        // Keeps the worker busy after it wakes: a destruction that did not join would return
        // before ended is set.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = true;
    });

    CUser::DestroyInstance();

    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(ended);
}

// Counts the one message the worker sends and answers 7, a value the worker must get back to show
// that the send went the whole way round.
class Recorder : public platform::MessageWindow {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        if (msg == platform::WM_USER + 1) ++received;
        return 7;
    }
    std::atomic<int> received{0};
};

// The window thread destroys the session while a worker waits for it to
// handle a sent message: it must keep handling them, or neither ends.
TEST_F(SessionTest, DestroyingOnTheWindowThreadServesAWorkersSendWhileItWaits) {
    // Comes before the window so that it is destroyed after it.
    platform::ScopedUiLoop loop;
    Recorder window;
    std::atomic<platform::LRESULT> answer{0};
    session_->StartWorker("sends a status text", [&] {
        CUser::Event(SessionEvent::UnfamiliarWords).Wait();
        // SendMessage returns only when the window's thread has handled the message, and that
        // thread is by then inside DestroyInstance. A plain join there would leave the two waiting
        // for each other.
        answer = platform::SendMessage(window.Handle(), platform::WM_USER + 1);
    });

    CUser::DestroyInstance();

    EXPECT_EQ(window.received, 1);
    EXPECT_EQ(answer, 7);
}

TEST_F(SessionTest, EndedWorkersAreForgottenAndANewOneStarts) {
    std::atomic<int> runs{0};
    for (int i = 0; i < 3; ++i) {
        session_->StartWorker("short", [&] { ++runs; });
        // Waits up to 200 times 5 ms, about a second, for this worker's body to run before the
        // next one starts, so the three follow one another.
        for (int wait = 0; wait < 200 && runs <= i; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    CUser::DestroyInstance();
    EXPECT_EQ(runs, 3);
}

// ---- The user's databases ----

TEST_F(SessionTest, OpeningTheUserDatabasesCreatesThemInTheUsersFolder) {
    session_->OpenUserDbs("User");

    EXPECT_TRUE(session_->IsDbOpen());
    EXPECT_TRUE(fs::exists(UserDir() / "userbook.db"));
    EXPECT_TRUE(fs::exists(UserDir() / "book.db"));
    // Queries a table and not just the connection: opening has to create the tables along with the
    // files.
    EXPECT_EQ(session_->WithDb([](CDBAccess& db) { return db.Query("select count(*) from BookInfo").GetIntField(0); }),
              0);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SessionTest, OpeningWhileOpenChangesNothingAndClosingTwiceIsHarmless) {
    session_->OpenUserDbs("User");
    // The folder word is not even looked at while the databases are open; moving to another folder
    // takes a CloseDb first, as below.
    session_->OpenUserDbs("temp");
    EXPECT_FALSE(fs::exists(home_ / "temp" / kUser));

    session_->CloseDb();
    EXPECT_FALSE(session_->IsDbOpen());
    session_->CloseDb();
    EXPECT_FALSE(session_->IsDbOpen());

    session_->OpenUserDbs("temp");
    EXPECT_TRUE(session_->IsDbOpen());
    EXPECT_TRUE(fs::exists(home_ / "temp" / kUser / "userbook.db"));
    EXPECT_TRUE(fs::exists(home_ / "temp" / kUser / "book.db"));
    EXPECT_TRUE(Reports().empty());
}

// One refused combination of user and folder word; cause is the end of the one report expected.
struct RefusedOpen {
    const char* name;
    const char* user;
    const char* folderWord;
    const char* cause;
};

constexpr const char* kNoFolderWord = "the folder word is neither \"User\" nor \"temp\"";
constexpr const char* kNoFolderName = "the user name is no plain folder name";

class SessionRefusedOpen : public SessionTest, public ::testing::WithParamInterface<RefusedOpen> {};

TEST_P(SessionRefusedOpen, NothingOpensNothingIsMadeAndTheFailureIsReported) {
    PrivateInfo info = Pupil();
    // SetSignedInUser takes the name as it is; the check comes when a folder is to be made from
    // it.
    info.user = GetParam().user;
    session_->SetSignedInUser(info);

    session_->OpenUserDbs(GetParam().folderWord);

    EXPECT_FALSE(session_->IsDbOpen());
    // The list must hold exactly this one report. It names GetCurrentBook although the test calls
    // OpenUserDbs.
    EXPECT_EQ(Reports(), std::vector<std::string>{"BCUserBook* CUser::GetCurrentBook() | GetCurrentBook(): " +
                                                  std::string(GetParam().cause)});
    EXPECT_FALSE(fs::exists(home_ / "evil"));
    // Where "../../evil" would lead: User/../../evil under the data folder is evil beside the data
    // folder.
    EXPECT_FALSE(fs::exists(home_.parent_path() / "evil"));
    // An empty user name would put the databases straight into User.
    EXPECT_FALSE(fs::exists(home_ / "User" / "userbook.db"));
}

// The names become part of the test names, so they have to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SessionRefusedOpen,
                         ::testing::Values(RefusedOpen{"OtherFolderWord", kUser, "db", kNoFolderWord},
                                           RefusedOpen{"EmptyFolderWord", kUser, "", kNoFolderWord},
                                           RefusedOpen{"ParentFolder", "..", "User", kNoFolderName},
                                           RefusedOpen{"Separator", "../../evil", "User", kNoFolderName},
                                           RefusedOpen{"Backslash", "a\\..\\evil", "User", kNoFolderName},
                                           RefusedOpen{"NoUser", "", "User", kNoFolderName}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(SessionTest, ADatabaseThatCannotBeOpenedLeavesAllClosedAndTheNextCallTriesAgain) {
    // SQLite cannot open a folder as a database file, which makes book.db fail while userbook.db
    // could still be opened.
    fs::create_directories(UserDir() / "book.db");  // a folder where the catalogue should be

    session_->OpenUserDbs("User");
    // The databases open together or not at all: one failure leaves the session closed.
    EXPECT_FALSE(session_->IsDbOpen());
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_FALSE(session_->WithDb([](CDBAccess& db) { return db.IsOpen(); }));

    fs::remove(UserDir() / "book.db");
    // The failure is not remembered; once the obstacle is gone, the same call succeeds.
    session_->OpenUserDbs("User");
    EXPECT_TRUE(session_->IsDbOpen());
}

// ---- The current textbook ----

TEST_F(SessionTest, WithoutACurrentTextbookTheSnapshotIsEmptyAndTheDatabasesAreOpen) {
    AddBook(kBook, {{kUnit1, kUnit1Words}}, false);
    // Closed on purpose, so that GetCurrentBook has to open the databases by itself.
    session_->CloseDb();

    const std::unique_ptr<CUserBook> book = session_->GetCurrentBook();

    // Having no current textbook gives an empty snapshot and not a null pointer; the empty code is
    // how a caller can tell.
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->Info().code.empty());
    EXPECT_TRUE(book->Units().empty());
    EXPECT_TRUE(session_->IsDbOpen());
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SessionTest, TheSnapshotHoldsTheCurrentTextbooksUnitsWordsAndContent) {
    AddUsualBook();
    // Stored but not current, so none of its units or words may turn up in the snapshot.
    AddBook(kOtherBook, {{"pep3b_unit_0001", {"pep3b_w01"}}}, false);

    const std::unique_ptr<CUserBook> book = session_->GetCurrentBook();

    EXPECT_EQ(book->Info().code, kBook);
    ASSERT_EQ(book->Units().size(), 2u);
    EXPECT_EQ(book->FindUnit(kUnit1)->words.size(), 3u);
    EXPECT_EQ(book->FindUnit(kUnit2)->words.size(), 2u);
    EXPECT_EQ(book->Book().m_words.size(), 5u);
    book->SetCurrentUnitCode(kUnit2);
    // The index counts from 0 within the chosen unit: unit 2 holds w04 and w05, so 1 is w05,
    // whereas over the whole textbook it would be w02.
    EXPECT_EQ(CodeOf(book->GetNextWord(1)), "pep3a_w05");
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SessionTest, EachSnapshotIsIndependentOfTheOthersTheSessionAndLaterChanges) {
    AddUsualBook();
    std::unique_ptr<CUserBook> first = session_->GetCurrentBook();
    first->SetCurrentUnitCode(kUnit1);
    // Studies one word in the first snapshot. The mark stays in that object's memory, so the
    // second snapshot still reads state 0 from the database.
    first->GetNextUnStudyWord();
    first->UpdateWordnState();

    session_->UserBook().SaveUserBook_WordInfo(kUnit1, "pep3a_w99", 0);  // the stored state changes
    const std::unique_ptr<CUserBook> second = session_->GetCurrentBook();

    // The row added above came after this snapshot was taken: it keeps its 3 words while the
    // second one has 4.
    EXPECT_EQ(first->FindUnit(kUnit1)->words.size(), 3u);
    EXPECT_EQ(first->FindUnit(kUnit1)->words[0].nState, 1);
    EXPECT_EQ(first->FindUnit(kUnit1)->nhasstudycount, 1);
    EXPECT_EQ(second->FindUnit(kUnit1)->words.size(), 4u);
    EXPECT_EQ(second->FindUnit(kUnit1)->words[0].nState, 0);
    EXPECT_EQ(second->FindUnit(kUnit1)->nhasstudycount, 0);
    EXPECT_TRUE(session_->UserBook().Units().empty());  // the session's object holds no snapshot

    // The second snapshot must go on working after the first is gone, so it cannot lean on content
    // that the first one owns alone.
    first.reset();
    second->SetCurrentUnitCode(kUnit1);
    EXPECT_EQ(CodeOf(second->GetNextWord(0)), "pep3a_w01");
}

TEST_F(SessionTest, AMissingTextbookFileGivesUnitsAndWordsWithoutContent) {
    AddBook(kBook, {{kUnit1, kUnit1Words}}, true, false);

    const std::unique_ptr<CUserBook> book = session_->GetCurrentBook();

    EXPECT_EQ(book->FindUnit(kUnit1)->words.size(), 3u);
    EXPECT_TRUE(book->Book().m_words.empty());
    book->SetCurrentUnitCode(kUnit1);
    // The unit lists three words, but without the file there is no content to show, so the source
    // gives null. A file that is not there is no error and makes no report.
    EXPECT_EQ(book->GetNextUnStudyWord(), nullptr);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(SessionTest, ATextbookCodeThatIsNoFileNameReadsNoFileAndIsReported) {
    AddBook("../../evil", {{kUnit1, kUnit1Words}}, true, false);
    WriteFile(home_ / "evil.bok", "not read");

    const std::unique_ptr<CUserBook> book = session_->GetCurrentBook();

    // The rows are still read, with the code as stored; just the file, whose path would be built
    // from that code, is refused.
    EXPECT_EQ(book->Info().code, "../../evil");
    EXPECT_EQ(book->Units().size(), 1u);
    EXPECT_TRUE(book->Book().m_words.empty());
    EXPECT_EQ(Reports(), std::vector<std::string>{"BCUserBook* CUser::GetCurrentBook() | GetCurrentBook(): "
                                                  "textbook code \"../../evil\" is not a plain file name"});
}

TEST_F(SessionTest, SetCurrentBookChoosesTheTextbookOfTheNextSnapshot) {
    AddUsualBook();
    AddBook(kOtherBook, {{"pep3b_unit_0001", {"pep3b_w01"}}}, false);

    session_->SetCurrentBook(kOtherBook);

    EXPECT_EQ(session_->GetCurrentBook()->Info().code, kOtherBook);
    // Exactly one row is current, so choosing a textbook also takes the mark off the former one.
    EXPECT_EQ(Int(UserDir() / "userbook.db", "select count(*) from BookInfo where iscurrent=1"), 1);
}

// Declared ahead because the table's entries take a reference to the fixture, while the fixture is
// itself a template over the entry type.
class TextbookFileBetweenSnapshots;

// What happens to the textbook file between two snapshots, and what the
// second one finds: the file read once more or not, its content.
struct FileBetweenSnapshots {
    const char* name;
    std::function<void(TextbookFileBetweenSnapshots&)> change;
    // A first snapshot costs one read, so 1 means the second used the kept content and 2 means the
    // file was looked for again.
    int reads;          // file reads of both snapshots
    std::size_t words;  // the second snapshot's content words
    bool sameContent;   // the second shares the first one's content
};

// The helpers are public because the lambdas of the table below, which stand outside the class,
// call them.
class TextbookFileBetweenSnapshots : public SessionTest, public ::testing::WithParamInterface<FileBetweenSnapshots> {
public:
    void Rewrite(std::vector<std::string> words) { WriteBok(kBook, {{kUnit1, std::move(words)}}); }
    // Changes the modification time alone: UTIME_OMIT leaves the access time, and the content is
    // not touched. The fixed moment lies away from the time at which the file was just written.
    void Touch(int seconds) {
        struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000 + seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, BokPath(kBook).c_str(), times, 0), 0);
    }
    void Remove() { fs::remove(BokPath(kBook)); }
};

TEST_P(TextbookFileBetweenSnapshots, IsReadAgainOnlyWhenItChanged) {
    const FileBetweenSnapshots& c = GetParam();
    AddBook(kBook, {{kUnit1, kUnit1Words}}, true);
    const std::unique_ptr<CUserBook> first = session_->GetCurrentBook();
    // Makes sure the content was loaded before the file is changed.
    ASSERT_EQ(first->Book().m_words.size(), 3u);
    c.change(*this);
    const std::unique_ptr<CUserBook> second = session_->GetCurrentBook();
    EXPECT_EQ(session_->TextbookFileReads(), c.reads);
    EXPECT_EQ(second->Book().m_words.size(), c.words);
    // Equal addresses mean one shared object. The first snapshot is still alive here, so the
    // second cannot have got the same address by reuse.
    EXPECT_EQ(&second->Book() == &first->Book(), c.sameContent);
    // Each snapshot is a word source of its own over the content it holds.
    first->SetCurrentUnitCode(kUnit1);
    second->SetCurrentUnitCode(kUnit1);
    EXPECT_EQ(CodeOf(first->GetNextWord(0)), "pep3a_w01");
    // With the file removed, the second snapshot has no content and gives null, while the first
    // still answers from what it holds.
    EXPECT_EQ(CodeOf(second->GetNextWord(0)), c.words ? "pep3a_w01" : "(null)");
    EXPECT_TRUE(Reports().empty());
}

using FileChange = TextbookFileBetweenSnapshots;
// Time counts as a change even when the bytes are the same, and a removed file counts as a second
// read that finds nothing. The kept content is not handed out in either case.
const FileBetweenSnapshots kFileChanges[] = {
    {"Unchanged", [](FileChange&) {}, 1, 3, true},
    {"ReplacedByANewDownload",
     [](FileChange& t) {
         t.Rewrite({"pep3a_w01", "pep3a_w02"});
     },
     2, 2, false},
    {"ReplacedBySameSizedContent",
     [](FileChange& t) {
         // w09 replaces w03: as many words with texts of the same length, so the size of the file
         // alone cannot give the change away.
         t.Rewrite({"pep3a_w01", "pep3a_w02", "pep3a_w09"});
     },
     2, 3, false},
    {"OnlyItsTimeChanged", [](FileChange& t) { t.Touch(1); }, 2, 3, false},
    {"Removed", [](FileChange& t) { t.Remove(); }, 2, 0, false},
};

INSTANTIATE_TEST_SUITE_P(Changes, TextbookFileBetweenSnapshots, ::testing::ValuesIn(kFileChanges),
                         [](const auto& p) { return std::string(p.param.name); });

// A damaged file is never kept: it is reported once and set aside, the
// snapshots after it find no file (and nothing more to report), and a sound
// file put back is read and kept again.
TEST_F(SessionTest, ADamagedTextbookFileIsNeverKeptAndASoundOneIsReadAgain) {
    AddBook(kBook, {{kUnit1, kUnit1Words}}, true);
    const std::string sound = ReadFile(BokPath(kBook));
    // Half of the bytes are left, so reading runs out of data before the textbook is complete.
    WriteFile(BokPath(kBook), sound.substr(0, sound.size() / 2));  // ends early
    EXPECT_TRUE(session_->GetCurrentBook()->Book().m_words.empty());
    // Remembered so that the later checks can show that nothing is added, neither by the missing
    // file nor by the sound one.
    const std::vector<std::string> once = Reports();
    ASSERT_FALSE(once.empty());
    EXPECT_FALSE(std::filesystem::exists(BokPath(kBook))) << "set aside";
    EXPECT_TRUE(session_->GetCurrentBook()->Book().m_words.empty());
    EXPECT_EQ(session_->TextbookFileReads(), 2) << "nothing kept: looked for again";
    EXPECT_EQ(Reports(), once);

    WriteFile(BokPath(kBook), sound);
    // Two snapshots but one more read: the first loads the sound file and the second shares it,
    // which brings the total from 2 to 3.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(session_->GetCurrentBook()->Book().m_words.size(), 3u);
    EXPECT_EQ(session_->TextbookFileReads(), 3);
    EXPECT_EQ(Reports(), once);
}

TEST_F(SessionTest, AnotherCurrentTextbookIsReadAndKeptInsteadOfTheFirst) {
    AddUsualBook();
    AddBook(kOtherBook, {{"pep3b_unit_0001", {"pep3b_w01"}}}, false);
    EXPECT_EQ(session_->GetCurrentBook()->Book().m_words.size(), 5u);
    session_->SetCurrentBook(kOtherBook);
    EXPECT_EQ(session_->GetCurrentBook()->Book().m_words.size(), 1u);
    EXPECT_EQ(session_->GetCurrentBook()->Book().m_words.size(), 1u);
    session_->SetCurrentBook(kBook);
    EXPECT_EQ(session_->GetCurrentBook()->Book().m_words.size(), 5u);
    // One textbook is kept at a time. The reads are the first textbook, the other one, and the
    // first again on coming back; the repeated snapshot of the other one adds none.
    EXPECT_EQ(session_->TextbookFileReads(), 3);
}

TEST_F(SessionTest, GetAllBookNamesEveryTextbookOfTheCatalogue) {
    session_->OpenUserDbs("User");
    for (const char* code : {kBook, kOtherBook}) {
        CBook downloaded;
        downloaded.m_header.code = code;
        downloaded.m_header.name = std::string("Name of ") + code;
        // Writes to the catalogue alone, with no rows for the user's textbooks and no file, so the
        // names below can come from nowhere else.
        session_->WithBook([&](CBook& book) { book.SaveToBookDb(downloaded); });
    }

    std::map<std::string, std::string> books;
    session_->GetAllBook(books);

    EXPECT_EQ(books, (std::map<std::string, std::string>{{kBook, "Name of pep3a"}, {kOtherBook, "Name of pep3b"}}));
}

// ---- Saved accounts ----

tagAccountInfo Account(const std::string& user, const std::string& password, const std::string& uid) {
    tagAccountInfo account;
    account.USER = user;
    account.PWD = password;
    account.UID = uid;
    return account;
}

TEST_F(SessionTest, FindAccountGivesTheFirstEntryOfTheUserWithThatPassword) {
    tagAccountTable table;
    EXPECT_EQ(session_->FindAccount(kUser, "pw"), -1);  // no table handed over
    // The session keeps the pointer and not a copy: the entries filled in below are found without
    // handing the table over again. The table therefore has to live as long as it is searched.
    session_->SetAccounts(&table);
    EXPECT_EQ(session_->FindAccount(kUser, "pw"), -1);  // an empty table

    table.accounts[0] = Account("other", "pw", "1");
    table.accounts[1] = Account(kUser, "old", "2");
    table.accounts[2] = Account(kUser, "pw", "3");
    table.accounts[3] = Account(kUser, "pw", "4");
    table.accounts[4] = Account("blank", "", "5");
    table.count = 5;

    // Entry 1 has the right user with another password and is passed over; entries 2 and 3 both
    // match, and the lower index wins.
    EXPECT_EQ(session_->FindAccount(kUser, "pw"), 2);
    EXPECT_EQ(session_->FindAccount(kUser, "old"), 1);
    // Case and a trailing space matter, in the password as in the user name below.
    EXPECT_EQ(session_->FindAccount(kUser, "PW"), -1);
    EXPECT_EQ(session_->FindAccount(kUser, "pw "), -1);
    EXPECT_EQ(session_->FindAccount("Pupil", "pw"), -1);
    EXPECT_EQ(session_->FindAccount("blank", ""), -1);  // no offline login without a password
    EXPECT_EQ(session_->FindAccount("", ""), -1);

    // Entry 2 still holds the matching account, but the search covers just indexes 0 and 1.
    table.count = 2;  // entries past the count are not accounts
    EXPECT_EQ(session_->FindAccount(kUser, "pw"), -1);
}

TEST_F(SessionTest, FindAccountAsksTheLoginPagesPasswordCheck) {
    tagAccountTable table;
    table.accounts[0] = Account(kUser, "hash-of:pw", "1");
    table.count = 1;
    session_->SetAccounts(&table);
    // The check replaces the plain comparison: the account matches for the text that was typed,
    // and typing the stored text itself no longer does.
    session_->SetPasswordCheck(
        [](const tagAccountInfo& account, const std::string& typed) { return account.PWD == "hash-of:" + typed; });

    EXPECT_EQ(session_->FindAccount(kUser, "pw"), 0);
    EXPECT_EQ(session_->FindAccount(kUser, "hash-of:pw"), -1);
}

// ---- The word books through the session ----

TEST_F(SessionTest, TodaysListIsMadeFromTheBookAndReplacedByTheNextOne) {
    session_->OpenUserDbs("User");
    // The word store opens its own database, separately from OpenUserDbs.
    session_->MemoryWords().OpenDb("User");
    tagWord word;
    word.code = "pep3a_w01";
    word.spell = "spell";
    session_->MemoryWords().AddWord(&word, kUnit1);
    // Ends the round and stores the word added above, which then falls due the next day.
    session_->MemoryWords().FinishSession(false);

    session_->GenerateTodayWords();
    // Generating gives a list even when no word is due: empty here, whereas a session that has
    // generated none gives null.
    ASSERT_NE(session_->TodayWords(), nullptr);
    EXPECT_EQ(session_->TodayWords()->GetCount(), 0);  // due tomorrow

    // One day, from 08:30 on 6 May to 08:30 on 7 May, which makes the word due.
    clock_->AdvanceSeconds(86400);
    session_->GenerateTodayWords();
    ASSERT_NE(session_->TodayWords(), nullptr);
    ASSERT_EQ(session_->TodayWords()->GetCount(), 1);
    EXPECT_EQ(session_->TodayWords()->Words()[0]->Code, "pep3a_w01");
    EXPECT_EQ(session_->Unfamiliar().GetUnfamiliarWordsNum(), 1);
    EXPECT_TRUE(Reports().empty());
}

// A unit studied end to end: the snapshot from the session is the word
// source; its end writes userbook.db and log.db, and the word the pupil did
// not know goes into the unfamiliar-word book.
TEST_F(SessionTest, AUnitStudiedThroughTheSessionUpdatesUserbookAndWritesAStudyLogRow) {
    AddUsualBook();
    session_->MemoryWords().OpenDb("User");
    std::unique_ptr<CUserBook> book = session_->GetCurrentBook();
    book->SetCurrentUnitCode(kUnit1);
    // The studying goes through the CStudyWords interface, with the snapshot behind it.
    CStudyWords& source = *book;
    const std::time_t start = clock_->Now();

    std::vector<std::string> shown;
    // Null ends the loop when the unit has no unstudied word left; the list checked below shows
    // that each word came once and in order.
    while (const tagWord* word = source.GetNextUnStudyWord()) {
        shown.push_back(word->code);
        // Stands for the word the pupil did not know. The other two must not be needed for the
        // book, so one row is looked for by its code.
        if (word->code == "pep3a_w02") session_->MemoryWords().AddWord(word, source.GetCurrentUnitCode());
        source.UpdateWordnState();
    }
    clock_->AdvanceSeconds(300);
    // The arguments come back in the StudyLog row: user 1001, start 08:30:00, length 300, type 0
    // and 3 words.
    source.StudyComplete(1001, start, 300, 0, static_cast<int>(shown.size()));
    session_->MemoryWords().FinishSession(false);

    EXPECT_EQ(shown, kUnit1Words);
    const fs::path userbook = UserDir() / "userbook.db";
    // State 2 is a unit whose words have all been studied, here 3 of 3.
    EXPECT_EQ(Int(userbook, "select nState from UnitInfo where code=?", {kUnit1}), 2);
    EXPECT_EQ(Int(userbook, "select nHasStduyedCount from UnitInfo where code=?", {kUnit1}), 3);
    EXPECT_EQ(Int(userbook, "select count(*) from WordInfo where unitcode=? and nState=1", {kUnit1}), 3);
    // The other unit's two words must stay at 0: ending a study writes the chosen unit only.
    EXPECT_EQ(Int(userbook, "select count(*) from WordInfo where unitcode=? and nState=0", {kUnit2}), 2);
    // The study date is the clock's time at the end, 08:30:00 plus 300 seconds.
    EXPECT_EQ(Int(userbook, "select count(*) from BookInfo where code=? and last_study_date=?",
                  {kBook, "2013-05-06 08:35:00"}),
              1);
    const fs::path log = UserDir() / "log.db";
    EXPECT_EQ(Int(log,
                  "select count(*) from StudyLog where UserId=1001 and StartTime=? and StudyTimeLen=300 "
                  "and Type=0 and WordCount=3",
                  {"2013-05-06 08:30:00"}),
              1);
    EXPECT_EQ(
        Int(UserDir() / "UnfamiliarWordsInfo.db", "select count(*) from UnfamiliarWords where Code=?", {"pep3a_w02"}),
        1);
    // A new snapshot shows the finished unit, so the result does not live in the old object alone.
    EXPECT_EQ(session_->GetCurrentBook()->FindUnit(kUnit1)->nState, 2);
    EXPECT_TRUE(boxes_->Requests().empty());
    EXPECT_TRUE(Reports().empty());
}

// Offline, the instant words of a session are stored with difficulty count
// 1 and the service hears nothing.
TEST_F(SessionTest, InstantWordsThroughTheSessionOfflineAreStoredWithCountsAndNoRequest) {
    // A running service is needed for the check at the end: a request sent by mistake would be
    // logged and not just fail to connect.
    lexmora_test::TestService service;
    ASSERT_TRUE(service.Started());
    AddUsualBook();
    // Signed in again with the offline flag set, which is what keeps the session from asking the
    // service.
    session_->SetSignedInUser(Pupil(1));
    session_->MemoryWords().OpenDb("User");
    std::unique_ptr<CUserBook> book = session_->GetCurrentBook();
    book->SetCurrentUnitCode(kUnit1);

    for (int i = 0; i < 2; ++i) session_->MemoryWords().AddWord(book->GetNextWord(i), kUnit1);
    session_->MemoryWords().FinishSession(true);
    // The difficulty counts are finished apart from FinishSession, so reading the rows has to wait
    // for them.
    session_->MemoryWords().WaitForHardCounts();

    const fs::path words = UserDir() / "UnfamiliarWordsInfo.db";
    for (const char* code : {"pep3a_w01", "pep3a_w02"}) {
        EXPECT_EQ(Int(words, "select Hard_Count from UnfamiliarWords where Code=? and UserId=1001", {code}), 1) << code;
        // The four sound bytes that WriteBok gives each word.
        EXPECT_EQ(Int(words, "select Size from UnfamiliarWords where Code=?", {code}), 4) << code;
    }
    // Finishing empties the list in memory; the words are now in the database alone.
    EXPECT_EQ(session_->MemoryWords().GetCount(), 0);
    EXPECT_TRUE(service->Requests().empty());
    EXPECT_TRUE(Reports().empty());
}

// ---- Folder helpers ----

TEST_F(SessionTest, DeleteFolderFilesEmptiesEveryFolderButTempAndHiddenOnesAndKeepsTheFolders) {
    const fs::path folder = home_ / "temp" / kUser;
    const fs::path outside = lexmora_test::TestService::NewFolder();
    WriteFile(outside / "precious.txt", "keep");
    for (const char* file :
         {"userbook.db", ".hidden-file", "books/pep3a.bok", "books/deep/er/x.bin", "temp/kept", ".cache/kept"}) {
        // Each file holds its own relative name, so a kept file can be told from one that was
        // rewritten.
        WriteFile(folder / file, file);
    }
    // A link to a folder: following it while deleting would destroy files outside the data folder.
    fs::create_directory_symlink(outside, folder / "link-to-outside");

    EXPECT_EQ(CUser::DeleteFolderFiles(folder.string()), 1);

    // The hidden file goes although the hidden folder stays: the exception is for folders.
    for (const char* gone : {"userbook.db", ".hidden-file", "books/pep3a.bok", "books/deep/er/x.bin"}) {
        EXPECT_FALSE(fs::exists(folder / gone)) << gone;
    }
    EXPECT_TRUE(fs::is_directory(folder / "books" / "deep" / "er"));
    EXPECT_EQ(ReadFile(folder / "temp" / "kept"), "temp/kept");
    EXPECT_EQ(ReadFile(folder / ".cache" / "kept"), ".cache/kept");
    // symlink_status looks at the link itself; a plain exists would follow it and answer for the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "link-to-outside")));  // the link went, not its target
    EXPECT_EQ(ReadFile(outside / "precious.txt"), "keep");
    EXPECT_TRUE(Reports().empty());
    fs::remove_all(outside);
}

TEST_F(SessionTest, DeleteFolderFilesRefusesEveryFolderThatIsNotInsideTheDataFolder) {
    const fs::path outside = lexmora_test::TestService::NewFolder();
    WriteFile(outside / "precious.txt", "keep");
    // The accounts lie in the data folder beside User, so emptying the data folder itself would
    // take them too.
    WriteFile(home_ / "db" / "AccountInfo.db", "accounts");
    fs::create_directories(home_ / "User");
    fs::create_directory_symlink(outside, home_ / "User" / "sneaky");

    // The third path resolves to the parent of the data folder. The fourth lies inside by its name
    // but leads outside through the link, so the check has to go by the resolved path.
    for (const fs::path& folder : {outside, home_, home_ / "User" / ".." / "..", home_ / "User" / "sneaky"}) {
        EXPECT_EQ(CUser::DeleteFolderFiles(folder.string()), 0) << folder;
    }

    EXPECT_EQ(ReadFile(outside / "precious.txt"), "keep");
    EXPECT_EQ(ReadFile(home_ / "db" / "AccountInfo.db"), "accounts");
    // One report for each refusal.
    EXPECT_EQ(Reports().size(), 4u);
    EXPECT_EQ(Reports().front(),
              "void CUser::SetEventSignal() | SetEventSignal(): the folder is not inside the data folder");
    fs::remove_all(outside);
}

TEST_F(SessionTest, DeleteFolderFilesOnAMissingFolderGivesZero) {
    // The path is inside the data folder but does not exist; the 0 is the same as for a refusal.
    EXPECT_EQ(CUser::DeleteFolderFiles((home_ / "temp" / "nobody").string()), 0);
}

TEST_F(SessionTest, MoveFolderFilesMovesTheFirstTwoLevelsAndNeverReplacesATargetFile) {
    const fs::path from = home_ / "User" / kUser;
    const fs::path to = home_ / "temp" / kUser;
    WriteFile(from / "userbook.db", "new state");
    WriteFile(from / "log.db", "log");
    WriteFile(from / "books" / "pep3a.bok", "book");
    WriteFile(from / "books" / "deeper" / "x.bin", "deep");
    WriteFile(from / "temp" / "t.bin", "temp");
    // Takes the name log.db at the target, so the source's file of that name has to stay where it
    // is.
    WriteFile(to / "log.db", "the target's own log");
    fs::create_directories(to);

    // The result is 1 although one file could not be moved; that file is known from the report
    // alone.
    EXPECT_EQ(CUser::MoveFolderFiles(from.string(), to.string()), 1);

    EXPECT_EQ(ReadFile(to / "userbook.db"), "new state");
    EXPECT_EQ(ReadFile(to / "books" / "pep3a.bok"), "book");
    EXPECT_FALSE(fs::exists(from / "userbook.db"));
    EXPECT_FALSE(fs::exists(from / "books" / "pep3a.bok"));
    EXPECT_EQ(ReadFile(to / "log.db"), "the target's own log");  // never replaced
    EXPECT_EQ(ReadFile(from / "log.db"), "log");                 // and never lost
    // books/deeper is a third level, and the move stops at files directly in the folder or in its
    // direct subfolders.
    EXPECT_EQ(ReadFile(from / "books" / "deeper" / "x.bin"), "deep");
    EXPECT_FALSE(fs::exists(to / "books" / "deeper"));
    EXPECT_EQ(ReadFile(from / "temp" / "t.bin"), "temp");
    EXPECT_FALSE(fs::exists(to / "temp"));
    EXPECT_TRUE(fs::is_directory(from / "books"));  // the source folders stay
    // Counts log.db only. The deeper file and the one in temp were left out by rule and are not
    // mentioned.
    EXPECT_EQ(Reports(), std::vector<std::string>{"void CUser::SetEventSignal() | SetEventSignal(): 1 files stayed: "
                                                  "their names are taken at the target or they could not be moved"});
}

TEST_F(SessionTest, MoveFolderFilesWithAMissingSourceOrTargetLosesNothing) {
    const fs::path from = home_ / "User" / kUser;
    const fs::path to = home_ / "temp" / kUser;
    WriteFile(to / "userbook.db", "target");

    EXPECT_EQ(CUser::MoveFolderFiles(from.string(), to.string()), -1);  // no source
    EXPECT_EQ(ReadFile(to / "userbook.db"), "target");

    WriteFile(from / "log.db", "log");
    const fs::path missing = home_ / "temp" / "nobody";
    // With no target folder the result is still 1 and the file stays, so 1 does not prove that
    // anything moved.
    EXPECT_EQ(CUser::MoveFolderFiles(from.string(), missing.string()), 1);
    EXPECT_EQ(ReadFile(from / "log.db"), "log");
}

TEST_F(SessionTest, MoveFolderFilesRefusesFoldersOutsideTheDataFolderOrInsideEachOther) {
    const fs::path from = home_ / "User" / kUser;
    const fs::path outside = lexmora_test::TestService::NewFolder();
    WriteFile(from / "userbook.db", "state");
    WriteFile(outside / "file", "outside");

    EXPECT_EQ(CUser::MoveFolderFiles(from.string(), outside.string()), -1);
    EXPECT_EQ(CUser::MoveFolderFiles(outside.string(), from.string()), -1);
    // The target lies in the source, then is the source itself, then lies in it again by way of
    // "..": a move would run into its own results.
    EXPECT_EQ(CUser::MoveFolderFiles(from.string(), (from / "books").string()), -1);
    EXPECT_EQ(CUser::MoveFolderFiles(from.string(), from.string()), -1);
    EXPECT_EQ(CUser::MoveFolderFiles((from / "..").string(), from.string()), -1);

    EXPECT_EQ(ReadFile(from / "userbook.db"), "state");
    EXPECT_EQ(ReadFile(outside / "file"), "outside");
    EXPECT_FALSE(fs::exists(outside / "userbook.db"));
    // Each of the five refusals is reported.
    EXPECT_EQ(Reports().size(), 5u);
    fs::remove_all(outside);
}

// The way a move takes across file systems, called directly.
TEST_F(SessionTest, CopyThenRemoveMovesWholeFilesAndKeepsBothWhenTheTargetIsTaken) {
    const fs::path folder = home_ / "User" / kUser;
    WriteFile(folder / "a.bin", std::string(100000, 'a'));
    // Set a day back, so a copy that got the current time as its own would fail the comparison
    // below.
    const auto written = fs::last_write_time(folder / "a.bin") - std::chrono::hours(24);
    fs::last_write_time(folder / "a.bin", written);
    fs::create_directories(folder / "to");

    EXPECT_EQ(sessionfolders::CopyThenRemove(folder / "a.bin", folder / "to" / "a.bin"),
              sessionfolders::MoveResult::Moved);
    EXPECT_EQ(ReadFile(folder / "to" / "a.bin"), std::string(100000, 'a'));
    EXPECT_EQ(fs::last_write_time(folder / "to" / "a.bin"), written);
    EXPECT_FALSE(fs::exists(folder / "a.bin"));

    WriteFile(folder / "b.bin", "source");
    WriteFile(folder / "to" / "b.bin", "target");
    // A taken name is not a failure of the copy but a result of its own, and both files keep their
    // content.
    EXPECT_EQ(sessionfolders::CopyThenRemove(folder / "b.bin", folder / "to" / "b.bin"),
              sessionfolders::MoveResult::TargetExists);
    EXPECT_EQ(ReadFile(folder / "b.bin"), "source");
    EXPECT_EQ(ReadFile(folder / "to" / "b.bin"), "target");

    // The link points to a.bin by a relative name, and that file has already moved away. The link
    // itself must be carried over with its text unchanged, without being followed.
    fs::create_symlink("a.bin", folder / "link");
    EXPECT_EQ(sessionfolders::CopyThenRemove(folder / "link", folder / "to" / "link"),
              sessionfolders::MoveResult::Moved);
    EXPECT_EQ(fs::read_symlink(folder / "to" / "link"), "a.bin");

    // Lists everything in the target, so a temporary file under any name would show. Sorted,
    // because a directory is read in no fixed order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "to")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin", "link"}));  // no staged copy left behind
}

// ---- One signed-in user ----

// Every folder of the user, whoever asks for it (the session, the textbook
// object's own opening, the word store), is the session's user's.
TEST_F(SessionTest, TheFoldersAreNamedAfterTheSessionsSignedInUser) {
    PrivateInfo info = Pupil();
    info.user = "xiaoming";
    session_->SetSignedInUser(info);

    const fs::path folder = home_ / "User" / "xiaoming";
    // The empty last part adds the trailing separator, which the comparison of paths takes into
    // account.
    EXPECT_EQ(fs::path(CPathConfig::GetInstance().GetUserDir()), folder / "");
    EXPECT_EQ(fs::path(CPathConfig::GetInstance().GetBookFile("pep3a")), folder / "books" / "pep3a.bok");
    fs::create_directories(folder);  // made by the sign-in
    // Made without the session, so it has to learn the user's folder from the path configuration.
    CUserBook snapshot;
    tagUserBookInfo book;
    CUserUnit unit;
    snapshot.UpdateToDb(book, unit);  // opens userbook.db by itself
    EXPECT_TRUE(fs::exists(folder / "userbook.db"));
    session_->MemoryWords().OpenDb("User");
    EXPECT_TRUE(fs::exists(folder / "UnfamiliarWordsInfo.db"));
    // Neither the user set in SetUp nor the fallback guest may have got a folder on the way.
    EXPECT_FALSE(fs::exists(home_ / "User" / kUser));
    EXPECT_FALSE(fs::exists(home_ / "User" / "guest"));

    CUser::DestroyInstance();
    session_ = CUser::GetInstance();
    // With no user signed in, the folder falls back to guest, so xiaoming's name must not linger
    // in the path configuration.
    EXPECT_EQ(fs::path(CPathConfig::GetInstance().GetUserDir()), home_ / "User" / "guest" / "")
        << "without a session nobody is signed in";
}

// ---- What reports carry ----

TEST_F(SessionTest, ThePasswordNeverAppearsInAnyErrorReport) {
    PrivateInfo info = Pupil();
    // The secret is put wherever a report might quote its input: the user name, the nickname, the
    // folder word, the paths and the text of an exception.
    info.user = std::string("../") + kSecret;
    info.nickname = kSecret;
    session_->SetSignedInUser(info);
    session_->OpenUserDbs("User");
    session_->OpenUserDbs(kSecret);
    session_->GetCurrentBook();
    session_->SetSignedInUser(Pupil());
    // A folder in the place of the database makes the opening fail, this time for a valid user,
    // which takes another way to a report than the refused name.
    fs::create_directories(UserDir() / "userbook.db");
    session_->GetCurrentBook();
    tagAccountTable table;
    table.accounts[0] = Account(kUser, kSecret, "1");
    table.count = 1;
    session_->SetAccounts(&table);
    session_->SetPasswordCheck([](const tagAccountInfo&, const std::string& typed) -> bool {
        // The exception's text contains the typed password, so FindAccount has to catch it and
        // report without repeating that text.
        throw std::runtime_error("check failed for " + typed);
    });
    session_->FindAccount(kUser, kSecret);
    CUser::DeleteFolderFiles((home_.parent_path() / kSecret).string());
    CUser::MoveFolderFiles((home_ / kSecret).string(), (home_ / kSecret / "x").string());

    const std::vector<std::string> reports = Reports();
    // Makes sure the loop below has reports to search; on an empty list it would pass without
    // checking anything.
    EXPECT_GE(reports.size(), 6u);
    for (const std::string& report : reports) {
        EXPECT_EQ(report.find(kSecret), std::string::npos) << report;
        // Also catches a report that shows just the beginning of the password.
        EXPECT_EQ(report.find("Tr0ub4dor"), std::string::npos) << report;
    }
}

}  // namespace
