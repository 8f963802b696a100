// The main program's update check: which answers offer an update, what
// becomes of update/update.txt, and the staged updater put in place.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "data/app/UpdateListSignature.h"
#include "data/app/Version.h"
#include "data/common/Base64.h"
#include "data/common/Ed25519.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/startup/UpdateCheck.h"
#include "tests/common/Files.h"
#include "tests/common/SyncRecorder.h"
#include "tests/common/TempDir.h"
#include "tests/data/service_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

constexpr const char* kListPath = "/upgrade/update.py";

class UpdateCheckTest : public lexmora_test::ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        previousReporter = SetErrorReporter([](const std::string&, const std::string&) {});
    }
    void TearDown() override { SetErrorReporter(previousReporter); }

    void ServeList(int status, std::string body) {
        service_->Route(kListPath, [status, body](const service::ServiceRequest&) {
            service::ServiceReply reply;
            reply.status = status;
            reply.body = body;
            reply.contentType = body.find("<html") != std::string::npos ? "text/html" : "text/plain";
            return reply;
        });
    }

    fs::path ListFile() const { return data.Path() / "update" / "update.txt"; }

    // A list of one file signed with the trusted key for a version newer than any.
    std::string SignedList(const std::string& version = "65535.0.0.0",
                           const std::string& product = std::string(kUpdateProduct)) const {
        return SignUpdateList("Lexmora|sha256=" + std::string(64, 'a') + " size=1\n", version, key, product);
    }

    testsupport::TempDir data;
    ErrorReporter previousReporter;
    Ed25519PrivateKey key = Ed25519PrivateKey::Generate();
    ScopedSetting trusted{Setting::UpdatePublicKey, EncodeBase64(key.PublicKey())};
};

TEST_F(UpdateCheckTest, OnlyASignedListOfANewerVersionOffersAnUpdate) {
    const std::string kept = "earlier list|kept\n";
    struct Case {
        const char* what;
        std::optional<int> status;  // none: nothing at the address
        std::string body;
        UpdateList expected;
        std::optional<std::string> file;  // none: the earlier file stays
    } cases[] = {
        {"no list on the server", std::nullopt, "", UpdateList::Refused, std::nullopt},
        {"an empty list", 200, "", UpdateList::Empty, ""},
        {"blank lines only", 200, "\r\n\r\n", UpdateList::Empty, "\r\n\r\n"},
        {"a signed list", 200, SignedList(), UpdateList::Offered, SignedList()},
        {"a signed list of no files", 200, SignUpdateList("", "65535.0.0.0", key), UpdateList::Empty,
         SignUpdateList("", "65535.0.0.0", key)},
        {"an unsigned list", 200, "Lexmora|sha256 size\r\nupdater|sha256 size\r\n", UpdateList::Untrusted,
         std::nullopt},
        {"a list for this very version, replayed", 200, SignedList(GetAppVersion()), UpdateList::Untrusted,
         std::nullopt},
        {"a list for another product", 200, SignedList("65535.0.0.0", "otherproduct"), UpdateList::Untrusted,
         std::nullopt},
        {"a list signed with another key", 200,
         SignUpdateList("Lexmora|x\n", "65535.0.0.0", Ed25519PrivateKey::Generate()), UpdateList::Untrusted,
         std::nullopt},
        {"an error status with a page", 500, "<html><body>Internal error</body></html>", UpdateList::Refused,
         std::nullopt},
        {"an error page answered with 200", 200, "\n<!DOCTYPE html><html><body>Login to the network</body></html>",
         UpdateList::ErrorPage, std::nullopt},
    };
    for (const Case& c : cases) {
        WriteFile(ListFile(), kept);
        if (c.status) {
            ServeList(*c.status, c.body);
        } else {
            service_->Route(kListPath, [](const service::ServiceRequest&) {
                return service::ServiceReply{404, "not found", "text/plain"};
            });
        }
        EXPECT_EQ(CheckForUpdate(data.Path().string()), c.expected) << c.what;
        EXPECT_EQ(ReadFile(ListFile()), c.file.value_or(kept)) << c.what;
    }
}

