/*
 * Checks the HTTP client calls (Get, Post, HttpGet, downloads to memory and to a file) against a
 * local service driven over real loopback sockets, together with the settings and URL helpers they
 * rest on. Tests place a file, a route or a fault on the fixture's service_, run the client
 * against its address, then compare both the result and the requests the service recorded. Two
 * hand-made peers stand in where that service does not fit: one that does not answer and one that
 * sends without stating a length. Time bounds are kept wide, so that they separate behaviours
 * rather than measure speed.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "data/common/Settings.h"
#include "data/net/HttpConnections.h"
#include "data/net/HttpRequest.h"
#include "tests/common/Files.h"
#include "tests/common/MuteServer.h"
#include "tests/data/service_fixture.h"

namespace {

using testsupport::ReadFile;
using testsupport::WriteFile;

using namespace std::chrono_literals;
using lexmora_test::ServiceTest;
using lexmora_test::TestService;
using service::Fault;

// The bytes a download gave, or -1 for its failure.
int CountOf(const HttpResult<std::size_t>& result) {
    // An empty body gives 0 and a failure gives -1, so the two stay apart in one int that a case
    // table can hold.
    return result ? static_cast<int>(result.value) : -1;
}

// Runs the call once and returns its wall time on the steady clock, which a change of the system
// time does not move. The cast cuts off fractions: 399.9 ms is reported as 399 ms.
template <class Call>
std::chrono::milliseconds TimeOf(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// ---- replies by status ----------------------------------------------------

struct ReplyCase {
    const char* name;
    int status;
    std::string body;
    // Empty both for an empty body and for a failure, since only the value is compared, not the
    // failure.
    std::string expectedText;  // from CHttpRequest::Get
    // -1 stands for a failed download, and the buffer must then be empty.
    int expectedCount;         // from HttpGetToMemory
};

class ReplyByStatus : public ServiceTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ReplyByStatus, TextAndBytes) {
    const ReplyCase& c = GetParam();
    // The fault stays in force for both fetches below, so one case shows how the two calls treat
    // the same reply.
    service_->SetFault("/reply", Fault::Answer(c.status, c.body));
    const std::string url = service_->BaseUrl() + "/reply";

    EXPECT_EQ(CHttpRequest().Get(url).value, c.expectedText);

    std::vector<std::uint8_t> buffer;
    ASSERT_EQ(CountOf(HttpGetToMemory(url, buffer)), c.expectedCount);
    if (c.expectedCount >= 0) {
        // The buffer may be longer than the body, and only its first expectedCount bytes are
        // content. This has to be an ASSERT: with a shorter buffer the range in the next line
        // would run past its end.
        ASSERT_GE(buffer.size(), c.body.size());
        EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + c.expectedCount), c.body);
    } else {
        EXPECT_TRUE(buffer.empty());
    }
}

// The rows show where the two calls differ. "a\r\nb\n" is 5 bytes: Get drops both line feeds and
// gives "a\rb", while the download keeps all 5. Status 500 is empty text for Get but 4 bytes for
// the download; 404 fails for both. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Statuses, ReplyByStatus,
                         ::testing::Values(ReplyCase{"LineFeedsRemovedCarriageReturnsKept", 200, "a\r\nb\n", "a\rb", 5},
                                           ReplyCase{"AnyTwoHundredCounts", 201, "made\n", "made", 5},
                                           ReplyCase{"EmptyBody", 200, "", "", 0},
                                           ReplyCase{"NotFoundIsAFailureForBoth", 404, "missing", "", -1},
                                           ReplyCase{"ServerErrorPageStillDownloads", 500, "oops", "", 4},
                                           ReplyCase{"RedirectStatusWithoutTarget", 302, "moved", "", 5}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- download buffer --------------------------------------------------------

struct BufferCase {
    std::size_t bodySize;
    // The whole buffer, not the bytes in use: (bodySize / 5096 + 1) * 5096 with whole-number
    // division. A body of 5095 fits one step, but 5096 fills it exactly and already takes a
    // second, 10192. For 100000 the division gives 19, so 20 steps make 101920.
    std::size_t bufferSize;
};

class DownloadBuffer : public ServiceTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(DownloadBuffer, GrowsInWholeSteps) {
    std::string body(GetParam().bodySize, '\0');
    // The byte values repeat only after 256 places, and a step of 5096 is no multiple of 256. A
    // block written one step too early or too late therefore changes the content and fails the
    // comparison.
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7);
    service_.PutFile("sound.mp3", body);

    std::vector<std::uint8_t> buffer;
    ASSERT_EQ(CountOf(HttpGetToMemory(service_->FileUrl() + "/sound.mp3", buffer)), static_cast<int>(body.size()));
    EXPECT_EQ(buffer.size(), GetParam().bufferSize);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + body.size()), body);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DownloadBuffer,
                         ::testing::Values(BufferCase{1, 5096}, BufferCase{5095, 5096}, BufferCase{5096, 10192},
                                           BufferCase{5097, 10192}, BufferCase{20480, 25480},
                                           BufferCase{100000, 101920}));

// ---- connections kept by a run ---------------------------------------------

std::set<int> PortsOf(const std::vector<service::ServiceRequest>& requests) {
    // A TCP connection keeps its client port for as long as it lives, so requests that share a
    // port came over the same connection, and the size of the set stands for the number of
    // connections.
    std::set<int> ports;
    for (const auto& request : requests) ports.insert(request.remotePort);
    return ports;
}

TEST_F(ServiceTest, ARunsRequestsShareItsConnectionsOthersOpenTheirOwn) {
    service_.PutFile("a.mp3", "sound");
    const std::string file = service_->FileUrl() + "/a.mp3";
    const std::string page = service_->BaseUrl() + "/page";
    std::vector<std::uint8_t> buffer;

    for (int i = 0; i < 3; ++i) ASSERT_EQ(CountOf(HttpGetToMemory(file, buffer)), 5);
    EXPECT_EQ(PortsOf(service_->Requests()).size(), 3u) << "without a run, a connection per request";

    // The three requests above would otherwise count in the totals checked after the block.
    service_->ClearRequests();
    {
        HttpConnections connections;
        // While this object lives, requests on this thread go through the connections given to it.
        // It is declared after them and so is destroyed before them.
        HttpConnections::Use use(connections);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(CountOf(HttpGetToMemory(file, buffer)), 5);
        (void)CHttpRequest().Get(page);
        std::string reply;
        (void)CHttpRequest().Post(page, "body", reply);
        HttpConnections inner;  // a helper's own run on the same thread
        // The outer run stays in charge. Were this request sent over inner's own connection, a
        // third port would show up in the count below.
        HttpConnections::Use nested(inner);
        ASSERT_EQ(CountOf(HttpGetToMemory(file, buffer)), 5);
    }
    // Three downloads, one Get, two requests for the Post (its probe and the POST itself) and one
    // download in the nested run make 7. Five go over the first connection and two over the
    // second.
    EXPECT_EQ(service_->Requests().size(), 7u);
    // The local service ends a connection after five requests.
    EXPECT_EQ(PortsOf(service_->Requests()).size(), 2u) << "the run's connections are used again";

    // The block has ended and with it the run, so each of the next two requests must open its own
    // connection again.
    service_->ClearRequests();
    ASSERT_EQ(CountOf(HttpGetToMemory(file, buffer)), 5);
    ASSERT_EQ(CountOf(HttpGetToMemory(file, buffer)), 5);
    EXPECT_EQ(PortsOf(service_->Requests()).size(), 2u) << "the run's connections went with it";
}

// ---- several downloads at once ------------------------------------------------

class DownloadAll : public ServiceTest {
protected:
    // One callback of HttpGetAllToMemory, kept for later comparison. A size of -1 is a failure and
    // leaves bytes empty.
    struct Heard {
        std::size_t index;
        int size;
        std::string bytes;
    };

    // Collects the results in the order the callback hears them. The default stopAfter is never
    // reached by these short lists, so it means no early stop.
    std::vector<Heard> FetchAll(const std::vector<std::string>& urls, std::size_t inFlight,
                                std::size_t stopAfter = SIZE_MAX) {
        std::vector<Heard> heard;
        HttpGetAllToMemory(urls, inFlight, [&](std::size_t index, int size, std::vector<std::uint8_t>& bytes) {
            // Only the first size bytes are taken, because a download buffer can be longer than
            // its content. They are copied, as the callback has the buffer only by reference.
            heard.push_back({index, size, size > 0 ? std::string(bytes.begin(), bytes.begin() + size) : ""});
            // The result just heard is already counted: with stopAfter 2 the first call returns
            // true and the second false, which ends the fetching.
            return heard.size() < stopAfter;
        });
        return heard;
    }
    std::string File(const std::string& name) const { return service_->FileUrl() + "/" + name; }
};

// The first answer is the slowest, yet every result is heard in the order
// of the addresses, each as HttpGetToMemory would give it.
TEST_F(DownloadAll, HearsEveryResultInTheOrderOfTheAddresses) {
    for (const char* name : {"a", "b", "c", "d", "e"})
        service_.PutFile(std::string(name) + ".mp3", name + std::string(3, '!'));
    // With four under way, the later answers are ready long before this one. Results passed on as
    // they finish would start with b, not a.
    service_->SetFault("/files/a.mp3", Fault::Delay(200ms));
    service_->SetFault("/files/err.mp3", Fault::Answer(500, "oops"));
    // The empty address and the missing page sit in the middle on purpose: a failure has to keep
    // its place and its index, or all later results would shift.
    const std::vector<std::string> urls = {File("a.mp3"),   File("b.mp3"), File("missing.mp3"), "",
                                           File("err.mp3"), File("c.mp3"), File("d.mp3"),       File("e.mp3")};
    std::vector<Heard> heard;
    const auto took = TimeOf([&] { heard = FetchAll(urls, 4); });

    // The loop indexes expected by the same i, so the count must be right before it runs.
    ASSERT_EQ(heard.size(), urls.size());
    const std::vector<std::pair<int, std::string>> expected = {{4, "a!!!"}, {4, "b!!!"}, {-1, ""},    {-1, ""},
                                                               {4, "oops"}, {4, "c!!!"}, {4, "d!!!"}, {4, "e!!!"}};
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].index, i);
        EXPECT_EQ(std::make_pair(heard[i].size, heard[i].bytes), expected[i]) << i;
    }
    // A result that waits for the slower first one is held, not fetched a second time.
    EXPECT_EQ(service_->RequestsTo("/files/b.mp3").size(), 1u);
    EXPECT_LT(took, 2s);
}

TEST_F(DownloadAll, NoMoreThanTheGivenNumberAreUnderWayAtOnce) {
    std::vector<std::string> urls;
    for (int i = 0; i < 6; ++i) {
        const std::string name = "s" + std::to_string(i) + ".mp3";
        service_.PutFile(name, "x");
        service_->SetFault("/files/" + name, Fault::Delay(150ms));
        urls.push_back(File(name));
    }
    // Six answers of 150 ms, two at a time: three rounds.
    const auto took = TimeOf([&] { EXPECT_EQ(FetchAll(urls, 2).size(), 6u); });
    // Three rounds take about 450 ms. Three at a time would need only two rounds, about 300 ms,
    // and fall below this bound.
    EXPECT_GE(took, 400ms);
}

TEST_F(DownloadAll, AnAnswerOfFalseEndsTheFetching) {
    std::vector<std::string> urls;
    for (int i = 0; i < 10; ++i) {
        const std::string name = "w" + std::to_string(i) + ".mp3";
        service_.PutFile(name, "x");
        urls.push_back(File(name));
    }
    const std::vector<Heard> heard = FetchAll(urls, 3, 2);
    EXPECT_EQ(heard.size(), 2u);
    // Room for the three first under way and for two more that took the places of finished ones.
    // All ten addresses would be requested if the false were ignored.
    EXPECT_LE(service_->Requests().size(), 5u) << "nothing is started after the stop";
}

TEST_F(DownloadAll, ADeadServerGivesMinusOneForEach) {
    const std::string dead = "http://127.0.0.1:" + std::to_string(TestService::UnusedPort()) + "/x.mp3";
    // The same address three times: equal addresses are not merged, and each entry gets a result
    // of its own.
    const std::vector<Heard> heard = FetchAll({dead, dead, dead}, 2);
    ASSERT_EQ(heard.size(), 3u);
    for (const Heard& h : heard) EXPECT_EQ(h.size, -1);
}

// ---- download to a file -----------------------------------------------------

class DownloadToFileTest : public ServiceTest {
protected:
    // Must stay above target_, whose initializer uses it. GoogleTest builds a new fixture object
    // for each test, so no test sees the folder of another.
    std::filesystem::path folder_ = TestService::NewFolder();
    std::filesystem::path target_ = folder_ / "update.txt";

    // Nothing but the target may be left in the folder.
    std::vector<std::string> FolderNames() const {
        // The iterator's order is unspecified. The comparisons hold because they expect exactly
        // one name; a partial or temporary file left behind would add a second.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }
};

TEST_F(DownloadToFileTest, WritesTheBodyAndReturnsItsSize) {
    const std::string list = "a.txt|123\nb.txt|456\n";
    service_.PutFile("update/update.txt", list);
    // The old text has 33 bytes and the new list 20, so writing over it without shortening the
    // file would leave a visible tail.
    WriteFile(target_, "an older and longer list of files");

    EXPECT_EQ(CountOf(DownloadToFile(service_->FileUrl() + "/update/update.txt", target_.string())),
              static_cast<int>(list.size()));
    EXPECT_EQ(ReadFile(target_), list);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"update.txt"});
}

TEST_F(DownloadToFileTest, NotFoundLeavesTheFileAlone) {
    WriteFile(target_, "old");
    EXPECT_EQ(CountOf(DownloadToFile(service_->FileUrl() + "/missing.txt", target_.string())), -1);
    EXPECT_EQ(ReadFile(target_), "old");
}

// An error page of any status is no content: the good file stays.
TEST_F(DownloadToFileTest, AnErrorPageLeavesTheFileAlone) {
    // Unlike HttpGetToMemory, which takes a 500 page as content, DownloadToFile refuses each of
    // these statuses, a 301 without a target included.
    for (const int status : {500, 503, 403, 401, 410, 301}) {
        service_->SetFault("/timestamp", Fault::Answer(status, "<html><body>Internal error</body></html>"));
        // Written anew on each pass, so that damage done under one status cannot show up as a
        // failure of the next.
        WriteFile(target_, "1700000000\n");
        EXPECT_EQ(CountOf(DownloadToFile(service_->BaseUrl() + "/timestamp", target_.string())), -1) << status;
        EXPECT_EQ(ReadFile(target_), "1700000000\n") << status;
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"update.txt"}) << status;
    }
}

// The one failure here that does change the target: a 200 without a body returns -1, yet the old
// content is gone. A caller cannot take -1 to mean that the former file is still there.
TEST_F(DownloadToFileTest, EmptyReplyFailsAndLeavesAnEmptyFile) {
    service_->SetFault("/timestamp", Fault::Answer(200, ""));
    WriteFile(target_, "old");
    EXPECT_EQ(CountOf(DownloadToFile(service_->BaseUrl() + "/timestamp", target_.string())), -1);
    ASSERT_TRUE(std::filesystem::exists(target_));
    EXPECT_EQ(std::filesystem::file_size(target_), 0u);
}

// The old content must survive, and the part that did arrive must not stay behind in the folder
// under another name.
TEST_F(DownloadToFileTest, CutOffDownloadNeverReachesTheFile) {
    service_->SetFault("/update.txt", Fault::Truncate());
    WriteFile(target_, "old");
    EXPECT_EQ(CountOf(DownloadToFile(service_->BaseUrl() + "/update.txt", target_.string())), -1);
    EXPECT_EQ(ReadFile(target_), "old");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"update.txt"});
}

TEST_F(DownloadToFileTest, UncreatableFileFails) {
    service_.PutFile("a.txt", "data");
    // Neither "no" nor "such" exists, and the download does not create folders on the way to its
    // target.
    const std::string missingFolder = (folder_ / "no" / "such" / "a.txt").string();
    EXPECT_EQ(CountOf(DownloadToFile(service_->FileUrl() + "/a.txt", missingFolder)), -1);
    // Here the target is itself an existing folder. The call must fail and leave it a folder, not
    // put a file in its place.
    EXPECT_EQ(CountOf(DownloadToFile(service_->FileUrl() + "/a.txt", folder_.string())), -1);
    EXPECT_TRUE(std::filesystem::is_directory(folder_));
}

// ---- failure reasons ---------------------------------------------------------------

// Each way a request can fail comes back as its own reason, the same for a
// GET and for a POST (whose probe meets the same server), so that a caller
// and its report can tell a missing page from a dead or slow server.
struct ReasonCase {
    const char* name;
    Fault fault;          // at /reason
    // When true, the request goes to another port, so the fault set on the service plays no part.
    bool refused;         // nobody listens at the address
    const char* timeout;  // HttpTimeout, or null
    const char* cap;      // MaxReplyBytes, or null
    HttpFailure failure;
    // 0 when no status came back. A reply over the cap keeps its 200, since the status line
    // arrives before the body grows too long.
    long status;
    std::string reason;
};

// The size case is off by a single byte: a body of 5000 against a cap of 4999. In the time-out
// case the server waits 10 s against a limit of 0.4 s.
const ReasonCase kReasons[] = {
    {"NotFound", Fault::Answer(404, "missing"), false, nullptr, nullptr, HttpFailure::Status, 404, "HTTP 404"},
    {"ServerError", Fault::Answer(500, "oops"), false, nullptr, nullptr, HttpFailure::Status, 500, "HTTP 500"},
    {"ConnectionRefused", Fault::Answer(200, ""), true, nullptr, nullptr, HttpFailure::Transport, 0,
     "transport error 7: Couldn't connect to server"},
    {"TimeOut", Fault::Delay(10s), false, "0.4", nullptr, HttpFailure::TimedOut, 0, "timed out"},
    {"OverTheCap", Fault::Answer(200, std::string(5000, 'b')), false, nullptr, "4999", HttpFailure::TooLarge, 200,
     "reply over the size cap"},
};

TEST_F(ServiceTest, EveryFailureOfARequestGivesItsReason) {
    for (const ReasonCase& c : kReasons) {
        service_->SetFault("/reason", c.fault);
        // Optional, so that a setting is overridden only in the cases that name it. Both are
        // destroyed at the end of the pass, which brings the former values back before the next
        // case.
        std::optional<ScopedSetting> timeout, cap;
        if (c.timeout) timeout.emplace(Setting::HttpTimeout, c.timeout);
        if (c.cap) cap.emplace(Setting::MaxReplyBytes, c.cap);
        const std::string url = c.refused ? "http://127.0.0.1:" + std::to_string(TestService::UnusedPort()) + "/reason"
                                          : service_->BaseUrl() + "/reason";

        const HttpResult<std::string> got = CHttpRequest().Get(url);
        EXPECT_EQ(got.failure, c.failure) << c.name;
        EXPECT_EQ(got.status, c.status) << c.name;
        EXPECT_EQ(got.Reason(), c.reason) << c.name;
        // Get gives no text on a failure, even where the server sent a page, as with the 404 and
        // the 500.
        EXPECT_EQ(got.value, "") << c.name;

        // The answer as it came keeps the body of an error page.
        const HttpReply asItCame = HttpGet(url);
        EXPECT_EQ(asItCame.failure, c.failure) << c.name;
        EXPECT_EQ(asItCame.Reason(), c.reason) << c.name;
        // Answered is true for the two status failures only. The reply over the cap does not count
        // as answered, although its status is 200.
        EXPECT_EQ(asItCame.Answered(), c.failure == HttpFailure::Status) << c.name;

        // A known text rather than an empty string, so that a Post which cleared or filled the
        // reply on failure would be noticed.
        std::string reply = "before";
        const HttpOutcome posted = CHttpRequest().Post(url, "x", reply);
        EXPECT_EQ(posted.failure, c.failure) << c.name;
        EXPECT_EQ(posted.Reason(), c.reason) << c.name;
        EXPECT_EQ(reply, "before") << c.name;
    }
}

// A download into a file fails for the page it got or for the file it could
// not write, and the two are told apart.
struct FileReasonCase {
    const char* name;
    const char* served;  // the path under the file server, or null for a page of status 404
    bool refused;
    std::string target;  // under the test's folder
    HttpFailure failure;
    long status;
    // Its meaning depends on the failure: the transport's error number for Transport, errno for
    // File, and 0 for a Status failure.
    int code;
    std::string reason;
};

TEST_F(DownloadToFileTest, EveryFailureGivesItsReason) {
    service_.PutFile("a.txt", "data");
    // A path that leads through this file gives ENOTDIR, whereas a folder that does not exist
    // gives ENOENT. The reason must keep the two apart.
    WriteFile(folder_ / "plain", "a file, not a folder");
    const FileReasonCase cases[] = {
        {"NotFound", nullptr, false, "update.txt", HttpFailure::Status, 404, 0, "HTTP 404"},
        {"ConnectionRefused", "a.txt", true, "update.txt", HttpFailure::Transport, 0, 7,
         "transport error 7: Couldn't connect to server"},
        {"NoSuchFolder", "a.txt", false, "no/such/a.txt", HttpFailure::File, 0, ENOENT,
         "cannot write the file: No such file or directory"},
        {"FolderIsAFile", "a.txt", false, "plain/a.txt", HttpFailure::File, 0, ENOTDIR,
         "cannot write the file: Not a directory"},
    };
    for (const FileReasonCase& c : cases) {
        const std::string refused = "http://127.0.0.1:" + std::to_string(TestService::UnusedPort()) + "/files";
        const std::string base = c.refused ? refused : service_->FileUrl();
        const HttpResult<std::size_t> got = DownloadToFile(base + "/" + (c.served ? c.served : "missing.txt"),
                                                           (folder_ / c.target).string());
        EXPECT_EQ(got.failure, c.failure) << c.name;
        // The File cases report 0 although a.txt is there to be served: a failure of the target
        // carries no HTTP status.
        EXPECT_EQ(got.status, c.status) << c.name;
        EXPECT_EQ(got.code, c.code) << c.name;
        EXPECT_EQ(got.Reason(), c.reason) << c.name;
    }
}

// A download into memory takes error pages but a 404, whose status it keeps.
TEST_F(ServiceTest, ADownloadKeepsTheStatusOfThePageItTook) {
    const struct {
        int status;
        HttpFailure failure;
    } cases[] = {{200, HttpFailure::None}, {500, HttpFailure::None}, {404, HttpFailure::Status}};
    for (const auto& c : cases) {
        service_->SetFault("/page", Fault::Answer(c.status, "page"));
        std::vector<std::uint8_t> buffer;
        const HttpResult<std::size_t> got = HttpGetToMemory(service_->BaseUrl() + "/page", buffer);
        EXPECT_EQ(got.failure, c.failure) << c.status;
        EXPECT_EQ(got.status, c.status) << c.status;
    }
}

// ---- POST ---------------------------------------------------------------------

using PostTest = ServiceTest;

TEST_F(PostTest, ProbesWithAGetThenPostsTheBodyVerbatim) {
    // Holds an entity, a plus sign, %20, bytes above 0x7f and a CRLF, each of which would change
    // if the body were form-encoded. It goes out as it is, despite the form content type checked
    // below.
    const std::string body = "<?xml version=\"1.0\"?><xml><user id=\"7\">a&amp;b +%20 \xe4\xb8\xad</user>\r\n</xml>";
    // Post appends to the string it is given. A caller that uses one string for several posts has
    // to clear it in between.
    std::string reply = "kept:";
    ASSERT_TRUE(CHttpRequest().Post(service_->BaseUrl() + "/update_userbook/", body, reply));
    EXPECT_EQ(reply, "kept:<result>ok</result>");

    const auto requests = service_->RequestsTo("/update_userbook/");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].body, body);
    EXPECT_EQ(requests[1].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].Header("Accept"), "*/*");
    EXPECT_EQ(service_->Uploads().Bodies("/update_userbook/"), std::vector<std::string>{body});
}

