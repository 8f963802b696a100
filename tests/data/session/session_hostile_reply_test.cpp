// Broken and hostile replies: a table of them against every reply reader of
// the client, then against the sign-in, the download count and a textbook
// download as the service would send them. Each ends in a clear refusal
// with nothing stored and the user's data as it was. Also: a textbook reply
// whose codes repeat and whose counts disagree with its words gives a
// textbook file that reads back.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/book/Book.h"
#include "data/book/BookContentReply.h"
#include "data/common/Settings.h"
#include "data/session/LoginReply.h"
#include "data/userbook/UserBookStateReply.h"
#include "data/wordbook/HardCountReply.h"
#include "data/wordbook/WordBookCacheFile.h"
#include "tests/common/HostileXml.h"
#include "tests/data/session_service_fixture.h"

namespace {

using lexmora_test::Attributes;
using lexmora_test::FilesUnder;
using lexmora_test::kLoginNoUser;
using lexmora_test::kTestLoginMessages;
using lexmora_test::Repeat;
using lexmora_test::SessionServiceTest;
namespace fs = std::filesystem;

struct Hostile {
    const char* name;
    std::function<std::string()> make;
    const char* says;  // part of the reason given
    bool overLimit;    // larger, deeper or wider than any real reply
};

// With the reply cap at 2 MB, the oversized text is past every kind's limit.
constexpr const char* kCap = "2097152";

const std::vector<Hostile>& HostileReplies() {
    static const std::vector<Hostile> replies = {
        {"FortyThousandLevels",
         [] { return "<xml>" + Repeat("<book code=\"b\">", 40000) + Repeat("</book>", 40000) + "</xml>"; },
         "nested deeper", true},
        {"EndsInsideAUtf8Sequence", [] { return std::string("<xml><book code=\"abc\" name=\"\xE8"); },
         "inside a UTF-8 sequence", false},
        {"HundredThousandAttributes", [] { return "<xml><book code=\"b\"" + Attributes(100000) + "></book></xml>"; },
         "attributes", true},
        {"ReferenceThatJumpsOverMarkup",
         [] { return std::string("<xml><book code=\"b\"><unit code=\"u\">&#</unit></book></xml>&#5;"); },
         "character reference", false},
        {"Oversized", [] { return "<xml><!--" + std::string(4u << 20, ' ') + "--><book code=\"b\"></book></xml>"; },
         "bytes, more than", true},
    };
    return replies;
}

std::string NameOf(const ::testing::TestParamInfo<Hostile>& info) {
    return info.param.name;
}

bool AnySays(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts) {
        if (text.find(part) != std::string::npos) return true;
    }
    return false;
}

// ---- Every reader, on its own ----

class HostileReplyReaders : public ::testing::TestWithParam<Hostile> {
protected:
    ScopedSetting cap_{Setting::MaxReplyBytes, kCap};
};

TEST_P(HostileReplyReaders, EachGivesNothingButTheReason) {
    const Hostile& h = GetParam();
    const std::string reply = h.make();

    CBook book;
    const BookContent content = ReadBookContent(PrepareBookReply(reply), book);
    EXPECT_FALSE(content.found);
    EXPECT_TRUE(book.m_words.empty() && book.m_units.empty());
    EXPECT_TRUE(AnySays(content.refused, h.says));

    const UserBookStates states = ReadUserBookStates(reply);
    EXPECT_TRUE(states.books.empty());
    EXPECT_TRUE(AnySays(states.refused, h.says));

    const LoginUser user = ReadLoginUser("pupil", reply);
    EXPECT_TRUE(user.info.user.empty());
    EXPECT_FALSE(user.downCount);
    EXPECT_TRUE(AnySays(user.refused, h.says));
    EXPECT_FALSE(user.answered);

    const LoginBooks books = ReadLoginBooks(reply);
    EXPECT_TRUE(books.books.empty());
    EXPECT_TRUE(AnySays(books.refused, h.says));

    const LoginWords words = ReadLoginWords(reply);
    EXPECT_TRUE(words.words.empty());
    EXPECT_TRUE(AnySays(words.refused, h.says));

    std::string overLimit;
    EXPECT_FALSE(hardcount::ParseReply(reply, &overLimit));
    EXPECT_EQ(!overLimit.empty(), h.overLimit) << overLimit;

    EXPECT_TRUE(wordbook::GoneCodesOf(reply).empty());
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileReplyReaders, ::testing::ValuesIn(HostileReplies()), NameOf);

// ---- Sign-in, download count and download against the service ----

class HostileServiceReply : public SessionServiceTest, public ::testing::WithParamInterface<Hostile> {
protected:
    void SetUp() override {
        SessionServiceTest::SetUp();
        cap_.emplace(Setting::MaxReplyBytes, kCap);
    }
    void TearDown() override {
        cap_.reset();
        SessionServiceTest::TearDown();
    }
    std::optional<ScopedSetting> cap_;
};

TEST_P(HostileServiceReply, ASignInFailsAndTouchesNoFolder) {
    ASSERT_TRUE(SignIn());
    ASSERT_TRUE(WaitForLoginEnd());
    CUser::DestroyInstance();
    session_ = CUser::GetInstance();
    session_->SetNotifyWindow(window_.Handle(), kTestLoginMessages);
    const auto before = FilesUnder(UserDir());

    // The oversized reply is longer than the cap: no text comes at all.
    service_->SetFault("/login/", service::Fault::Answer(200, GetParam().make()));
    window_.messages.clear();
    EXPECT_TRUE(session_->Login(kUser, kPassword).user.empty());

    EXPECT_TRUE(window_.Has(kLoginNoUser));
    EXPECT_FALSE(session_->IsLoginRunning());
    EXPECT_EQ(FilesUnder(UserDir()), before);
    if (std::string(GetParam().name) != "Oversized") {
        EXPECT_TRUE(AnySays(Reports(), GetParam().says));
    }
}

