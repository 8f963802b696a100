// What the session tells the service about guests and logouts, and the
// download count it reads: the requests as the local service logs them, the
// count from well-formed, odd and broken replies, a service that is down,
// and the whole round against the service's own account endpoints.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/PrivateInfo.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "service/AccountEndpoints.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "tests/data/service_fixture.h"

namespace {

// Drives the CUser session against a local service whose answers the test scripts, and judges it
// by the requests the service logged, the count the session keeps and the errors it reports. The
// login route looks up its reply at request time, so a test changes the next answer by storing a
// new one and then asks the session again. One mutex guards that reply and the list of reports,
// since both are touched from callbacks. The closing tests put the service's own account endpoints
// over the scripted routes and compare the session with the sample data behind them.
constexpr const char* kGuestEnter = "/kestrana/guest_enter/";
constexpr const char* kLogin = "/login/";
constexpr const char* kLogout = "/logout/";
// Sent raw, the & would start a second pwd parameter with the value x, and the # would cut off the
// rest, so getting this text back whole shows that the client encodes it.
constexpr const char* kGuestSecret = "w@fer &pwd=x#1";
constexpr const char* kUserSecret = "Tr0ub4dor&3 ?pwd=";

// The id is not -1 and the name is not guest, which makes this a registered user. Pass 1 for a
// sign-in made offline, after which no request may go out.
PrivateInfo Registered(int offline = 0) {
    PrivateInfo info;
    info.user = "pupil";
    info.password = kUserSecret;
    info.id = "1001";
    info.offline = offline;
    return info;
}

// Both the name and the id mark this user as a guest; ClosingEndsTheSessionByTheKindOfUser shows
// that either mark is enough.
PrivateInfo Guest() {
    PrivateInfo info;
    info.user = "guest";
    info.password = "wafer";
    info.id = "-1";
    return info;
}

// A session, the local service with scripted answers, and the error reports.
class GuestTest : public lexmora_test::ServiceTest {
protected:
    // The reporter goes in before the session is made, so a report from its creation is recorded
    // too. TearDown undoes the two in the opposite order.
    void SetUp() override {
        ServiceTest::SetUp();
        previousReporter_ = SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(mutex_);
            reports_.push_back(func + " | " + text);
        });
        // Entry, exit and logout get the same answer, so the tests can tell them apart by the
        // logged request alone.
        for (const char* path : {kGuestEnter, kLogout}) {
            service_->Route(path, [](const service::ServiceRequest&) {
                return service::ServiceReply{200, "<result>ok</result>"};
            });
        }
        // The lambda copies loginReply_ at each request and not when the route is set, which is
        // why AnswerLogin works without routing again.
        service_->Route(kLogin, [this](const service::ServiceRequest&) {
            std::lock_guard lock(mutex_);
            return loginReply_;
        });
        session_ = CUser::GetInstance();
    }

    // The session has to end while the recording reporter is still in place, because that reporter
    // uses this fixture's mutex and list.
    void TearDown() override {
        CUser::DestroyInstance();
        SetErrorReporter(previousReporter_);
    }

    void AnswerLogin(int status, std::string body) {
        std::lock_guard lock(mutex_);
        loginReply_ = {status, std::move(body)};
    }

    // The count after a reply of "7" and then this one.
    std::string CountAfter(int status, const std::string& body) {
        // The first reply sets a known 7. A 7 at the end then means the second reply left the
        // count alone, while an empty text means it was taken as an empty count.
        AnswerLogin(200, "<xml><downcount>7</downcount></xml>");
        session_->GetDownloadPeopleCount();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(session_->DownCount(), "7");
        AnswerLogin(status, body);
        session_->GetDownloadPeopleCount();
        return session_->DownCount();
    }

    // Gives a copy taken under the lock, so the caller can walk through it while more reports come
    // in.
    std::vector<std::string> Reports() {
        std::lock_guard lock(mutex_);
        return reports_;
    }

    // Searches for the opening part of the passwords, so a report that cuts one short after that
    // part is still caught.
    void ExpectNoSecretReported() {
        for (const std::string& report : Reports()) {
            EXPECT_EQ(report.find("w@fer"), std::string::npos) << report;
            EXPECT_EQ(report.find("Tr0ub4dor"), std::string::npos) << report;
        }
    }

    std::vector<service::ServiceRequest> To(const char* path) { return service_->RequestsTo(path); }

    // Borrowed from CUser, and no longer valid once DestroyInstance has run.
    CUser* session_ = nullptr;
    ScopedSetting guestPassword_{Setting::GuestPassword, kGuestSecret};
    ErrorReporter previousReporter_;
    std::mutex mutex_;
    std::vector<std::string> reports_;
    service::ServiceReply loginReply_;
};

