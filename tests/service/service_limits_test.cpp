// The local service against broken and hostile clients: hostile bodies at
// the upload endpoints, bodies past the limit (announced and chunked),
// clients that stop in the middle of a request or trickle their headers,
// heads past their limits, requests sent in one go, a request log that
// stays bounded, outside bytes in its XML, and a sign-in answered at once
// while all of that goes on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "data/net/HttpRequest.h"
#include "data/net/XmlShape.h"
#include "service/AccountEndpoints.h"
#include "service/BookEndpoints.h"
#include "service/LocalService.h"
#include "service/RequestLog.h"
#include "service/SampleData.h"
#include "service/WordBookEndpoints.h"
#include "service/XmlText.h"
#include "tests/common/HostileXml.h"
#include "tests/common/RawClient.h"

namespace {

using namespace std::chrono_literals;

using lexmora_test::Attributes;
using lexmora_test::RawClient;
using lexmora_test::Repeat;

std::string Post(const std::string& path, const std::string& body) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

class ServiceLimitsTest : public ::testing::Test {
protected:
    void Start(service::LocalService::Options options = {}) {
        options.fileRoot.clear();
        data_ = std::make_shared<service::SampleData>(service::SampleData::BuiltInFolder());
        service::RegisterAccountEndpoints(service_, data_);
        service::RegisterBookEndpoints(service_, data_);
        service::RegisterWordBookEndpoints(service_);
        ASSERT_TRUE(service_.Start(options));
    }

    // The sign-in of the sample pupil, with the time it took.
    std::pair<std::string, std::chrono::milliseconds> SignIn() {
        const auto start = std::chrono::steady_clock::now();
        const std::string reply = CHttpRequest(HttpTimeouts{5s, 10s})
                                      .Get(BuildUrl(service_.BaseUrl(), "/login/",
                                                    {{"user", "pupil"}, {"pwd", "lexmora"}}))
                                      .value;
        return {reply, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)};
    }

    std::shared_ptr<service::SampleData> data_;
    service::LocalService service_;
};

// ---- Hostile bodies at the endpoints that read XML ----

struct HostileBody {
    const char* name;
    std::function<std::string()> make;
    const char* says;
};

const std::vector<HostileBody>& HostileBodies() {
    static const std::vector<HostileBody> bodies = {
        {"FortyThousandLevels", [] { return "<xml><user id=\"1001\"></user>" + Repeat("<book>", 40000) + "</xml>"; },
         "nested deeper"},
        {"EndsInsideAUtf8Sequence", [] { return std::string("<xml><user id=\"1001\"></user><book code=\"\xE8"); },
         "UTF-8"},
        {"HundredThousandAttributes", [] { return "<xml><user id=\"1001\"" + Attributes(100000) + "/></xml>"; },
         "attributes"},
        {"ReferenceThatJumpsOverMarkup", [] { return std::string("<xml><user id=\"1001\">&#</user></xml>&#5;"); },
         "character reference"},
        {"Oversized", [] { return "<xml><!--" + std::string(16u << 20, ' ') + "--></xml>"; }, "more than"},
    };
    return bodies;
}

class HostileUpload : public ServiceLimitsTest, public ::testing::WithParamInterface<HostileBody> {};

TEST_P(HostileUpload, IsRefusedWith400AndTheReasonAndKeepsNothing) {
    service::LocalService::Options options;
    options.maxBodyBytes = 32u << 20;  // the XML check's own size limit is what refuses here
    Start(options);
    const std::string body = GetParam().make();
    for (const char* path :
         {service::kUpdateUserBookUploadPath, service::kWordHardCountPath, service::kUnfamiliarWordsUploadPath}) {
        RawClient client(service_.Port());
        ASSERT_TRUE(client.Send(Post(path, body)));
        const std::string reply = client.ReadUntilClosed(10s);
        EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << path << ": " << reply.substr(0, 200);
        EXPECT_NE(reply.find(GetParam().says), std::string::npos) << path << ": " << reply.substr(0, 400);
        EXPECT_TRUE(service_.Uploads().Bodies(path).empty()) << path;
    }
    // The state of the pupil is as it was: a real upload still merges.
    EXPECT_EQ(data_->BookStateOf("1001", "pep3a")->code, "pep3a");
    EXPECT_FALSE(SignIn().first.empty());
}

