// The local service's account and textbook endpoints on the committed sample
// data set, spoken to as the client speaks: sign-in and its refusals, the
// download count, guest reports, textbook content and state, the state
// upload and its reset, pronunciation files; and data sets that cannot load.

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "data/common/Settings.h"
#include "data/common/TimeText.h"
#include "data/db/DBAccess.h"
#include "data/net/HttpRequest.h"
#include "data/userbook/UserBook.h"
#include "data/userbook/UserBookUpload.h"
#include "platform/MessageBox.h"
#include "platform/TimeZone.h"
#include "service/AccountEndpoints.h"
#include "service/BookEndpoints.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "tests/common/Files.h"
#include "tests/data/service_fixture.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

using lexmora_test::TestService;
using service::SampleData;

constexpr const char* kPupilId = "1001";
constexpr const char* kUserUnknownReply = "<error>User matching query does not exist.</error>";

std::string AttributeOf(const TiXmlElement* element, const char* name) {
    const char* value = element ? element->Attribute(name) : nullptr;
    return value ? value : "";
}

std::string TextOf(const TiXmlElement* element) {
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

std::vector<const TiXmlElement*> Children(const TiXmlElement* parent, const char* name) {
    std::vector<const TiXmlElement*> children;
    if (!parent) return children;
    for (const TiXmlElement* e = parent->FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
        children.push_back(e);
    }
    return children;
}

// A reply parsed as the client parses it; Root() is null for an empty or
// broken one.
class Reply {
public:
    explicit Reply(const std::string& text) : text_(text) {
        document_.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    }
    const std::string& Text() const { return text_; }
    const TiXmlElement* Root() const { return document_.Error() ? nullptr : document_.RootElement(); }
    const TiXmlElement* Child(const char* name) const { return Root() ? Root()->FirstChildElement(name) : nullptr; }
    bool HasError() const { return Child("error") != nullptr; }

private:
    std::string text_;
    TiXmlDocument document_;
};

// The unit of a textbook-state <book> with this code.
const TiXmlElement* UnitOf(const TiXmlElement* book, const std::string& code) {
    for (const TiXmlElement* unit : Children(book, "unit")) {
        if (AttributeOf(unit, "code") == code) return unit;
    }
    return nullptr;
}

std::vector<std::string> WordStates(const TiXmlElement* unit) {
    std::vector<std::string> states;
    for (const TiXmlElement* word : Children(unit, "word"))
        states.push_back(TextOf(word) + "=" + AttributeOf(word, "nstate"));
    return states;
}

// A service with the account and textbook endpoints on a fresh copy of the
// sample data, and the client's base addresses pointed at it.
class ServiceDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        data_ = std::make_shared<SampleData>(SampleData::BuiltInFolder());
        service::RegisterAccountEndpoints(service_, data_);
        service::RegisterBookEndpoints(service_, data_);
        service::LocalService::Options options;
        options.fileRoot = data_->FilesFolder();
        ASSERT_TRUE(service_.Start(options));
        serviceUrl_.emplace(Setting::ServiceUrl, service_.BaseUrl());
        fileUrl_.emplace(Setting::FileServerUrl, service_.FileUrl());
    }

    std::string Get(const std::string& path, const QueryParams& query) {
        return CHttpRequest().Get(BuildUrl(Settings::ServiceUrl(), path, query)).value;
    }
    std::string Login(const std::string& user, const std::string& password) {
        return Get("/login/", {{"user", user}, {"pwd", password}, {"has_word", "1"}});
    }
    std::string GetBook(const std::string& userId, const std::string& code) {
        return Get("/getbook/", {{"userid", userId}, {"bookcode", code}});
    }
    std::string GetUserBook(const std::string& userId, const std::string& code) {
        return Get("/getbook/", {{"userid", userId}, {"bookcode", code}, {"has_code", "1"}});
    }
    std::string ResetUserBook(const std::string& userId, const std::string& code) {
        return Get("/getbook/", {{"userid", userId}, {"bookcode", code}, {"has_code", "1"}, {"reset_type", "2"}});
    }

    std::shared_ptr<SampleData> data_;
    service::LocalService service_;
    std::optional<ScopedSetting> serviceUrl_;
    std::optional<ScopedSetting> fileUrl_;
};

// ---- login -----------------------------------------------------------------------

TEST_F(ServiceDataTest, LoginGivesTheUserTheDownloadCountTextbooksAndWords) {
    const Reply reply(Login("pupil", "lexmora"));
    ASSERT_NE(reply.Root(), nullptr) << reply.Text();
    EXPECT_EQ(reply.Root()->ValueStr(), "xml");
    const TiXmlElement* user = reply.Child("user");
    EXPECT_EQ(AttributeOf(user, "id"), kPupilId);
    EXPECT_EQ(AttributeOf(user, "nickname"), "小明");
    EXPECT_EQ(AttributeOf(user, "type"), "1");
    EXPECT_EQ(TextOf(reply.Child("downcount")), "12873");

    const auto books = Children(reply.Child("books"), "book");
    ASSERT_EQ(books.size(), 2u);
    EXPECT_EQ(AttributeOf(books[0], "code"), "pep3a");
    EXPECT_EQ(AttributeOf(books[0], "ver"), "1");
    EXPECT_EQ(TextOf(books[0]), "小学英语三年级上册");
    EXPECT_EQ(AttributeOf(books[1], "code"), "pep4b");
    EXPECT_TRUE(data_->IsSignedIn("pupil"));
}