TEST_F(PostTest, LargeBodyArrivesWhole) {
    std::string body = "<xml>";
    while (body.size() < 100000) body += "<word code=\"w" + std::to_string(body.size()) + "\"></word>";
    // Each word above carries the length of the text before it as its code, so no two are alike
    // and a lost or repeated piece would change the body.
    body += "</xml>";
    std::string reply;
    ASSERT_TRUE(CHttpRequest().Post(service_->BaseUrl() + "/updateunfamiliarwords/", body, reply));
    EXPECT_EQ(service_->Uploads().Bodies("/updateunfamiliarwords/"), std::vector<std::string>{body});
}

TEST_F(PostTest, ProbeStatusDoesNotMatterOnlyItsAnswer) {
    // The probe gets a 404 and the POST a 200. Any HTTP answer to the probe shows that the server
    // is up, so the body is still sent.
    service_->Route("/get_only_fails", [](const service::ServiceRequest& request) {
        if (request.method == "GET") return service::ServiceReply{404, "no", "text/plain"};
        return service::ServiceReply{200, "<xml>posted</xml>", "text/xml"};
    });
    std::string reply;
    EXPECT_TRUE(CHttpRequest().Post(service_->BaseUrl() + "/get_only_fails", "x", reply));
    EXPECT_EQ(reply, "<xml>posted</xml>");
}