TEST_F(UpdateCheckTest, AskForThisProductAndVersion) {
    ServeList(200, "");
    CheckForUpdate(data.Path().string());
    const auto requests = service_->RequestsTo(kListPath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Param("product"), "kestrana");
    EXPECT_EQ(requests[0].Param("ver"), GetAppVersion());
}

TEST_F(UpdateCheckTest, AnUpdateServerThatIsDownOffersNothing) {
    ScopedSetting dead(Setting::UpdateServerUrl,
                       "http://127.0.0.1:" + std::to_string(lexmora_test::TestService::UnusedPort()));
    EXPECT_EQ(CheckForUpdate(data.Path().string()), UpdateList::Unreachable);
    EXPECT_FALSE(fs::exists(ListFile()));
}

TEST_F(UpdateCheckTest, TheListIsOnTheDiskBeforeItTakesThePlaceOfTheOlderOne) {
    const std::string list = SignedList();
    WriteFile(ListFile(), "earlier list|kept\n");
    ServeList(200, list);
    testsupport::SyncRecorder syncs([&] { return ReadFile(ListFile()); });
    EXPECT_EQ(CheckForUpdate(data.Path().string()), UpdateList::Offered);
    EXPECT_EQ(ReadFile(ListFile()), list);
    const auto listSyncs = syncs.SyncsOf(list);
    ASSERT_EQ(listSyncs.size(), 1u);
    EXPECT_EQ(listSyncs[0].seen, "earlier list|kept\n");
}

class StagedUpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousReporter = SetErrorReporter([](const std::string&, const std::string&) {});
    }
    void TearDown() override { SetErrorReporter(previousReporter); }

    testsupport::TempDir dir;
    fs::path staged = dir.Path() / "data" / "update" / "updater";
    fs::path target = dir.Path() / "program" / "updater";
    ErrorReporter previousReporter;
};

TEST_F(StagedUpdaterTest, TheNewUpdaterIsRenamedIntoPlaceAndCanRun) {
    WriteFile(target, "old updater");
    WriteFile(staged, "new updater");
    ::chmod(staged.c_str(), 0644);
    // A running updater keeps reading its own file: it must never be written into.
    const int running = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(running, 0);

    EXPECT_TRUE(InstallStagedUpdater(staged.string(), target.string()));
    EXPECT_EQ(ReadFile(target), "new updater");
    EXPECT_FALSE(fs::exists(staged));
    EXPECT_EQ(::access(target.c_str(), X_OK), 0);
    char old[16] = {};
    EXPECT_EQ(::pread(running, old, sizeof old, 0), 11);
    EXPECT_EQ(std::string(old), "old updater");
    ::close(running);
}

TEST_F(StagedUpdaterTest, TheNewUpdaterIsOnTheDiskBeforeItTakesTheOldOnesPlace) {
    WriteFile(target, "old updater");
    WriteFile(staged, "new updater");
    testsupport::SyncRecorder syncs([&] { return ReadFile(target); });
    ASSERT_TRUE(InstallStagedUpdater(staged.string(), target.string()));
    const auto updaterSyncs = syncs.SyncsOf("new updater");
    ASSERT_FALSE(updaterSyncs.empty());
    for (const auto& sync : updaterSyncs) EXPECT_EQ(sync.seen, "old updater");
}

TEST_F(StagedUpdaterTest, NothingStagedLeavesTheUpdaterAlone) {
    WriteFile(target, "old updater");
    EXPECT_TRUE(InstallStagedUpdater(staged.string(), target.string()));
    EXPECT_EQ(ReadFile(target), "old updater");
}

TEST_F(StagedUpdaterTest, AFailedMoveKeepsTheStagedFile) {
    WriteFile(staged, "new updater");
    const fs::path nowhere = dir.Path() / "missing" / "updater";
    EXPECT_FALSE(InstallStagedUpdater(staged.string(), nowhere.string()));
    EXPECT_EQ(ReadFile(staged), "new updater");
}

}  // namespace