TEST_F(ServiceDataTest, LoginWordsCarryEveryAttributeTheClientReads) {
    const Reply reply(Login("pupil", "lexmora"));
    const auto words = Children(reply.Child("words"), "word");
    ASSERT_EQ(words.size(), 4u) << reply.Text();
    for (const TiXmlElement* word : words) {
        for (const char* name :
             {"code", "spell", "pronunciation", "phonetic", "phoneme", "chinese", "profile", "nstate", "nFlag",
              "tAddDateTime", "tNextReviewDate", "unit_code", "soundurl", "study_count", "hard_count", "nSign"}) {
            EXPECT_NE(word->Attribute(name), nullptr) << AttributeOf(word, "code") << " lacks " << name;
        }
    }
    // The account's own values, and the textbook's for the rest.
    const TiXmlElement* ruler = words[0];
    EXPECT_EQ(AttributeOf(ruler, "code"), "pep3a_unit_00001_02");
    EXPECT_EQ(AttributeOf(ruler, "spell"), "ruler");
    EXPECT_EQ(AttributeOf(ruler, "chinese"), "n. 尺子");
    EXPECT_EQ(AttributeOf(ruler, "unit_code"), "pep3a_unit_00001");
    EXPECT_EQ(AttributeOf(ruler, "nstate"), "2");
    EXPECT_EQ(AttributeOf(ruler, "tAddDateTime"), "2027-03-02 19:05:00");
    EXPECT_EQ(AttributeOf(ruler, "soundurl"), "/sounds/pep3a/pep3a_unit_00001_02.mp3");
    // The deleted word keeps its marks.
    EXPECT_EQ(AttributeOf(words[3], "nFlag"), "2");
    EXPECT_EQ(AttributeOf(words[3], "nSign"), "2");
}

TEST_F(ServiceDataTest, LoginWordsPronunciationsAreTheCommittedFiles) {
    const Reply reply(Login("pupil", "lexmora"));
    for (const TiXmlElement* word : Children(reply.Child("words"), "word")) {
        const std::string soundurl = AttributeOf(word, "soundurl");
        std::vector<std::uint8_t> buffer;
        const auto got = HttpGetToMemory(Settings::FileServerUrl() + soundurl, buffer);
        ASSERT_TRUE(got) << soundurl << ": " << got.Reason();
        const int count = static_cast<int>(got.value);
        const std::string expected = ReadFile(data_->FilesFolder() / soundurl.substr(1));
        ASSERT_FALSE(expected.empty()) << soundurl;
        ASSERT_EQ(count, static_cast<int>(expected.size())) << soundurl;
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), expected) << soundurl;
    }
}

TEST_F(ServiceDataTest, LoginWithoutHasWordLeavesTheWordsOut) {
    const Reply reply(Get("/login/", {{"user", "pupil"}, {"pwd", "lexmora"}}));
    EXPECT_NE(reply.Child("user"), nullptr) << reply.Text();
    EXPECT_EQ(Children(reply.Child("books"), "book").size(), 2u);
    EXPECT_EQ(reply.Child("words"), nullptr);
}

struct RefusalCase {
    const char* name;
    QueryParams query;
};