TEST_F(PostTest, ErrorStatusIsFalseAndLeavesTheReply) {
    // The reverse of the case above: the probe succeeds and the POST itself fails. The error page
    // must not end up in the caller's reply.
    service_->Route("/post_fails", [](const service::ServiceRequest& request) {
        if (request.method == "GET") return service::ServiceReply{200, "", "text/plain"};
        return service::ServiceReply{500, "<error>down</error>", "text/xml"};
    });
    std::string reply = "before";
    EXPECT_FALSE(CHttpRequest().Post(service_->BaseUrl() + "/post_fails", "x", reply));
    EXPECT_EQ(reply, "before");
}

TEST_F(PostTest, NoPostWhenTheProbeGetsNoAnswer) {
    service_->SetFault("/update_userbook/", Fault::Drop());
    std::string reply = "before";
    EXPECT_FALSE(CHttpRequest().Post(service_->BaseUrl() + "/update_userbook/", "x", reply));
    EXPECT_EQ(reply, "before");
    const auto requests = service_->RequestsTo("/update_userbook/");
    // The probe alone was sent. A dropped connection counts as no answer, so the body does not
    // leave the client.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
}

TEST(PostWithoutService, DownServerIsFalseAtOnce) {
    const std::string url = "http://127.0.0.1:" + std::to_string(TestService::UnusedPort()) + "/guest_test_log";
    std::string reply = "before";
    // Starts as true, so that the false checked below can only come from Post.
    bool result = true;
    const auto elapsed = TimeOf([&] { result = CHttpRequest().Post(url, "<xml></xml>", reply).Ok(); });
    EXPECT_FALSE(result);
    EXPECT_EQ(reply, "before");
    EXPECT_LT(elapsed, 2s);
}

