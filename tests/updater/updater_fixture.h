#pragma once
// An updater with its three folders under a temporary folder, a main
// program file beside it, and an update server of its own on a free port
// with a signing key that the updater trusts. Tests publish files and a
// signed list on the server, start the dialog on a headless UI loop and
// read what its view showed.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/common/Base64.h"
#include "data/common/Ed25519.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "service/UpdateServer.h"
#include "tests/common/Files.h"
#include "tests/common/TempDir.h"
#include "tests/common/UnusedPort.h"
#include "tests/common/Watchdog.h"
#include "updater/FileDigest.h"
#include "updater/RecordingUpdaterView.h"
#include "updater/UpdateList.h"
#include "updater/UpdaterDlg.h"

namespace updater_test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

inline constexpr const char* kVersion = "1.2.0.0";
// The version the published lists update to.
inline constexpr const char* kNewVersion = "1.3.0.0";

inline int UnusedPort() {
    return lexmora_test::UnusedLoopbackPort();
}

inline unsigned ModeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// A file that carries the main program's version marker.
inline std::string MainProgramBytes(const std::string& version, const std::string& padding = "ELF...") {
    return padding + std::string("LEXMORA_VERSION=") + version + std::string(1, '\0') + "...end";
}

class UpdaterTest : public ::testing::Test {
protected:
    UpdaterTest() {
        folders_.program = temp_.Path() / "program";
        folders_.staging = temp_.Path() / "data" / "update";
        folders_.download = temp_.Path() / "appdata" / "update";
        fs::create_directories(folders_.program);
        fs::create_directories(serverFolder_);
        fs::create_directories(processFolder_);
    }

    ~UpdaterTest() override {
        dialog_.reset();
        server_.Stop();
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
    }

    void SetUp() override {
        ASSERT_TRUE(server_.Start({0, serverFolder_}));
        testsupport::WriteFile(folders_.program / "Lexmora", MainProgramBytes(kVersion));
    }

    updater::UpdaterConfig Config() const {
        updater::UpdaterConfig config;
        config.folders = folders_;
        config.updateServerUrl = serverUrl_.empty() ? server_.BaseUrl() : serverUrl_;
        config.publicKey = EncodeBase64(key_.PublicKey());
        config.processFolder = processFolder_;
        config.beforeListRead = beforeListRead_;
        return config;
    }

    // A file that the server offers under the relative path.
    void Publish(const std::string& relative, const std::string& bytes) {
        testsupport::WriteFile(serverFolder_ / "kestrana" / relative, bytes);
    }

    // The list body for these paths, with each published file's digest.
    std::string ListBody(const std::vector<std::string>& paths) const {
        std::string body;
        for (const auto& path : paths) {
            const auto digest = updater::DigestOfFile(serverFolder_ / "kestrana" / path);
            body += path + "|" + (digest ? updater::FormatFileCheck(*digest) : std::string("sha256=none")) + "\n";
        }
        return body;
    }

    void PutListBytes(const std::string& bytes) { testsupport::WriteFile(serverFolder_ / "update.txt", bytes); }

    std::string Signed(const std::string& body, const std::string& version = kNewVersion) const {
        return SignUpdateList(body, version, key_);
    }

    // Publishes the signed list of these (already published) files.
    void PublishList(const std::vector<std::string>& paths) { PutListBytes(Signed(ListBody(paths))); }

    void StartDialog(updater::MainProgramHook hook = {}) {
        dialog_ = std::make_unique<updater::CUpdaterDlg>(view_, Config(), std::move(hook));
        dialog_->OnInitDialog();
    }

    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        return loop_->RunUntil(done, limit);
    }

    // Until the check and its pass have ended (or the dialog closed).
    bool RunUntilSettled() {
        return RunUntil([this] { return !dialog_->HasRunningThreads() && dialog_->TaskCount() == 0; });
    }

    void Click() { dialog_->OnButtonUpdate(); }

    // The main program runs (the updater was started by hand), so the dialog
    // stays after a good installation instead of starting it and closing.
    void MainProgramRunning() {
        fs::create_directories(processFolder_ / "4242");
        fs::create_symlink(folders_.program / "Lexmora", processFolder_ / "4242" / "exe");
    }

    std::string Status() const { return view_.Text(updater::kIdStatus); }
    std::string Button() const { return view_.Text(updater::kIdUpdateButton); }

    std::size_t FileRequests() const {
        std::size_t count = 0;
        for (const auto& request : server_.Requests()) {
            if (request.path.starts_with(service::kUpdateFilePrefix)) ++count;
        }
        return count;
    }
    std::size_t ListRequests() const { return server_.RequestsTo(service::kUpdateListPath).size(); }

    // Every regular file below the folder, as relative paths.
    static std::vector<std::string> FilesBelow(const fs::path& folder) {
        std::vector<std::string> files;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
             ++it) {
            if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).string());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    testsupport::Watchdog watchdog_{std::chrono::seconds(120)};
    testsupport::TempDir temp_{"lexmora-updater"};
    fs::path serverFolder_ = temp_.Path() / "server";
    // The running processes as the updater sees them: none, unless a test adds one.
    fs::path processFolder_ = temp_.Path() / "proc";
    updater::UpdateFolders folders_;
    Ed25519PrivateKey key_ = Ed25519PrivateKey::Generate();
    service::UpdateServer server_;
    std::string serverUrl_;                 // another address for the updater than the server's
    std::function<void()> beforeListRead_;  // on the list-wait thread, right before the staged list is read
    platform::ScopedUiLoop loop_;
    platform::ScopedMessageBoxRecorder boxes_;
    updater::RecordingUpdaterView view_;
    std::unique_ptr<updater::CUpdaterDlg> dialog_;
};

}  // namespace updater_test