INSTANTIATE_TEST_SUITE_P(Bodies, HostileUpload, ::testing::ValuesIn(HostileBodies()),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Bodies past the limit ----

TEST_F(ServiceLimitsTest, ABodyAnnouncedPastTheLimitGets413AndIsNeverKept) {
    service::LocalService::Options options;
    options.maxBodyBytes = 1000;
    Start(options);
    RawClient client(service_.Port());
    ASSERT_TRUE(client.Send(Post("/poststudylog/", std::string(5000, 'x'))));
    const std::string reply = client.ReadUntilClosed(10s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
    EXPECT_TRUE(service_.Uploads().Bodies("/poststudylog/").empty());
    for (const auto& request : service_.Requests()) EXPECT_TRUE(request.body.empty());

    RawClient small(service_.Port());
    ASSERT_TRUE(small.Send(Post("/poststudylog/", std::string(1000, 'y'))));
    EXPECT_EQ(small.ReadUntilClosed(2s).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(service_.Uploads().Bodies("/poststudylog/").size(), 1u);
}

TEST_F(ServiceLimitsTest, AChunkedBodyIsCutOffAtTheLimitWith413) {
    service::LocalService::Options options;
    options.maxBodyBytes = 1000;
    Start(options);
    for (const char* method : {"POST", "PUT"}) {
        RawClient client(service_.Port());
        ASSERT_TRUE(client.Send(std::string(method) +
                                " /poststudylog/ HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"));
        // Sends until the service answers: it never waits for the end.
        const std::string chunk = "190\r\n" + std::string(400, 'z') + "\r\n";
        for (int i = 0; i < 10 && client.Send(chunk); ++i) std::this_thread::sleep_for(10ms);
        const std::string reply = client.ReadUntilClosed(10s);
        EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << method << ": " << reply;
    }
    EXPECT_TRUE(service_.Uploads().Bodies("/poststudylog/").empty());
}

TEST_F(ServiceLimitsTest, ABodyThatStopsHalfWayIsNeitherServedNorKept) {
    service::LocalService::Options options;
    options.limits.readTimeout = 300ms;
    Start(options);
    RawClient client(service_.Port());
    ASSERT_TRUE(client.Send("POST /poststudylog/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\nhalf"));
    bool closed = false;
    client.ReadUntilClosed(10s, &closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(service_.Uploads().Bodies("/poststudylog/").empty());
}

// ---- Clients that stop sending ----

TEST_F(ServiceLimitsTest, AClientThatSendsHalfARequestIsDroppedAfterTheReadTimeOut) {
    service::LocalService::Options options;
    options.limits.readTimeout = 300ms;
    Start(options);
    RawClient client(service_.Port());
    ASSERT_TRUE(client.Send("GET /login/?user=pupil HTTP/1.1\r\nHost: 127"));
    bool closed = false;
    client.ReadUntilClosed(10s, &closed);
    EXPECT_TRUE(closed);
}

// The issue this guards against: 200 half-sent requests held every thread of
// a fixed pool, and a sign-in waited 80 s; twenty uploads of 100,000
// attributes each kept the service busy for two minutes.
TEST_F(ServiceLimitsTest, ASignInIsAnsweredWithinASecondWhileSlowAndOversizedRequestsRun) {
    Start();
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<RawClient>(service_.Port()));
        ASSERT_TRUE(slow.back()->Connected());
        slow.back()->Send("GET /login/?user=pupil HTTP/1.1\r\nHost: 12");
    }
    const std::string wide = "<xml><user id=\"1001\"" + Attributes(100000) + "/></xml>";
    std::vector<std::thread> busy;
    for (int i = 0; i < 20; ++i) {
        busy.emplace_back([&] {
            RawClient client(service_.Port());
            client.Send(Post(service::kUpdateUserBookUploadPath, wide));
            client.ReadUntilClosed(10s);
        });
    }
    for (int i = 0; i < 3; ++i) {
        busy.emplace_back([&] {
            RawClient client(service_.Port());
            const std::string head =
                "POST /poststudylog/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 104857600\r\n\r\n";
            if (!client.Send(head)) return;
            const std::string piece(1u << 20, 'x');
            for (int k = 0; k < 100 && client.Send(piece); ++k) {}
            client.ReadUntilClosed(10s);
        });
    }
    std::this_thread::sleep_for(100ms);  // all of them under way

    const auto [reply, took] = SignIn();
    EXPECT_NE(reply.find("<user id=\"1001\""), std::string::npos) << reply;
    EXPECT_LT(took, 1000ms);

    for (std::thread& thread : busy) thread.join();
    slow.clear();
    std::size_t kept = 0;
    for (const auto& request : service_.Requests()) kept += request.body.size();
    EXPECT_LT(kept, 64u << 20);  // no 100 MB body was kept
}

// ---- Clients that trickle their heads ----

// The issue this guards against: 300 clients that each sent a header byte a
// second held every thread (no read time-out fires while bytes come, and
// nothing bounded the whole request), and every sign-in timed out.
TEST_F(ServiceLimitsTest, ASignInIsAnsweredWithinASecondWhileThreeHundredClientsTrickleTheirHeaders) {
    Start();
    lexmora_test::SlowClients slow(service_.Port(), 300);
    ASSERT_EQ(slow.Connected(), 300u);
    while (slow.Rounds() < 2) std::this_thread::sleep_for(10ms);  // every one of them under way

    const auto [reply, took] = SignIn();
    EXPECT_NE(reply.find("<user id=\"1001\""), std::string::npos) << reply;
    EXPECT_LT(took, 1000ms);
    RecordProperty("signInMilliseconds", static_cast<int>(took.count()));
}

TEST_F(ServiceLimitsTest, AHeadThatTricklesIsAnswered408AtItsDeadline) {
    service::LocalService::Options options;
    options.limits.headTimeout = 500ms;
    Start(options);
    RawClient client(service_.Port());
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        const std::string head = "GET /login/?user=pupil&pwd=lexmora HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
        for (std::size_t i = 0; !stop && client.Send(std::string(1, i < head.size() ? head[i] : 'z')); ++i) {
            std::this_thread::sleep_for(100ms);  // well within the read time-out
        }
    });
    bool closed = false;
    const std::string reply = client.ReadUntilClosed(4s, &closed);
    stop = true;
    trickle.join();
    EXPECT_TRUE(closed);
    EXPECT_EQ(reply.rfind("HTTP/1.1 408", 0), 0u) << reply;
    EXPECT_TRUE(service_.Requests().empty());
}