TEST(PostWithoutService, UnusableAddressIsFalse) {
    std::string reply;
    // None of these can carry an HTTP request. The file address is well formed but of another
    // scheme, and must fail like the rest instead of being read from disk.
    for (const char* url : {"", "not an address", "file:///etc/hostname", "http://"}) {
        EXPECT_FALSE(CHttpRequest().Post(url, "x", reply)) << url;
    }
    EXPECT_EQ(reply, "");
}

// ---- slow and broken servers ----------------------------------------------------

class BrokenServer : public ServiceTest {
protected:
    std::string Url() const { return service_->BaseUrl() + "/broken"; }

    // Runs the three kinds of request against the fault set at /broken, which the test must have
    // put there first. On failure the text and the buffer are empty, even if part of a body had
    // arrived, and the reply of Post stays as it was.
    void ExpectEveryRequestFails() {
        EXPECT_EQ(CHttpRequest().Get(Url()).value, "");
        std::vector<std::uint8_t> buffer;
        EXPECT_EQ(CountOf(HttpGetToMemory(Url(), buffer)), -1);
        EXPECT_TRUE(buffer.empty());
        std::string reply = "before";
        EXPECT_FALSE(CHttpRequest().Post(Url(), "x", reply));
        EXPECT_EQ(reply, "before");
    }
};