class LoginRefusal : public ServiceDataTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LoginRefusal, GivesAnErrorAndNoUser) {
    const Reply reply(Get("/login/", GetParam().query));
    ASSERT_NE(reply.Root(), nullptr) << reply.Text();
    EXPECT_TRUE(reply.HasError()) << reply.Text();
    EXPECT_EQ(reply.Child("user"), nullptr);
    EXPECT_EQ(reply.Child("books"), nullptr);
    EXPECT_FALSE(data_->IsSignedIn("pupil"));
    EXPECT_FALSE(data_->IsSignedIn("guest"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoginRefusal,
    ::testing::Values(RefusalCase{"WrongPassword", {{"user", "pupil"}, {"pwd", "lexmorb"}, {"has_word", "1"}}},
                      RefusalCase{"UnknownUser", {{"user", "pupil2"}, {"pwd", "lexmora"}, {"has_word", "1"}}},
                      RefusalCase{"NameCaseMatters", {{"user", "Pupil"}, {"pwd", "lexmora"}, {"has_word", "1"}}},
                      RefusalCase{"EmptyPassword", {{"user", "pupil"}, {"pwd", ""}, {"has_word", "1"}}},
                      RefusalCase{"AnotherAccountsPassword", {{"user", "guest"}, {"pwd", "lexmora"}}},
                      RefusalCase{"NoQuery", {}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ServiceDataTest, GuestLoginGivesTheDownloadCountAndNothingOfAnAccount) {
    const Reply reply(Get("/login/", {{"user", "guest"}, {"pwd", "wafer"}}));
    EXPECT_EQ(AttributeOf(reply.Child("user"), "id"), "-1") << reply.Text();
    const auto counts = Children(reply.Root(), "downcount");
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(TextOf(counts[0]), "12873");
    EXPECT_EQ(reply.Child("books"), nullptr);
    EXPECT_EQ(reply.Child("words"), nullptr);
}

// ---- logout and guest reports ---------------------------------------------------------

TEST_F(ServiceDataTest, LogoutSignsOutOnlyWithTheRightPassword) {
    Login("pupil", "lexmora");
    ASSERT_TRUE(data_->IsSignedIn("pupil"));

    EXPECT_TRUE(Reply(Get("/logout/", {{"user", "pupil"}, {"pwd", "nope"}})).HasError());
    EXPECT_TRUE(data_->IsSignedIn("pupil"));

    EXPECT_EQ(Get("/logout/", {{"user", "pupil"}, {"pwd", "lexmora"}}), "<result>ok</result>");
    EXPECT_FALSE(data_->IsSignedIn("pupil"));
}

TEST_F(ServiceDataTest, GuestEntryAndExitAreRecorded) {
    const std::string url = Settings::ServiceUrl() + "/kestrana/guest_enter/";
    // Formed as the client forms it: "%s%s?id=%s&type=%d".
    EXPECT_EQ(CHttpRequest().Get(url + "?id=g-42&type=1").value, "<result>ok</result>");
    EXPECT_EQ(CHttpRequest().Get(url + "?id=g-43&type=1").value, "<result>ok</result>");
    EXPECT_EQ(data_->GuestsPresent(), (std::set<std::string>{"g-42", "g-43"}));

    EXPECT_EQ(CHttpRequest().Get(url + "?id=g-42&type=2").value, "<result>ok</result>");
    EXPECT_EQ(data_->GuestsPresent(), std::set<std::string>{"g-43"});
}

TEST_F(ServiceDataTest, GuestReportWithoutIdOrWithAnotherTypeIsRefused) {
    const std::string url = Settings::ServiceUrl() + "/kestrana/guest_enter/";
    for (const char* query : {"?id=&type=1", "?id=g-1&type=3", "?id=g-1&type=x", "?id=g-1"}) {
        EXPECT_TRUE(Reply(CHttpRequest().Get(url + query).value).HasError()) << query;
    }
    EXPECT_TRUE(data_->GuestsPresent().empty());
}

// ---- textbook content -----------------------------------------------------------------

TEST_F(ServiceDataTest, GuestGetsTheTextbookContentAlone) {
    const Reply reply(GetBook("-1", "wy7a"));
    ASSERT_NE(reply.Root(), nullptr) << reply.Text();
    EXPECT_EQ(reply.Child("book"), nullptr);
    const TiXmlElement* content = reply.Child("book_content");
    EXPECT_EQ(AttributeOf(content, "code"), "wy7a");
    EXPECT_EQ(AttributeOf(content, "name"), "初中英语七年级上册");
    EXPECT_EQ(AttributeOf(content, "ver"), "1");

    // The content is the committed textbook's, value for value.
    const Reply committed(ReadFile(data_->Folder() / "books" / "wy7a.xml"));
    const auto units = Children(content, "unit");
    const auto committedUnits = Children(committed.Root(), "unit");
    ASSERT_EQ(units.size(), committedUnits.size());
    for (std::size_t u = 0; u < units.size(); ++u) {
        EXPECT_EQ(TextOf(units[u]->FirstChildElement("name")), TextOf(committedUnits[u]->FirstChildElement("name")));
        const auto words = Children(units[u], "word");
        const auto committedWords = Children(committedUnits[u], "word");
        ASSERT_EQ(words.size(), committedWords.size());
        for (std::size_t w = 0; w < words.size(); ++w) {
            for (const char* name :
                 {"code", "spell", "pronunciation", "phonetic", "phoneme", "chinese", "profile", "soundurl"}) {
                EXPECT_EQ(AttributeOf(words[w], name), AttributeOf(committedWords[w], name)) << name;
            }
        }
    }
}

TEST_F(ServiceDataTest, PhoneticCharacterReferencesArriveAsText) {
    const Reply reply(GetBook("-1", "pep3a"));
    const TiXmlElement* hello = Children(Children(reply.Child("book_content"), "unit").at(0), "word").at(0);
    EXPECT_EQ(AttributeOf(hello, "phonetic"), "[h&#601;&#712;l&#601;&#650;]");
    EXPECT_EQ(AttributeOf(hello, "phoneme"), "həˈləʊ");
}

TEST_F(ServiceDataTest, EveryPronunciationOfATextbookIsTheCommittedFile) {
    const Reply reply(GetBook("-1", "pep4b"));
    int fetched = 0;
    for (const TiXmlElement* unit : Children(reply.Child("book_content"), "unit")) {
        for (const TiXmlElement* word : Children(unit, "word")) {
            const std::string soundurl = AttributeOf(word, "soundurl");
            std::vector<std::uint8_t> buffer;
            const auto got = HttpGetToMemory(Settings::FileServerUrl() + soundurl, buffer);
            ASSERT_TRUE(got) << soundurl << ": " << got.Reason();
            const int count = static_cast<int>(got.value);
            ASSERT_GT(count, 0) << soundurl;
            EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count),
                      ReadFile(data_->FilesFolder() / soundurl.substr(1)))
                << soundurl;
            ++fetched;
        }
    }
    EXPECT_EQ(fetched, 15);
}

TEST_F(ServiceDataTest, FileServerDoesNotReachTheAccountsBesideIt) {
    std::vector<std::uint8_t> buffer;
    EXPECT_FALSE(HttpGetToMemory(Settings::FileServerUrl() + "/../accounts.xml", buffer));
    EXPECT_FALSE(HttpGetToMemory(Settings::FileServerUrl() + "/%2e%2e/accounts.xml", buffer));
}

struct UnknownCase {
    const char* name;
    QueryParams query;
    const char* error;
};

class GetBookRefusal : public ServiceDataTest, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(GetBookRefusal, GivesTheErrorTextAndNoContent) {
    const Reply reply(Get("/getbook/", GetParam().query));
    EXPECT_NE(reply.Text().find(GetParam().error), std::string::npos) << reply.Text();
    EXPECT_EQ(reply.Child("book_content"), nullptr);
    EXPECT_EQ(reply.Child("book"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GetBookRefusal,
    ::testing::Values(
        UnknownCase{"UnknownGuest", {{"userid", "4242"}, {"bookcode", "pep3a"}}, kUserUnknownReply},
        UnknownCase{"NoUserId", {{"bookcode", "pep3a"}}, kUserUnknownReply},
        UnknownCase{
            "UnknownRegisteredUser", {{"userid", "4242"}, {"bookcode", "pep3a"}, {"has_code", "1"}}, kUserUnknownReply},
        UnknownCase{"GuestHasNoState", {{"userid", "-1"}, {"bookcode", "pep3a"}, {"has_code", "1"}}, kUserUnknownReply},
        UnknownCase{"UnknownTextbook",
                    {{"userid", "-1"}, {"bookcode", "pep9z"}},
                    "<error>Book matching query does not exist.</error>"},
        UnknownCase{"OtherResetType",
                    {{"userid", kPupilId}, {"bookcode", "pep3a"}, {"has_code", "1"}, {"reset_type", "1"}},
                    "<error>"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- textbook state ---------------------------------------------------------------------

TEST_F(ServiceDataTest, RegisteredUserGetsTheStateBeforeTheContent) {
    const Reply reply(GetUserBook(kPupilId, "pep3a"));
    ASSERT_NE(reply.Root(), nullptr) << reply.Text();
    const TiXmlElement* book = reply.Child("book");
    ASSERT_NE(book, nullptr) << reply.Text();
    EXPECT_EQ(reply.Root()->FirstChildElement(), book);
    EXPECT_EQ(AttributeOf(reply.Child("book_content"), "code"), "pep3a");

    EXPECT_EQ(AttributeOf(book, "code"), "pep3a");
    EXPECT_EQ(AttributeOf(book, "state"), "1");
    EXPECT_EQ(AttributeOf(book, "iscurrent"), "1");
    EXPECT_EQ(AttributeOf(book, "last_study_date"), "2027-03-04 18:30:00");
    const TiXmlElement* studied = UnitOf(book, "pep3a_unit_00001");
    EXPECT_EQ(AttributeOf(studied, "nhasstudycount"), "5");
    EXPECT_EQ(AttributeOf(studied, "nstate"), "2");
    EXPECT_EQ(AttributeOf(studied, "nscore"), "95");
    EXPECT_EQ(AttributeOf(studied, "test_date"), "2027-03-02 19:05:00");
    const TiXmlElement* begun = UnitOf(book, "pep3a_unit_00002");
    EXPECT_EQ(WordStates(begun),
              (std::vector<std::string>{"pep3a_unit_00002_01=1", "pep3a_unit_00002_02=1", "pep3a_unit_00002_03=1",
                                        "pep3a_unit_00002_04=0", "pep3a_unit_00002_05=0", "pep3a_unit_00002_06=0"}));
    const TiXmlElement* fresh = UnitOf(book, "pep3a_unit_00003");
    EXPECT_EQ(AttributeOf(fresh, "nstate"), "0");
    EXPECT_EQ(AttributeOf(fresh, "nscore"), "-1");
    EXPECT_EQ(AttributeOf(fresh, "test_date"), "");
}

// The client keeps a state only when it fits the textbook: the same units,
// each with words, as many words as the textbook.
void ExpectFitsTheTextbook(const Reply& reply) {
    const auto units = Children(reply.Child("book"), "unit");
    const auto contentUnits = Children(reply.Child("book_content"), "unit");
    ASSERT_EQ(units.size(), contentUnits.size()) << reply.Text();
    for (std::size_t u = 0; u < units.size(); ++u) {
        EXPECT_EQ(AttributeOf(units[u], "code"), AttributeOf(contentUnits[u], "code"));
        EXPECT_EQ(Children(units[u], "word").size(), Children(contentUnits[u], "word").size());
    }
}

TEST_F(ServiceDataTest, EveryStateFitsItsTextbook) {
    for (const char* code : {"pep3a", "pep4b", "wy7a"}) {
        SCOPED_TRACE(code);
        ExpectFitsTheTextbook(Reply(GetUserBook(kPupilId, code)));
    }
}

TEST_F(ServiceDataTest, DownloadingATextbookNotOwnedAddsItToTheAccount) {
    const Reply reply(GetUserBook(kPupilId, "wy7a"));
    EXPECT_EQ(AttributeOf(reply.Child("book"), "state"), "0");
    EXPECT_EQ(AttributeOf(reply.Child("book"), "iscurrent"), "0");

    const Reply login(Login("pupil", "lexmora"));
    std::vector<std::string> codes;
    for (const TiXmlElement* book : Children(login.Child("books"), "book")) codes.push_back(AttributeOf(book, "code"));
    EXPECT_EQ(codes, (std::vector<std::string>{"pep3a", "pep4b", "wy7a"}));
}

// The client's own cache file of a userbook.db, uploaded as it uploads it.
class StateUploadTest : public ServiceDataTest {
protected:
    void SetUp() override {
        ServiceDataTest::SetUp();
        folder_ = TestService::NewFolder();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    std::string DbPath() const { return (folder_ / "userbook.db").string(); }
    std::string CachePath() const { return (folder_ / "userbook_cache.xml").string(); }

    // pep3a: unit 1 tested, unit 2 studied but for its last word, unit 3 not begun.
    void StoreLocalState() {
        CDBAccess db;
        db.OpenUserBookDb(DbPath());
        db.ExecDML("insert into BookInfo values(?,?,?,?,?,?)", {"pep3a", 2, 1, "2027-03-10 17:00:00", "", ""});
        db.ExecDML("insert into UnitInfo values(?,?,?,?,?,?,?,?,?)",
                   {"pep3a_unit_00001", 5, 2, 100, "2027-03-10 17:10:00", "2027-03-10 17:00:00", "pep3a", "", ""});
        db.ExecDML("insert into UnitInfo values(?,?,?,?,?,?,?,?,?)",
                   {"pep3a_unit_00002", 6, 2, 80, "2027-03-09 18:00:00", "2027-03-09 17:40:00", "pep3a", "", ""});
        db.ExecDML("insert into UnitInfo values(?,?,?,?,?,?,?,?,?)",
                   {"pep3a_unit_00003", 0, 0, 0, "", "", "pep3a", "", ""});
        for (int w = 1; w <= 6; ++w) {
            const std::string code = "pep3a_unit_00002_0" + std::to_string(w);
            db.ExecDML("insert into WordInfo values(?,?,?,?,?)", {code, w < 6 ? 1 : 0, "pep3a_unit_00002", "", 0});
        }
        for (int w = 1; w <= 5; ++w) {
            const std::string code = "pep3a_unit_00001_0" + std::to_string(w);
            db.ExecDML("insert into WordInfo values(?,?,?,?,?)", {code, 1, "pep3a_unit_00001", "", 0});
        }
    }

    bool UploadCache() {
        CUserBook().WriteUserBookCacheFile(CachePath(), DbPath(), kPupilId);
        CHttpRequest http;
        return UploadUserBookCache(http, CachePath());
    }

    platform::ScopedTimeZone tz_{"CST-8"};
    platform::ScopedMessageBoxRecorder boxes_;
    fs::path folder_;
};

TEST_F(StateUploadTest, UploadedStateComesBackUnchanged) {
    StoreLocalState();
    ASSERT_TRUE(UploadCache());
    EXPECT_FALSE(fs::exists(CachePath()));

    const Reply reply(GetUserBook(kPupilId, "pep3a"));
    const TiXmlElement* book = reply.Child("book");
    EXPECT_EQ(AttributeOf(book, "state"), "2") << reply.Text();
    EXPECT_EQ(AttributeOf(book, "iscurrent"), "1");
    EXPECT_EQ(AttributeOf(book, "last_study_date"), "2027-03-10 17:00:00");

    const TiXmlElement* tested = UnitOf(book, "pep3a_unit_00001");
    EXPECT_EQ(AttributeOf(tested, "nhasstudycount"), "5");
    EXPECT_EQ(AttributeOf(tested, "nstate"), "2");
    EXPECT_EQ(AttributeOf(tested, "nscore"), "100");
    EXPECT_EQ(AttributeOf(tested, "test_date"), "2027-03-10 17:10:00");
    EXPECT_EQ(AttributeOf(tested, "last_study_date"), "2027-03-10 17:00:00");
    const TiXmlElement* studied = UnitOf(book, "pep3a_unit_00002");
    EXPECT_EQ(AttributeOf(studied, "nhasstudycount"), "6");
    EXPECT_EQ(AttributeOf(studied, "nscore"), "80");
    EXPECT_EQ(WordStates(studied),
              (std::vector<std::string>{"pep3a_unit_00002_01=1", "pep3a_unit_00002_02=1", "pep3a_unit_00002_03=1",
                                        "pep3a_unit_00002_04=1", "pep3a_unit_00002_05=1", "pep3a_unit_00002_06=0"}));
    // The cache leaves out the unit not begun; it stays whole, so the state
    // still fits the textbook.
    EXPECT_EQ(AttributeOf(UnitOf(book, "pep3a_unit_00003"), "nscore"), "-1");
    ExpectFitsTheTextbook(reply);
    EXPECT_EQ(service_.Uploads().Bodies("/update_userbook/").size(), 1u);
}

TEST_F(StateUploadTest, RegisteringATextbookKeepsItsUnits) {
    // The textbook-choice page registers a chosen textbook with a <book> alone.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><xml><user id=\"1001\"></user>"
        "<book code=\"pep3a\" state=\"1\" last_study_date=\"2027-03-04 18:30:00\" iscurrent=\"1\"></book></xml>";
    std::string reply;
    ASSERT_TRUE(CHttpRequest().Post(Settings::ServiceUrl() + "/update_userbook/", body, reply));
    EXPECT_EQ(reply, "<result>ok</result>");
    const Reply state(GetUserBook(kPupilId, "pep3a"));
    EXPECT_EQ(AttributeOf(UnitOf(state.Child("book"), "pep3a_unit_00001"), "nscore"), "95");
}

TEST_F(StateUploadTest, RegisteringAnotherTextbookMakesItTheOnlyCurrentOne) {
    // The sample pupil's current textbook is pep3a; the choice page registers wy7a.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?><xml><user id=\"1001\"></user>"
        "<book code=\"wy7a\" state=\"0\" last_study_date=\"\" iscurrent=\"1\"></book></xml>";
    std::string reply;
    ASSERT_TRUE(CHttpRequest().Post(Settings::ServiceUrl() + "/update_userbook/", body, reply));
    EXPECT_EQ(reply, "<result>ok</result>");
    EXPECT_EQ(AttributeOf(Reply(GetUserBook(kPupilId, "wy7a")).Child("book"), "iscurrent"), "1");
    EXPECT_EQ(AttributeOf(Reply(GetUserBook(kPupilId, "pep3a")).Child("book"), "iscurrent"), "0");
    EXPECT_EQ(AttributeOf(Reply(GetUserBook(kPupilId, "pep4b")).Child("book"), "iscurrent"), "0");
}

TEST_F(StateUploadTest, ResetMakesTheStateFreshAndKeepsIt) {
    StoreLocalState();
    ASSERT_TRUE(UploadCache());

    const Reply reset(ResetUserBook(kPupilId, "pep3a"));
    const TiXmlElement* book = reset.Child("book");
    ASSERT_NE(book, nullptr) << reset.Text();
    EXPECT_EQ(AttributeOf(reset.Child("book_content"), "code"), "pep3a");
    EXPECT_EQ(AttributeOf(book, "state"), "0");
    EXPECT_EQ(AttributeOf(book, "iscurrent"), "1");  // still the current textbook
    EXPECT_EQ(AttributeOf(book, "last_study_date"), "");
    for (const TiXmlElement* unit : Children(book, "unit")) {
        EXPECT_EQ(AttributeOf(unit, "nstate"), "0");
        EXPECT_EQ(AttributeOf(unit, "nhasstudycount"), "0");
        EXPECT_EQ(AttributeOf(unit, "nscore"), "-1");
        for (const TiXmlElement* word : Children(unit, "word")) EXPECT_EQ(AttributeOf(word, "nstate"), "0");
    }
    ExpectFitsTheTextbook(reset);

    const Reply later(GetUserBook(kPupilId, "pep3a"));
    EXPECT_EQ(AttributeOf(UnitOf(later.Child("book"), "pep3a_unit_00001"), "nstate"), "0");
}

struct BadUploadCase {
    const char* name;
    std::string body;
    bool userUnknown;  // else malformed
};

class StateUploadRefusal : public ServiceDataTest, public ::testing::WithParamInterface<BadUploadCase> {};

TEST_P(StateUploadRefusal, StoresNothingAndIsNoSuccess) {
    std::string reply;
    const bool answered =
        CHttpRequest().Post(Settings::ServiceUrl() + "/update_userbook/", GetParam().body, reply).Ok();
    EXPECT_EQ(answered, GetParam().userUnknown);  // a malformed body is answered 400
    if (answered) {
        EXPECT_NE(reply.find(kUserUnknownReply), std::string::npos) << reply;
    }
    EXPECT_EQ(reply.find("<result>ok</result>"), std::string::npos);
    EXPECT_TRUE(service_.Uploads().Bodies("/update_userbook/").empty());

    const Reply state(GetUserBook(kPupilId, "pep3a"));
    EXPECT_EQ(AttributeOf(state.Child("book"), "state"), "1");
    EXPECT_EQ(AttributeOf(UnitOf(state.Child("book"), "pep3a_unit_00001"), "nscore"), "95");
}

const std::string kGoodBook =
    "<book code=\"pep3a\" state=\"2\"><unit code=\"pep3a_unit_00001\" nscore=\"10\"></unit></book>";

INSTANTIATE_TEST_SUITE_P(
    Cases, StateUploadRefusal,
    ::testing::Values(
        BadUploadCase{"UnknownUser", "<xml><user id=\"4242\"></user>" + kGoodBook + "</xml>", true},
        BadUploadCase{"GuestHasNoState", "<xml><user id=\"-1\"></user>" + kGoodBook + "</xml>", true},
        BadUploadCase{"NoUser", "<xml>" + kGoodBook + "</xml>", false}, BadUploadCase{"NotXml", "state=2", false},
        BadUploadCase{"CutOff", "<xml><user id=\"1001\"></user><book code=\"pep3a\" state=\"2\">", false},
        BadUploadCase{"BookWithoutCode", "<xml><user id=\"1001\"></user><book state=\"2\"></book></xml>", false},
        // One bad value keeps the good ones before it out as well.
        BadUploadCase{"MalformedTime",
                      "<xml><user id=\"1001\"></user>" + kGoodBook +
                          "<book code=\"pep4b\" last_study_date=\"yesterday\"></book></xml>",
                      false},
        BadUploadCase{"MalformedNumber",
                      "<xml><user id=\"1001\"></user><book code=\"pep3a\" state=\"2\"><unit code=\"pep3a_unit_00001\" "
                      "nscore=\"ninety\"></unit></book></xml>",
                      false},
        BadUploadCase{"MalformedWordState",
                      "<xml><user id=\"1001\"></user><book code=\"pep3a\" state=\"2\"><unit code=\"pep3a_unit_00001\">"
                      "<word nstate=\"\">pep3a_unit_00001_01</word></unit></book></xml>",
                      false},
        BadUploadCase{"MalformedPlanDay",
                      "<xml><user id=\"1001\"></user><book code=\"pep3a\" state=\"2\"><unit code=\"pep3a_unit_00001\" "
                      "start_date=\"2027-02-30\"></unit></book></xml>",
                      false}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ServiceDataTest, UploadSkipsWhatTheTextbookDoesNotHold) {
    const std::string body =
        "<xml><user id=\"1001\"></user><book code=\"pep9z\" state=\"2\"></book>"
        "<book code=\"pep3a\" state=\"2\"><unit code=\"pep3a_unit_00009\" nstate=\"2\"></unit>"
        "<unit code=\"pep3a_unit_00003\" nstate=\"1\"><word nstate=\"1\">pep3a_unit_00003_02</word>"
        "<word nstate=\"1\">pep9z_w01</word></unit></book></xml>";
    std::string reply;
    ASSERT_TRUE(CHttpRequest().Post(Settings::ServiceUrl() + "/update_userbook/", body, reply));
    EXPECT_EQ(reply, "<result>ok</result>");

    const Reply state(GetUserBook(kPupilId, "pep3a"));
    EXPECT_EQ(AttributeOf(state.Child("book"), "state"), "2");
    const TiXmlElement* unit = UnitOf(state.Child("book"), "pep3a_unit_00003");
    EXPECT_EQ(AttributeOf(unit, "nstate"), "1");
    EXPECT_EQ(WordStates(unit)[1], "pep3a_unit_00003_02=1");
    ExpectFitsTheTextbook(state);
    EXPECT_TRUE(Reply(GetUserBook(kPupilId, "pep9z")).HasError());
}

// ---- data sets ---------------------------------------------------------------------------

// A data set with the committed textbooks and an accounts file of its own.
class DataSetTest : public ::testing::Test {
protected:
    DataSetTest() : folder_(TestService::NewFolder()) {
        fs::copy(SampleData::BuiltInFolder() / "books", folder_ / "books");
    }
    ~DataSetTest() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    void WriteAccounts(const std::string& body) {
        WriteFile(folder_ / "accounts.xml",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<accounts>\n" + body + "\n</accounts>\n");
    }

    fs::path folder_;
};

TEST_F(DataSetTest, ValuesAreEscapedInReplies) {
    WriteAccounts(
        "<account user=\"a&amp;b\" password=\"p&lt;w\" id=\"7\" nickname=\"&lt;b&gt; &amp; &quot;q&quot;\" "
        "type=\"1\"/>");
    auto data = std::make_shared<SampleData>(folder_);
    service::LocalService local;
    service::RegisterAccountEndpoints(local, data);
    ASSERT_TRUE(local.Start());

    const Reply reply(
        CHttpRequest().Get(BuildUrl(local.BaseUrl(), "/login/", {{"user", "a&b"}, {"pwd", "p<w"}})).value);
    EXPECT_EQ(AttributeOf(reply.Child("user"), "nickname"), "<b> & \"q\"") << reply.Text();
    EXPECT_EQ(AttributeOf(reply.Child("user"), "id"), "7");
}

TEST_F(DataSetTest, WithoutAGuestAccountTheGuestIsUnknown) {
    WriteAccounts("<account user=\"pupil\" password=\"x\" id=\"1\"/>");
    auto data = std::make_shared<SampleData>(folder_);
    service::LocalService local;
    service::RegisterBookEndpoints(local, data);
    ASSERT_TRUE(local.Start());
    const std::string reply = CHttpRequest().Get(local.BaseUrl() + "/getbook/?userid=-1&bookcode=pep3a").value;
    EXPECT_NE(reply.find(kUserUnknownReply), std::string::npos) << reply;
}

struct BadDataSetCase {
    const char* name;
    std::string accounts;  // the body of <accounts>
    const char* fault;     // part of the error text
};

class BadDataSet : public DataSetTest, public ::testing::WithParamInterface<BadDataSetCase> {};

TEST_P(BadDataSet, FailsWithTheFileAndTheFault) {
    WriteAccounts(GetParam().accounts);
    try {
        SampleData data(folder_);
        FAIL() << "loaded";
    } catch (const service::SampleDataError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("accounts.xml"), std::string::npos) << text;
        EXPECT_NE(text.find(GetParam().fault), std::string::npos) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadDataSet,
    ::testing::Values(
        BadDataSetCase{"NotXml", "<account user=\"a\"", "line"},
        BadDataSetCase{"NoPassword", "<account user=\"a\" id=\"1\"/>", "without password"},
        BadDataSetCase{"TwiceTheSameUser",
                       "<account user=\"a\" password=\"x\" id=\"1\"/><account user=\"a\" password=\"y\" id=\"2\"/>",
                       "user a appears twice"},
        BadDataSetCase{"TwiceTheSameId",
                       "<account user=\"a\" password=\"x\" id=\"1\"/><account user=\"b\" password=\"y\" id=\"1\"/>",
                       "id 1 appears twice"},
        BadDataSetCase{"RegisteredWithTheGuestsId", "<account user=\"a\" password=\"x\" id=\"-1\"/>", "guest"},
        BadDataSetCase{"UnknownTextbook",
                       "<account user=\"a\" password=\"x\" id=\"1\"><book code=\"pep9z\"/></account>",
                       "textbook pep9z"},
        BadDataSetCase{
            "UnknownUnit",
            "<account user=\"a\" password=\"x\" id=\"1\"><book code=\"pep3a\"><unit code=\"pep3a_unit_00009\"/>"
            "</book></account>",
            "unit pep3a_unit_00009"},
        BadDataSetCase{
            "WordOfAnotherUnit",
            "<account user=\"a\" password=\"x\" id=\"1\"><book code=\"pep3a\"><unit code=\"pep3a_unit_00001\">"
            "<word nstate=\"1\">pep3a_unit_00002_01</word></unit></book></account>",
            "pep3a_unit_00002_01"},
        BadDataSetCase{"MalformedStudyTime",
                       "<account user=\"a\" password=\"x\" id=\"1\"><book code=\"pep3a\" last_study_date=\"soon\"/>"
                       "</account>",
                       "last_study_date"},
        BadDataSetCase{"MisspelledAttribute",
                       "<account user=\"a\" password=\"x\" id=\"1\"><book code=\"pep3a\" iscurent=\"1\"/></account>",
                       "iscurent"},
        BadDataSetCase{"UnfamiliarWordInNoTextbook",
                       "<account user=\"a\" password=\"x\" id=\"1\"><word code=\"nowhere_w01\"/></account>",
                       "nowhere_w01"},
        BadDataSetCase{"MalformedReviewDate",
                       "<account user=\"a\" password=\"x\" id=\"1\"><word code=\"pep3a_unit_00001_01\" "
                       "tNextReviewDate=\"2027-13-01 00:00:00\"/></account>",
                       "tNextReviewDate"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- dates moved to the day the service starts ----

std::string ValueOf(const service::Attributes& attributes, const std::string& name) {
    for (const auto& [key, value] : attributes) {
        if (key == name) return value;
    }
    return "";
}

// The bundled data set was written for 2027-03-05; read on 2031-07-20 its
// dates are 1598 days later, at their times of day, so the pupil has the
// same words due and the plan under way that it had then.
TEST(SampleDataDates, TheBundledDatesMoveToTheDayGiven) {
    platform::ScopedTimeZone zone("CST-8");
    SampleData data(SampleData::BuiltInFolder(), ParseTime("2031-07-20 23:59:00"));
    const std::optional<service::Account> pupil = data.SignIn("pupil", "lexmora");
    ASSERT_TRUE(pupil);
    const service::BookState& pep3a = pupil->books[0];
    EXPECT_EQ(pep3a.last_study_date, "2031-07-19 18:30:00");
    EXPECT_EQ(pep3a.units[0].test_date, "2031-07-17 19:05:00");
    EXPECT_EQ(pep3a.units[0].start_date, "") << "no date stays none";
    const service::BookState& pep4b = pupil->books[1];
    EXPECT_EQ(pep4b.start_date, "2031-07-16");
    EXPECT_EQ(pep4b.end_date, "2031-09-14");
    const std::vector<std::pair<std::string, std::string>> words = {
        {"2031-07-17 19:05:00", "2031-07-19 19:05:00"},
        {"2031-07-19 18:30:00", "2031-07-20 18:30:00"},
        {"2031-07-16 08:00:00", "2031-07-20 08:00:00"},
        {"2031-07-14 08:00:00", "2031-07-17 08:00:00"},
    };
    ASSERT_EQ(pupil->words.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(ValueOf(pupil->words[i], "tAddDateTime"), words[i].first) << i;
        EXPECT_EQ(ValueOf(pupil->words[i], "tNextReviewDate"), words[i].second) << i;
    }
    // Without a day the dates stay as written.
    EXPECT_EQ(SampleData(SampleData::BuiltInFolder()).SignIn("pupil", "lexmora")->books[0].last_study_date,
              "2027-03-04 18:30:00");
}

TEST_F(DataSetTest, AnAccountsFileWithoutItsDayKeepsItsDates) {
    WriteAccounts(
        "<account user=\"a\" password=\"x\" id=\"1\"><book code=\"pep3a\" start_date=\"2027-03-01\"/></account>");
    SampleData data(folder_, ParseTime("2031-07-20 12:00:00"));
    EXPECT_EQ(data.SignIn("a", "x")->books[0].start_date, "2027-03-01");
}

TEST_F(DataSetTest, AMalformedDayOfTheAccountsFileIsNamed) {
    WriteFile(folder_ / "accounts.xml",
              "<accounts today=\"soon\"><account user=\"a\" password=\"x\" id=\"1\"/></accounts>");
    try {
        SampleData data(folder_, ParseTime("2031-07-20 12:00:00"));
        FAIL() << "loaded";
    } catch (const service::SampleDataError& error) {
        EXPECT_NE(std::string(error.what()).find("accounts.xml"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("today"), std::string::npos) << error.what();
    }
}

TEST_F(DataSetTest, BrokenTextbookFileIsNamed) {
    WriteAccounts("");
    WriteFile(folder_ / "books" / "broken.xml", "<book_content code=\"x\"><unit code=\"u\">");
    try {
        SampleData data(folder_);
        FAIL() << "loaded";
    } catch (const service::SampleDataError& error) {
        EXPECT_NE(std::string(error.what()).find("broken.xml"), std::string::npos) << error.what();
    }
}

TEST_F(DataSetTest, MissingAccountsFileIsNamed) {
    try {
        SampleData data(folder_);
        FAIL() << "loaded";
    } catch (const service::SampleDataError& error) {
        EXPECT_NE(std::string(error.what()).find("accounts.xml: cannot be read"), std::string::npos) << error.what();
    }
}

TEST(SampleDataFolder, EnvironmentNamesAnotherDataSet) {
    const char* before = std::getenv("LEXMORA_SERVICE_DATA");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("LEXMORA_SERVICE_DATA", "elsewhere", 1);
    EXPECT_EQ(SampleData::DefaultFolder(), fs::path("elsewhere"));
    ::unsetenv("LEXMORA_SERVICE_DATA");
    EXPECT_EQ(SampleData::DefaultFolder(), SampleData::BuiltInFolder());
    if (saved) ::setenv("LEXMORA_SERVICE_DATA", saved->c_str(), 1);
}

}  // namespace