TEST_P(HostileServiceReply, TheDownloadCountKeepsItsText) {
    session_->GetDownloadPeopleCount();
    const std::string count = session_->DownCount();
    ASSERT_FALSE(count.empty());
    service_->SetFault("/login/", service::Fault::Answer(200, GetParam().make()));
    session_->GetDownloadPeopleCount();
    EXPECT_EQ(session_->DownCount(), count);
}

TEST_P(HostileServiceReply, ADownloadStoresNothingAndKeepsTheUsersData) {
    PrivateInfo info;
    info.user = kUser;
    info.id = "1001";
    session_->SetSignedInUser(info);
    session_->OpenUserDbs("User");
    window_.messages.clear();
    session_->DownLoadBook(CUser::ProgramFolder(), kUser, "1001", "pep3a");
    ASSERT_TRUE(WaitForProgressDone());
    const auto before = FilesUnder(UserDir());

    service_->SetFault("/getbook/", service::Fault::Answer(200, GetParam().make()));
    window_.messages.clear();
    session_->DownLoadBook(CUser::ProgramFolder(), kUser, "1001", "wy7a");
    ASSERT_TRUE(WaitForProgressDone());

    EXPECT_FALSE(fs::exists(UserDir() / "books" / "wy7a.bok"));
    session_->CloseDb();
    EXPECT_EQ(FilesUnder(UserDir()), before);
    if (std::string(GetParam().name) != "Oversized") {
        EXPECT_TRUE(AnySays(Reports(), "textbook reply refused"));
        EXPECT_TRUE(AnySays(Reports(), "textbook state reply refused"));
    }
}

INSTANTIATE_TEST_SUITE_P(Replies, HostileServiceReply, ::testing::ValuesIn(HostileReplies()), NameOf);

// ---- Content that the file could not give back ----

class TextbookReplyThatDisagrees : public SessionServiceTest {};

// Codes that repeat (a word twice, a unit twice, two codes that are one in
// the file's code page) and counts that are not the words': the textbook
// written holds each code once and reads back whole.
TEST_F(TextbookReplyThatDisagrees, IsWrittenAsATextbookThatReadsBack) {
    const std::string longCode(19, 'w');
    service_->SetFault(
        "/getbook/",
        service::Fault::Answer(200,
                               "<xml><book_content code=\"wy7a\" name=\"N\"><unit code=\"wy7a_u1\" wordcount=\"7\">"
                               "<word code=\"wy7a_u1_1\"/><word code=\"wy7a_u1_1\"/><word code=\"" +
                                   longCode + "\"/><word code=\"" + longCode +
                                   "x\"/></unit>"
                                   "<unit code=\"wy7a_u2\" wordcount=\"0\"><word code=\"wy7a_u2_1\"/></unit>"
                                   "<unit code=\"wy7a_u1\" wordcount=\"1\"><word code=\"wy7a_u1_9\"/></unit>"
                                   "</book_content></xml>"));
    PrivateInfo guest;
    guest.user = "guest";
    guest.id = "-1";
    session_->SetSignedInUser(guest);
    session_->OpenUserDbs("User");
    window_.messages.clear();
    session_->DownLoadBook(CUser::ProgramFolder(), "guest", "-1", "wy7a");
    ASSERT_TRUE(WaitForProgressDone());

    CBook book;
    ASSERT_EQ(book.read((UserDir("guest") / "books" / "wy7a.bok").string()), CBook::kOk) << book.LastError();
    ASSERT_EQ(book.m_units.size(), 2u);
    EXPECT_EQ(book.m_units.at("wy7a_u1")->wordcount, 2);
    EXPECT_EQ(book.m_units.at("wy7a_u2")->wordcount, 1);
    EXPECT_EQ(book.m_words.size(), 3u);
    EXPECT_EQ(book.m_words.count("wy7a_u1_9"), 0u);  // it came with the unit met again
    EXPECT_TRUE(AnySays(Reports(), "met again"));
}

TEST(BookReadBackFault, NamesWhatTheFileWouldNotGiveBack) {
    const auto unit = [](CBook& book, const std::string& code, int words) {
        auto u = std::make_unique<tagBookUnit>();
        u->code = code;
        u->wordcount = words;
        book.m_units.emplace(code, std::move(u));
    };
    const auto word = [](CBook& book, const std::string& code) {
        auto w = std::make_unique<tagWord>();
        w->code = code;
        book.m_words.emplace(code, std::move(w));
    };
    CBook fits;
    unit(fits, "u", 2);
    word(fits, "a");
    word(fits, "b");
    EXPECT_EQ(BookReadBackFault(fits), "");

    CBook counted;
    unit(counted, "u", 3);
    word(counted, "a");
    EXPECT_NE(BookReadBackFault(counted).find("count 3 words but the textbook has 1"), std::string::npos);

    CBook sameInFile;
    unit(sameInFile, "u", 2);
    word(sameInFile, std::string(19, 'w'));
    word(sameInFile, std::string(20, 'w'));
    EXPECT_NE(BookReadBackFault(sameInFile).find("is another's in the file"), std::string::npos);
}

}  // namespace