TEST_F(BrokenServer, SilentServerFailsWithinTheTimeOut) {
    ScopedSetting timeout(Setting::HttpTimeout, "0.4");
    service_->SetFault("/broken", Fault::Delay(10s));
    // Three cuts at 0.4 s come to about 1.2 s, well within the bound; waiting for even one delayed
    // answer would take 10 s.
    const auto elapsed = TimeOf([&] { ExpectEveryRequestFails(); });
    // Three requests (the POST ends with its probe), each cut at 0.4 s.
    EXPECT_LT(elapsed, 4s);
}

TEST_F(BrokenServer, ExplicitTimeOutsOverrideTheSettings) {
    service_->SetFault("/broken", Fault::Delay(10s));
    // Both values given lie under the two-second bound, and no setting is changed here, so an
    // early end can only come from the constructor's argument.
    const auto elapsed = TimeOf([&] { EXPECT_EQ(CHttpRequest(HttpTimeouts{1s, 300ms}).Get(Url()).value, ""); });
    EXPECT_LT(elapsed, 2s);
}

TEST_F(BrokenServer, DroppedConnectionFails) {
    service_->SetFault("/broken", Fault::Drop());
    ExpectEveryRequestFails();
}

TEST_F(BrokenServer, ReplyCutOffMidBodyFails) {
    // A body that breaks off is a failure, not a shorter reply: none of the calls may hand over
    // the part that came.
    service_->SetFault("/broken", Fault::Truncate());
    ExpectEveryRequestFails();
}