// ---- Heads past their limits ----

std::string SignInHead(std::size_t headerLines, std::size_t valueBytes) {
    std::string head = "GET /login/?user=pupil&pwd=lexmora HTTP/1.1\r\n";
    for (std::size_t i = 0; i < headerLines; ++i) {
        head += "X-Header-" + std::to_string(i) + ": " + std::string(valueBytes, 'v') + "\r\n";
    }
    return head + "\r\n";
}

TEST_F(ServiceLimitsTest, AHeadWithinItsLimitsIsServedAndOnePastThemIs431) {
    const struct {
        const char* name;
        std::size_t lines, valueBytes;
        bool served;
    } cases[] = {
        {"a hundred lines", 100, 10, true},
        {"a hundred and one lines", 101, 10, false},
        {"54 KB in 90 lines", 90, 600, true},
        {"72 KB in 90 lines", 90, 800, false},
    };
    Start();
    for (const auto& c : cases) {
        service_.ClearRequests();
        RawClient client(service_.Port());
        ASSERT_TRUE(client.Send(SignInHead(c.lines, c.valueBytes))) << c.name;
        const std::string reply = client.ReadUntilClosed(c.served ? 1500ms : 5000ms);
        if (c.served) {
            EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << c.name << ": " << reply.substr(0, 200);
            EXPECT_NE(reply.find("<user id=\"1001\""), std::string::npos) << c.name;
            EXPECT_EQ(service_.Requests().size(), 1u) << c.name;
        } else {
            EXPECT_EQ(reply.rfind("HTTP/1.1 431", 0), 0u) << c.name << ": " << reply.substr(0, 200);
            EXPECT_TRUE(service_.Requests().empty()) << c.name;
        }
    }
}

