#pragma once
// A local service on a free port with every base address of the settings
// pointed at it, and a file-server folder of its own, for tests that talk to
// "the service". Derive a fixture from ServiceTest, or hold a TestService.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/common/Settings.h"
#include "service/LocalService.h"
#include "tests/common/UnusedPort.h"

namespace lexmora_test {

class TestService {
public:
    TestService() : fileRoot_(NewFolder()) {
        service::LocalService::Options options;
        options.fileRoot = fileRoot_;
        started_ = service_.Start(options);
        if (!started_) return;
        for (const Setting key :
             {Setting::ServiceUrl, Setting::MakerSiteUrl, Setting::ProductSiteUrl, Setting::UpdateServerUrl}) {
            settings_.emplace_back(key, service_.BaseUrl());
        }
        settings_.emplace_back(Setting::FileServerUrl, service_.FileUrl());
    }

    ~TestService() {
        settings_.clear();
        service_.Stop();
        std::error_code ignored;
        std::filesystem::remove_all(fileRoot_, ignored);
    }

    TestService(const TestService&) = delete;
    TestService& operator=(const TestService&) = delete;

    bool Started() const { return started_; }
    service::LocalService& Service() { return service_; }
    const service::LocalService& Service() const { return service_; }
    service::LocalService* operator->() { return &service_; }
    const service::LocalService* operator->() const { return &service_; }
    const std::filesystem::path& FileRoot() const { return fileRoot_; }

    // Puts a file where the file server serves it as FileUrl() + "/" + relative.
    void PutFile(const std::string& relative, const std::string& bytes) {
        const auto path = fileRoot_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // A loopback port on which nobody listens (free a moment ago).
    static int UnusedPort() { return UnusedLoopbackPort(); }

    // A folder of its own under the test's temporary folder.
    static std::filesystem::path NewFolder() {
        static std::atomic<int> counter{0};
        auto folder = std::filesystem::path(::testing::TempDir()) /
                      ("lexmora-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(folder);
        return folder;
    }

private:
    std::filesystem::path fileRoot_;
    service::LocalService service_;
    std::deque<ScopedSetting> settings_;
    bool started_ = false;
};

class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(service_.Started()); }

    TestService service_;
};

}  // namespace lexmora_test