TEST_F(BrokenServer, SlowButInTimeSucceeds) {
    // The delay and the route share a path and work together: the routed reply is sent, only 200
    // ms late.
    service_->SetFault("/reply", Fault::Delay(200ms));
    service_->Route("/reply", [](const service::ServiceRequest&) {
        return service::ServiceReply{200, "late", "text/plain"};
    });
    EXPECT_EQ(CHttpRequest().Get(service_->BaseUrl() + "/reply").value, "late");
}

// A worker told to stop must not wait out a time-out of a server that has
// hung: both GETs that take a cancel flag end soon after it turns.
TEST(CancelledGet, EndsSoonAfterItsFlagNotAtTheTimeOut) {
    struct Case {
        const char* name;
        std::function<bool(const std::string& url, const std::atomic<bool>* cancel)> get;  // true: answered
    } cases[] = {
        {"CHttpRequest::Get",
         [](const std::string& url, const std::atomic<bool>* cancel) {
             CHttpRequest http;
             http.SetCancelFlag(cancel);
             return !http.Get(url).value.empty();
         }},
        {"HttpGet",
         [](const std::string& url, const std::atomic<bool>* cancel) { return HttpGet(url, cancel).Answered(); }},
    };
    for (const Case& c : cases) {
        // A new server for each case, so that its count of connections starts at zero.
        testsupport::MuteServer hung;
        std::atomic<bool> cancel{false};
        // Declared after cancel, so it is destroyed first, and a jthread joins when destroyed. The
        // flag therefore outlives the thread that writes it.
        std::jthread stopper([&] {
            std::this_thread::sleep_for(200ms);
            cancel = true;
        });
        bool answered = true;
        const auto elapsed = TimeOf([&] { answered = c.get(hung.BaseUrl() + "/list", &cancel); });
        EXPECT_FALSE(answered) << c.name;
        // The flag is looked at about once a second; the time-out is 60 s.
        EXPECT_LT(elapsed, 5s) << c.name;
        // One connection shows that the request had reached the server and was waiting there when
        // the flag turned, not that it failed before it was sent.
        EXPECT_EQ(hung.Connections(), 1) << c.name;

        // A flag that is already set sends nothing.
        EXPECT_FALSE(c.get(hung.BaseUrl() + "/list", &cancel)) << c.name;
        EXPECT_EQ(hung.Connections(), 1) << c.name;
    }
}