// The issue this guards against: four requests of a million header lines
// each left the service holding 1.5 GB in its request log.
TEST_F(ServiceLimitsTest, FloodsOfHeaderLinesAreRefusedAndNothingOfThemIsKept) {
    Start();
    const std::string flood = "GET /login/?user=pupil&pwd=lexmora HTTP/1.1\r\n" + Repeat("X-Flood: 1\r\n", 100000) +
                              "\r\n";
    for (int i = 0; i < 4; ++i) {
        RawClient client(service_.Port());
        client.Send(flood);  // the service stops taking it long before its end
        bool closed = false;
        client.ReadUntilClosed(10s, &closed);
        EXPECT_TRUE(closed) << i;
    }
    EXPECT_TRUE(service_.Requests().empty());
    EXPECT_NE(SignIn().first.find("<user id=\"1001\""), std::string::npos);
}

// ---- Requests in one go ----

std::vector<std::string> StatusLines(const std::string& replies) {
    std::vector<std::string> lines;
    for (std::size_t at = replies.find("HTTP/1.1 "); at != std::string::npos; at = replies.find("HTTP/1.1 ", at + 1)) {
        lines.push_back(replies.substr(at, 12));
    }
    return lines;
}

TEST_F(ServiceLimitsTest, PipelinedRequestsAreAllAnsweredInTheirOrder) {
    Start();
    RawClient client(service_.Port());
    ASSERT_TRUE(
        client.Send("GET /login/?user=pupil&pwd=lexmora HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                    "GET /nothing/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                    "GET /login/?user=pupil&pwd=lexmora HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                    "Connection: close\r\n\r\n"));
    bool closed = false;
    const std::string replies = client.ReadUntilClosed(5s, &closed);
    EXPECT_TRUE(closed) << "the last one asked for it";
    EXPECT_EQ(StatusLines(replies), (std::vector<std::string>{"HTTP/1.1 200", "HTTP/1.1 404", "HTTP/1.1 200"}))
        << replies;
    EXPECT_LT(replies.find("<user id=\"1001\""), replies.find("HTTP/1.1 404")) << replies;
    std::vector<std::string> paths;
    for (const auto& request : service_.Requests()) paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/login/", "/nothing/", "/login/"}));
}

// A refused body stays partly unread in the connection; the reply says it
// closes, and nothing after it is taken for a request.
TEST_F(ServiceLimitsTest, WhatFollowsARefusedBodyIsNeverTakenForARequest) {
    service::LocalService::Options options;
    options.maxBodyBytes = 1000;
    Start(options);
    const std::string smuggled = "GET /smuggled/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        {"chunked",
         "POST /poststudylog/ HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5dc\r\n" +
             std::string(1500, 'x') + "\r\n" + smuggled},
        {"announced", "POST /poststudylog/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5000\r\n\r\n" + smuggled +
                          std::string(5000 - smuggled.size(), 'x') + smuggled},
    };
    for (const auto& c : cases) {
        service_.ClearRequests();
        RawClient client(service_.Port());
        ASSERT_TRUE(client.Send(c.request)) << c.name;
        bool closed = false;
        const std::string replies = client.ReadUntilClosed(5s, &closed);
        EXPECT_TRUE(closed) << c.name;
        EXPECT_EQ(StatusLines(replies), std::vector<std::string>{"HTTP/1.1 413"}) << c.name << ": " << replies;
        EXPECT_TRUE(service_.RequestsTo("/smuggled/").empty()) << c.name;
    }
}

