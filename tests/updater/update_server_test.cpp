// The update server of the local service, asked as a plain HTTP client would.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "service/UpdateServer.h"
#include "tests/common/Files.h"
#include "tests/common/RawClient.h"
#include "tests/common/TempDir.h"

namespace {

// Starts the update server inside the test process and reads its replies over loopback. A test
// writes its files below folder_ first, then calls Start, which asks for port 0 and builds the
// client from the port the server reports. The list comes from update.txt in that folder, and
// files come from its kestrana subfolder under the same URL prefix. Members are destroyed in
// reverse order, so the client and the server end before the temporary folder does.
class UpdateServerTest : public ::testing::Test {
protected:
    void Start(const std::filesystem::path& folder) {
        ASSERT_TRUE(server_.Start({0, folder}));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.Port());
    }

    httplib::Result Get(const std::string& path) { return client_->Get(path); }

    testsupport::TempDir folder_{"lexmora-update-server"};
    service::UpdateServer server_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(UpdateServerTest, WithoutAFolderTheListIsEmptyAndThereAreNoFiles) {
    Start({});
    const auto list = Get("/upgrade/update.py?product=kestrana&ver=1.0.0.0");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(list->body, "");
    EXPECT_EQ(Get("/kestrana/a.dll")->status, 404);
    EXPECT_EQ(server_.RequestsTo("/upgrade/update.py").at(0).Param("ver"), "1.0.0.0");
}

TEST_F(UpdateServerTest, ServesTheListWithoutLengthAndFilesWithIt) {
    testsupport::WriteFile(folder_.Path() / "update.txt", "a.dll|x\n#ed25519:sig\n");
    testsupport::WriteFile(folder_.Path() / "kestrana/lib/a.dll", std::string(50000, 'a'));
    Start(folder_.Path());
    const auto list = Get("/upgrade/update.py?product=kestrana&ver=1.0.0.0");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->body, "a.dll|x\n#ed25519:sig\n");
    EXPECT_FALSE(list->has_header("Content-Length"));
    const auto file = Get("/kestrana/lib/a.dll");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Length"), "50000");
    EXPECT_EQ(file->body, std::string(50000, 'a'));
}

// The issue this guards against: twenty clients that each sent a header
// byte a second held every thread of the update server.
TEST_F(UpdateServerTest, TheListIsServedWithinASecondWhileThreeHundredClientsTrickleTheirHeaders) {
    using namespace std::chrono_literals;
    testsupport::WriteFile(folder_.Path() / "update.txt", "a.dll|x\n");
    Start(folder_.Path());
    lexmora_test::SlowClients slow(server_.Port(), 300);
    ASSERT_EQ(slow.Connected(), 300u);
    while (slow.Rounds() < 2) std::this_thread::sleep_for(10ms);  // every one of them under way

    const auto start = std::chrono::steady_clock::now();
    const auto list = Get("/upgrade/update.py?product=kestrana&ver=1.0.0.0");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(list);
    EXPECT_EQ(list->body, "a.dll|x\n");
    EXPECT_LT(took, 1000ms);
    RecordProperty("listMilliseconds",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

TEST_F(UpdateServerTest, NothingOutsideTheFilesFolderIsServed) {
    testsupport::WriteFile(folder_.Path() / "update.txt", "list");
    testsupport::WriteFile(folder_.Path() / "secret", "secret");
    std::filesystem::create_directories(folder_.Path() / "kestrana");
    // The link lies inside the served folder while its target lies outside, so looking at the URL
    // text alone would not be enough to refuse it.
    std::filesystem::create_symlink(folder_.Path() / "secret", folder_.Path() / "kestrana/link");
    Start(folder_.Path());
    for (const char* path : {"/kestrana/../secret", "/kestrana/%2e%2e/secret", "/kestrana/link", "/kestrana/",
                             "/kestrana/../update.txt", "/secret"}) {
        const auto reply = Get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 404) << path;
        // Three of these paths contain the word as well, so a 404 body that repeats the requested
        // path would also fail here.
        EXPECT_EQ(reply->body.find("secret"), std::string::npos) << path;
    }
}

TEST_F(UpdateServerTest, RedirectsAndHoldsWhereATestSaysSo) {
    testsupport::WriteFile(folder_.Path() / "kestrana/a.dll", "abcdef");
    Start(folder_.Path());
    server_.SetRedirect("/kestrana/a.dll", 302, "/kestrana/b.dll");
    // A client that followed the redirect would ask for b.dll, which was never written, and hide
    // the 302.
    client_->set_follow_location(false);
    const auto moved = Get("/kestrana/a.dll");
    EXPECT_EQ(moved->status, 302);
    EXPECT_EQ(moved->get_header_value("Location"), "/kestrana/b.dll");
    server_.ClearFaults();

    server_.HoldAfter("/kestrana/a.dll", 3);
    std::string received;
    std::atomic<std::size_t> count{0};
    // Get blocks this thread until the reply is complete, so another thread has to release it.
    // With the hold at 3, "abc" raises count to 3, the release follows, and "def" completes the
    // body.
    std::thread release([&] {
        while (count < 3) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server_.Release("/kestrana/a.dll");
    });
    const auto held = client_->Get("/kestrana/a.dll", [&](const char* data, size_t length) {
        received.append(data, length);
        count += length;
        return true;
    });
    release.join();
    ASSERT_TRUE(held);
    EXPECT_EQ(received, "abcdef");
}

TEST_F(UpdateServerTest, StopEndsAHeldReply) {
    testsupport::WriteFile(folder_.Path() / "kestrana/a.dll", "abcdef");
    Start(folder_.Path());
    server_.HoldAfter("/kestrana/a.dll", 0);
    std::thread client([&] { client_->Get("/kestrana/a.dll"); });
    while (server_.RequestsTo("/kestrana/a.dll").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The loop above waits until the request is recorded; otherwise Stop could come before the
    // client connected. Nothing calls Release, so the join depends on Stop ending the reply.
    server_.Stop();
    client.join();
    EXPECT_EQ(server_.Port(), 0);
}

}  // namespace