// ---- the reply cap ---------------------------------------------------------------------

class ReplyCap : public ServiceTest {
protected:
    void SetUp() override {
        // The base part runs first, because the route below is put on the service_ that comes from
        // it.
        ServiceTest::SetUp();
        service_->Route("/big", [](const service::ServiceRequest&) {
            return service::ServiceReply{200, std::string(5000, 'b'), "text/plain"};
        });
    }
    std::string Url() const { return service_->BaseUrl() + "/big"; }
};

// The cap is inclusive: 5000 bytes pass a cap of 5000 and fail one of 4999. The inner block ends
// the first override before the second is set.
TEST_F(ReplyCap, AReplyUpToTheCapArrivesAndALongerOneIsAFailure) {
    {
        ScopedSetting cap(Setting::MaxReplyBytes, "5000");
        EXPECT_EQ(CHttpRequest().Get(Url()).value.size(), 5000u);
        std::string reply;
        EXPECT_TRUE(CHttpRequest().Post(Url(), "x", reply));
        EXPECT_EQ(reply.size(), 5000u);
    }
    ScopedSetting cap(Setting::MaxReplyBytes, "4999");
    EXPECT_EQ(CHttpRequest().Get(Url()).value, "");
    std::string reply = "before";
    EXPECT_FALSE(CHttpRequest().Post(Url(), "x", reply));
    EXPECT_EQ(reply, "before");
}