// ---- A bounded record ----

TEST_F(ServiceLimitsTest, TheRequestLogAndTheUploadsKeepTheNewestWithinTheirLimits) {
    service::LocalService::Options options;
    options.logLimits = {3, 2500};
    Start(options);
    std::string reply;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(CHttpRequest().Post(service_.BaseUrl() + "/poststudylog/", "body " + std::to_string(i), reply));
    }
    // Each Post is a probe GET and the POST: the three newest requests.
    const auto requests = service_.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests.back().body, "body 4");
    EXPECT_EQ(service_.Uploads().Bodies("/poststudylog/"), (std::vector<std::string>{"body 2", "body 3", "body 4"}));

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(CHttpRequest().Post(service_.BaseUrl() + "/poststudylog/", std::string(1000, 'a' + i), reply));
    }
    const auto large = service_.Uploads().Bodies("/poststudylog/");
    ASSERT_EQ(large.size(), 2u);  // 3000 bytes would pass the 2500
    EXPECT_EQ(large.back(), std::string(1000, 'c'));
}

// The issue this guards against: headers were kept without being counted,
// so a few requests of a million header lines each filled the memory.
TEST(RequestLog, CountsWhatItsEntriesHoldAgainstItsBytes) {
    service::RequestLog log;
    log.SetLimits({100, 2500});
    for (char c = 'a'; c < 'f'; ++c) {
        service::ServiceRequest request;
        request.path = "/login/";
        request.headers.assign(10, {"X-Header", std::string(90, c)});  // about a thousand bytes
        log.Add(request);
    }
    const auto kept = log.All();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.front().headers.front().second.front(), 'd');
    EXPECT_EQ(kept.back().headers.front().second.front(), 'e');
}

// ---- Outside bytes in the service's XML ----

TEST_F(ServiceLimitsTest, OutsideBytesInARefusalAreMadeValidUtf8) {
    Start();
    service_.Route("/throws/", [](const service::ServiceRequest&) -> service::ServiceReply {
        throw std::runtime_error("bad <value> \xFF\x01");
    });
    const std::string refusal = [&] {
        RawClient client(service_.Port());
        client.Send(
            "GET /getbook/?userid=1001&bookcode=pep3a&has_code=1&reset_type=%E8%FF%01%3C HTTP/1.1\r\n"
            "Host: 127.0.0.1\r\nConnection: close\r\n\r\n");
        return client.ReadUntilClosed(5s);
    }();
    const std::string thrown = [&] {
        RawClient client(service_.Port());
        client.Send("GET /throws/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        return client.ReadUntilClosed(5s);
    }();
    for (const std::string* reply : {&refusal, &thrown}) {
        const std::string body = reply->substr(reply->find("\r\n\r\n") + 4);
        EXPECT_EQ(FirstNonUtf8Byte(body), std::string::npos) << body;
        EXPECT_EQ(body.find('\x01'), std::string::npos) << body;
        EXPECT_FALSE(CheckXmlShape(body, {})) << body;
    }
    EXPECT_NE(refusal.find("Unknown reset type \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD&lt;"), std::string::npos)
        << refusal;
    EXPECT_NE(thrown.find("HTTP/1.1 500"), std::string::npos);
    EXPECT_NE(thrown.find("bad &lt;value&gt; \xEF\xBF\xBD\xEF\xBF\xBD"), std::string::npos) << thrown;
}

TEST(XmlSafeText, ReplacesWhatXmlCannotCarry) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain <b> & text", "plain <b> & text"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {"a\x01"
         "b\x1F",
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD"},
        {"cut \xE8", "cut \xEF\xBF\xBD"},
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},
        {std::string("nul\0", 4), "nul\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) EXPECT_EQ(service::XmlSafeText(c.in), c.out) << c.in;
    EXPECT_EQ(service::XmlEscapedText("<a href=\"x\">&'\xFF"), "&lt;a href=&quot;x&quot;&gt;&amp;&apos;\xEF\xBF\xBD");
}

}  // namespace