TEST_F(GuestTest, GuestEntryAndExitSendTheIdAndTheType) {
    struct Case {
        std::string id;
        int type;
    };
    // The last id would, if pasted in raw, send type twice and lose the text after the #. One type
    // and two parameters in total rule that out.
    const std::vector<Case> cases = {
        {"6F2A-91C0-guest", 1},
        {"6F2A-91C0-guest", 2},
        {"", 1},                  // no guest id yet: the report still goes, with an empty id
        {"a b&type=9#x/../", 2},  // reaches the service as one value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " " + std::to_string(c.type));
        service_->ClearRequests();
        EXPECT_TRUE(session_->GuestEnter(c.id, c.type));
        const auto requests = To(kGuestEnter);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        // The count is checked apart from the value: with an empty id, the parameter must be
        // present and not just read as empty.
        EXPECT_EQ(requests[0].params.count("id"), 1u);
        EXPECT_EQ(requests[0].Param("id"), c.id);
        EXPECT_EQ(requests[0].params.count("type"), 1u);
        EXPECT_EQ(requests[0].Param("type"), std::to_string(c.type));
        EXPECT_EQ(requests[0].params.size(), 2u);
    }
}

TEST_F(GuestTest, EmptyGuestIdGoesOutAsAnEmptyValue) {
    session_->GuestEnter("", 1);
    const auto requests = To(kGuestEnter);
    ASSERT_EQ(requests.size(), 1u);
    // Compares the raw query, which pins the order of the parameters and the bare "id=" as well.
    EXPECT_EQ(requests[0].query, "id=&type=1");
}