// A server that sends a reply without a length, as much as the client takes.
class EndlessServer {
public:
    // The port is left at 0, so the system picks a free one and getsockname reads it back.
    // Listening starts before the constructor returns, so a client can connect even if the thread
    // has not reached accept yet. The thread is started in the body, once every member is ready,
    // sent_ included, which is declared after it.
    EndlessServer() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~EndlessServer() {
        ::shutdown(listener_, SHUT_RDWR);
        // The shutdown wakes an accept still waiting for a client, which would otherwise block
        // this join for good. The descriptor is closed only after the join, so the thread does not
        // use a closed one.
        thread_.join();
        ::close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/endless"; }
    std::size_t Sent() const { return sent_; }

private:
    void Serve() {
        const int fd = ::accept(listener_, nullptr, nullptr);
        // The way out when the server is destroyed before any client has come.
        if (fd < 0) return;
        char request[4096];
        (void)::recv(fd, request, sizeof request, 0);
        // Without a Content-Length the body ends only when the connection closes, so the client
        // cannot refuse the reply by its headers and has to count the bytes as they come.
        const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string piece(4096, 'e');
        while (sent_ < kEnough) {
            // MSG_NOSIGNAL turns writing to a connection the client has closed into an error
            // result. Without it the SIGPIPE would end the whole test program.
            const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            // send may take less than a full piece, so the bytes it reports are added. They are
            // bytes handed to the system, not bytes the client has read.
            sent_ += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }

    // 256 MiB, four times the bound in the test. A client that ignored the cap would still come to
    // an end and fail the comparison instead of running on.
    static constexpr std::size_t kEnough = 256u << 20;
    int listener_;
    int port_ = 0;
    std::thread thread_;
    // Atomic because the test reads it while the server's thread may still be sending.
    std::atomic<std::size_t> sent_{0};
};

TEST(ReplyCapWithoutLength, TheTransferEndsSoonAfterTheCap) {
    // 1 MiB. The test allows 64 MiB to have been sent, which leaves ample room for what the socket
    // buffers take in.
    ScopedSetting cap(Setting::MaxReplyBytes, "1048576");
    EndlessServer server;
    EXPECT_EQ(CHttpRequest().Get(server.Url()).value, "");
    // What the sockets held in between is all that went beyond the cap.
    EXPECT_LT(server.Sent(), 64u << 20);
}

// Text that is not wholly a positive whole number falls back to 16 MiB, which is 16777216. "1e6"
// is rejected as a whole, not read as 1, which would make nearly every reply too large.
TEST(SettingsTest, TheReplyCapIsAlwaysAPositiveNumberOfBytes) {
    for (const auto& [text, expected] : std::vector<std::pair<const char*, std::size_t>>{{"1000", 1000},
                                                                                         {"0", 16u << 20},
                                                                                         {"-1", 16u << 20},
                                                                                         {"1e6", 16u << 20},
                                                                                         {"", 16u << 20},
                                                                                         {"x", 16u << 20}}) {
        ScopedSetting cap(Setting::MaxReplyBytes, text);
        EXPECT_EQ(Settings::MaxReplyBytes(), expected) << '"' << text << '"';
    }
}

// ---- query values ---------------------------------------------------------------------

using QueryTest = ServiceTest;

TEST_F(QueryTest, ValuesArriveIntact) {
    // The values hold the characters that separate or escape a query, so one left unencoded would
    // split a value or change it. The empty value must still arrive as a parameter, hence the
    // count of 3.
    const QueryParams query = {{"user", "a&b=c d"}, {"pwd", "\xe5\xaf\x86\xe7\xa0\x81 100%+?#"}, {"empty", ""}};
    service_->SetFault("/login/", Fault::Answer(200, "<xml></xml>"));
    EXPECT_EQ(CHttpRequest().Get(BuildUrl(service_->BaseUrl(), "/login/", query)).value, "<xml></xml>");

    const auto requests = service_->RequestsTo("/login/");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params.size(), 3u);
    for (const auto& [key, value] : query) EXPECT_EQ(requests[0].Param(key), value) << key;
}

TEST(UrlEncodeTest, EncodesAllButUnreservedBytes) {
    EXPECT_EQ(UrlEncode("AZaz09-._~"), "AZaz09-._~");
    // A space becomes %20 and a plus sign %2B. A bare plus would be read as a space by a server
    // that decodes queries as form data.
    EXPECT_EQ(UrlEncode("a b&c=d/e?f#g%h+i"), "a%20b%26c%3Dd%2Fe%3Ff%23g%25h%2Bi");
    EXPECT_EQ(UrlEncode("\xe4\xb8\xad"), "%E4%B8%AD");
    // The length is given because the string would otherwise end at the zero byte, and the encoder
    // would see only "a".
    EXPECT_EQ(UrlEncode(std::string("a\0b", 3)), "a%00b");
}

// The parts are joined as they stand, with no slash added. The question mark appears only when
// there are parameters, which keep the order in which they were given.
TEST(UrlEncodeTest, BuildUrlJoinsPartsInOrder) {
    EXPECT_EQ(BuildUrl("http://h", "/p/"), "http://h/p/");
    EXPECT_EQ(BuildUrl("http://h", "/p/", {{"id", "1 2"}, {"type", "1"}}), "http://h/p/?id=1%202&type=1");
}

// ---- settings ---------------------------------------------------------------------------

TEST(SettingsTest, OverridesNestAndRestore) {
    // The value in force at the start may come from the environment, so it is read here and not
    // assumed.
    const std::string before = Settings::ServiceUrl();
    {
        ScopedSetting outer(Setting::ServiceUrl, "http://127.0.0.1:1");
        {
            ScopedSetting inner(Setting::ServiceUrl, "http://127.0.0.1:2");
            EXPECT_EQ(Settings::ServiceUrl(), "http://127.0.0.1:2");
        }
        EXPECT_EQ(Settings::ServiceUrl(), "http://127.0.0.1:1");
    }
    EXPECT_EQ(Settings::ServiceUrl(), before);
}

// All slashes at the end go, not just one. Paths are appended with a slash of their own, as in
// "/sound.mp3", and one left here would be doubled.
TEST(SettingsTest, AddressesLoseTrailingSlashes) {
    ScopedSetting url(Setting::FileServerUrl, "http://127.0.0.1:9/files//");
    EXPECT_EQ(Settings::FileServerUrl(), "http://127.0.0.1:9/files");
}

// The text is in seconds and may have a fraction: "0.25" is 250 ms. Zero, negative or infinite
// values and text with anything after the number, such as "5s", give the default of 60 s, so a bad
// setting cannot make requests fail at once or wait forever.
TEST(SettingsTest, TimeOutsAreAlwaysPositive) {
    struct Case {
        const char* text;
        std::chrono::milliseconds expected;
    };
    for (const Case& c : {Case{"0.25", 250ms}, Case{"3", 3000ms}, Case{"0", 60000ms}, Case{"-5", 60000ms},
                          Case{"", 60000ms}, Case{"ten", 60000ms}, Case{"5s", 60000ms}, Case{"inf", 60000ms}}) {
        ScopedSetting timeout(Setting::HttpTimeout, c.text);
        EXPECT_EQ(Settings::HttpTimeout(), c.expected) << '"' << c.text << '"';
    }
}

TEST(SettingsTest, DefaultsPointAtTheLocalService) {
    // A value from the environment takes the place of the default, so there would be nothing to
    // check. The update server has a variable of its own and is therefore tested for separately
    // below.
    if (std::getenv(Settings::EnvironmentName(Setting::ServiceUrl))) GTEST_SKIP() << "set by the environment";
    EXPECT_EQ(Settings::ServiceUrl(), "http://127.0.0.1:" + std::to_string(Settings::kDefaultServicePort));
    if (!std::getenv(Settings::EnvironmentName(Setting::UpdateServerUrl))) {
        EXPECT_EQ(Settings::UpdateServerUrl(), "http://127.0.0.1:6395");
    }
}

}  // namespace