TEST_F(GuestTest, DownloadCountAsksWithTheGuestAccount) {
    AnswerLogin(200, "<xml><user id=\"-1\" nickname=\"\" type=\"0\"></user><downcount>12873</downcount></xml>");
    session_->GetDownloadPeopleCount();
    EXPECT_EQ(session_->DownCount(), "12873");

    const auto requests = To(kLogin);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("user"), "guest");
    EXPECT_EQ(requests[0].Param("pwd"), kGuestSecret);
    // The count is asked for on the sign-in path, but with the name and password alone: two
    // parameters and no has_word.
    EXPECT_EQ(requests[0].params.count("has_word"), 0u);
    EXPECT_EQ(requests[0].params.size(), 2u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(GuestTest, DownloadCountFromTheReply) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        std::string count;  // after a count of "7"
        bool reported;
    };
    // The last downcount directly under the root wins, and its text is kept unparsed, even when
    // empty. A reply without one, an empty body or a status of 500 leaves the old count silently;
    // a body that is not well-formed XML leaves it too but is reported.
    const std::vector<Case> cases = {
        {"plain", 200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xml><downcount>42</downcount></xml>", "42", false},
        {"the last of two", 200, "<xml><downcount>1</downcount><user/><downcount>2</downcount></xml>", "2", false},
        {"an empty element", 200, "<xml><downcount></downcount></xml>", "", false},
        {"text kept as sent", 200, "<xml><downcount>about 3,000</downcount></xml>", "about 3,000", false},
        {"none", 200, "<xml><user id=\"-1\"/></xml>", "7", false},
        {"a refusal", 200, "<xml><error>Wrong user name or password.</error></xml>", "7", false},
        {"not a child of the root", 200, "<xml><user><downcount>9</downcount></user></xml>", "7", false},
        {"an empty reply", 200, "", "7", false},
        {"a server error", 500, "<xml><downcount>9</downcount></xml>", "7", false},
        {"broken XML", 200, "<xml><downcount>5</downcount", "7", true},
        {"no XML at all", 200, "Service Unavailable", "7", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reports pile up over the loop, so each case is measured by the difference: "no XML at
        // all" starts with the one report of "broken XML" and must end with two.
        const std::size_t before = Reports().size();
        EXPECT_EQ(CountAfter(c.status, c.body), c.count);
        const auto reports = Reports();
        if (c.reported) {
            ASSERT_EQ(reports.size(), before + 1);
            // The whole text is compared, so a report that also quoted the reply would fail here.
            EXPECT_EQ(reports.back(),
                      "void CUser::GetDownloadPeopleCount() | GetDownloadPeopleCount(): "
                      "download count reply is no XML document");
        } else {
            EXPECT_EQ(reports.size(), before);
        }
    }
    ExpectNoSecretReported();
}

TEST_F(GuestTest, ServiceDownLosesTheReportsAndKeepsTheCount) {
    AnswerLogin(200, "<xml><downcount>7</downcount></xml>");
    session_->GetDownloadPeopleCount();
    // The count of 7 must be fetched before this line; from here to the end of the test the
    // session is pointed at a port where nobody listens.
    const ScopedSetting dead(Setting::ServiceUrl,
                             "http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()));

    EXPECT_FALSE(session_->GuestEnter("g1", 1));
    session_->GetDownloadPeopleCount();
    EXPECT_EQ(session_->DownCount(), "7");
    EXPECT_FALSE(session_->Logout(Registered()));
    // A guest ends with the exit report and the registered user above with a logout, so both ways
    // of leaving are tried with the service down.
    EXPECT_FALSE(session_->EndServiceSession(Guest(), "g1"));
    ExpectNoSecretReported();
}

TEST_F(GuestTest, LogoutOfAnOnlineUserSendsNameAndPassword) {
    EXPECT_TRUE(session_->Logout(Registered()));
    const auto requests = To(kLogout);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("user"), "pupil");
    // The password holds &, a space, ? and =, and must still arrive as one value.
    EXPECT_EQ(requests[0].Param("pwd"), kUserSecret);
    EXPECT_EQ(requests[0].params.size(), 2u);
}

TEST_F(GuestTest, NothingIsSentAfterAnOfflineLogin) {
    EXPECT_FALSE(session_->Logout(Registered(1)));
    EXPECT_FALSE(session_->EndServiceSession(Registered(1), "g1"));
    // Looks at the requests to every path, so a guest exit sent in place of the logout would show
    // as well. False here means that nothing was sent, the same value as for a service that is
    // down.
    EXPECT_TRUE(service_->Requests().empty());
}

TEST_F(GuestTest, ClosingEndsTheSessionByTheKindOfUser) {
    struct Case {
        const char* what;
        PrivateInfo info;
        bool logout;  // else the guest's exit
    };
    // These two differ from the registered user in one mark each, the name or the id, and both
    // must leave as guests.
    PrivateInfo namedGuest = Registered();
    namedGuest.user = "guest";
    PrivateInfo guestId = Registered();
    guestId.id = "-1";
    const std::vector<Case> cases = {
        {"registered", Registered(), true},
        {"guest", Guest(), false},
        {"named guest", namedGuest, false},
        {"guest id", guestId, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        service_->ClearRequests();
        EXPECT_TRUE(session_->EndServiceSession(c.info, "6F2A-guest"));
        const auto logouts = To(kLogout);
        const auto exits = To(kGuestEnter);
        // The sum comes first: exactly one request of either kind, so a guest's exit cannot go out
        // together with a logout.
        ASSERT_EQ(logouts.size() + exits.size(), 1u);
        if (c.logout) {
            ASSERT_EQ(logouts.size(), 1u);
            EXPECT_EQ(logouts[0].Param("user"), c.info.user);
        } else {
            ASSERT_EQ(exits.size(), 1u);
            EXPECT_EQ(exits[0].Param("id"), "6F2A-guest");
            // Type 2 is the exit; the entry in GuestRoundTest uses 1 on the same path.
            EXPECT_EQ(exits[0].Param("type"), "2");
        }
    }
}

// Against the service's own account endpoints and sample accounts.
class GuestRoundTest : public GuestTest {
protected:
    // The base class goes first because it scripts the same paths, and the real endpoints must be
    // registered over those answers.
    void SetUp() override {
        GuestTest::SetUp();
        data_ = std::make_shared<service::SampleData>(service::SampleData::BuiltInFolder());
        service::RegisterAccountEndpoints(service_.Service(), data_);
    }

    // Shared with the endpoints, so a test sees directly what a request changed.
    std::shared_ptr<service::SampleData> data_;
    // Built after the base class's guestPassword_ and destroyed before it, so this value holds
    // during the test and the two settings are undone in the right order.
    ScopedSetting samplePassword_{Setting::GuestPassword, "wafer"};
};

TEST_F(GuestRoundTest, GuestComesAndGoesAndReadsTheCount) {
    ASSERT_TRUE(session_->GuestEnter("6F2A-guest", 1));
    EXPECT_EQ(data_->GuestsPresent().count("6F2A-guest"), 1u);

    session_->GetDownloadPeopleCount();
    // Checked apart from the comparison below, which two empty texts would also pass.
    EXPECT_FALSE(session_->DownCount().empty());
    EXPECT_EQ(session_->DownCount(), data_->DownCount());

    ASSERT_TRUE(session_->EndServiceSession(Guest(), "6F2A-guest"));
    EXPECT_EQ(data_->GuestsPresent().count("6F2A-guest"), 0u);
    EXPECT_TRUE(Reports().empty());
}

TEST_F(GuestRoundTest, RegisteredUserIsSignedOut) {
    PrivateInfo info = Registered();
    info.password = "lexmora";
    // Signs in on the sample data itself and not through the session, so the logout is the one
    // step of the session under test.
    ASSERT_TRUE(data_->SignIn(info.user, info.password));
    ASSERT_TRUE(data_->IsSignedIn(info.user));
    ASSERT_TRUE(session_->EndServiceSession(info, "6F2A-guest"));
    EXPECT_FALSE(data_->IsSignedIn(info.user));
    EXPECT_TRUE(To(kGuestEnter).empty());
}

}  // namespace
