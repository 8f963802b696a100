#pragma once
// Scaffolding of the login, download and synchronisation tests: a data
// folder of its own (LEXMORA_HOME), the local service on a data set with
// every base address pointed at it, a headless UI loop on the test thread
// with a window that records what the session's workers tell it, and the
// error reports recorded.

#include <gtest/gtest.h>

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
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/session/User.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "platform/Window.h"
#include "service/AccountEndpoints.h"
#include "service/BookEndpoints.h"
#include "service/LocalService.h"
#include "service/SampleData.h"
#include "tests/common/Files.h"
#include "tests/common/ScopedEnv.h"
#include "tests/data/service_fixture.h"

namespace lexmora_test {

namespace fs = std::filesystem;

using testsupport::ScopedEnv;

// The ids the recording window hears the session's work by. They are the
// test's own, not the program's: the session sends what it is handed.
inline constexpr unsigned kLoginStarts = platform::WM_USER + 0x701;
inline constexpr unsigned kLoginStatus = platform::WM_USER + 0x702;
inline constexpr unsigned kLoginNoUser = platform::WM_USER + 0x703;
inline constexpr unsigned kLoginDone = platform::WM_USER + 0x704;
inline constexpr unsigned kDownloadProgress = platform::WM_USER + 0x705;
inline constexpr unsigned kDownloadFailed = platform::WM_USER + 0x706;
inline constexpr LoginMessages kTestLoginMessages{kLoginStarts, kLoginStatus, kLoginNoUser, kLoginDone};
inline constexpr DownloadMessages kTestDownloadMessages{kDownloadProgress, kDownloadFailed};

struct RecordedMessage {
    unsigned msg = 0;
    std::string text;         // wParam as a text
    std::int64_t number = 0;  // lParam as a number
};

// Records every message; the UI thread is its only user.
class RecordingWindow : public platform::MessageWindow {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        messages.push_back({msg, w.Text(), l.Int()});
        if (onMessage) onMessage(messages.back());
        return 0;
    }
    bool Has(unsigned msg) const { return Count(msg) > 0; }
    int Count(unsigned msg) const {
        int n = 0;
        for (const auto& m : messages) n += m.msg == msg ? 1 : 0;
        return n;
    }
    std::vector<std::string> Texts(unsigned msg) const {
        std::vector<std::string> texts;
        for (const auto& m : messages) {
            if (m.msg == msg) texts.push_back(m.text);
        }
        return texts;
    }
    std::vector<std::int64_t> Numbers(unsigned msg) const {
        std::vector<std::int64_t> numbers;
        for (const auto& m : messages) {
            if (m.msg == msg) numbers.push_back(m.number);
        }
        return numbers;
    }

    std::vector<RecordedMessage> messages;
    std::function<void(const RecordedMessage&)> onMessage;
};

// The local service with the account and textbook endpoints on a data set,
// its file server on the set's files, and the settings pointed at it.
class SampleService {
public:
    explicit SampleService(const fs::path& dataFolder = service::SampleData::BuiltInFolder())
        : data_(std::make_shared<service::SampleData>(dataFolder)) {
        service::LocalService::Options options;
        options.fileRoot = data_->FilesFolder();
        started_ = service_.Start(options);
        service::RegisterAccountEndpoints(service_, data_);
        service::RegisterBookEndpoints(service_, data_);
        PointSettingsAt(service_.BaseUrl(), service_.FileUrl());
    }
    ~SampleService() {
        settings_.clear();
        service_.Stop();
    }
    SampleService(const SampleService&) = delete;
    SampleService& operator=(const SampleService&) = delete;

    // Every base address to another place (a dead port, say).
    void PointSettingsAt(const std::string& base, const std::string& files) {
        settings_.clear();
        settings_.emplace_back(std::make_unique<ScopedSetting>(Setting::ServiceUrl, base));
        settings_.emplace_back(std::make_unique<ScopedSetting>(Setting::FileServerUrl, files));
    }

    bool Started() const { return started_; }
    service::LocalService* operator->() { return &service_; }
    service::LocalService& Service() { return service_; }
    service::SampleData& Data() { return *data_; }

    // Requests whose path begins with the prefix.
    std::vector<service::ServiceRequest> RequestsUnder(const std::string& prefix) const {
        std::vector<service::ServiceRequest> found;
        for (auto& request : service_.Requests()) {
            if (request.path.rfind(prefix, 0) == 0) found.push_back(request);
        }
        return found;
    }

private:
    std::shared_ptr<service::SampleData> data_;
    service::LocalService service_;
    std::vector<std::unique_ptr<ScopedSetting>> settings_;
    bool started_ = false;
};

using testsupport::ReadFile;
using testsupport::WriteFile;

// Every file below a folder: relative path -> bytes.
inline std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file()) files[fs::relative(it->path(), folder).string()] = ReadFile(it->path());
    }
    return files;
}

inline std::vector<std::string> FileNamesUnder(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : FilesUnder(folder)) names.push_back(name);
    return names;
}

class SessionServiceTest : public ::testing::Test {
protected:
    static constexpr const char* kUser = "pupil";
    static constexpr const char* kPassword = "lexmora";
    static constexpr std::chrono::seconds kLimit{60};

    SessionServiceTest() : home_(TestService::NewFolder()), env_("LEXMORA_HOME", home_.string() + "/") {}

    void SetUp() override {
        ASSERT_TRUE(service_.Started());
        previousReporter_ = SetErrorReporter([this](const std::string& func, const std::string& text) {
            std::lock_guard lock(reportsMutex_);
            reports_.push_back(func + " | " + text);
        });
        session_ = CUser::GetInstance();
        session_->SetNotifyWindow(window_.Handle(), kTestLoginMessages);
        session_->SetProgressWnd(window_.Handle(), kTestDownloadMessages);
    }

    void TearDown() override {
        CUser::DestroyInstance();
        for (const auto& box : boxes_->Requests()) ADD_FAILURE() << "message box: " << box.text;
        SetErrorReporter(previousReporter_);
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }

    // Signs in and runs the UI loop until the login work has told the page
    // it is done; false when it did not within the limit.
    bool SignIn(const std::string& user = kUser, const std::string& password = kPassword) {
        window_.messages.clear();
        session_->Login(user, password);
        return loop_->RunUntil([&] { return window_.Has(kLoginDone); }, kLimit);
    }

    // The page's part after the login's done message: the session works on "User".
    void FinishSignIn(const PrivateInfo& info) {
        session_->SetSignedInUser(info);
        session_->OpenUserDbs("User");
    }

    bool WaitForLoginEnd() {
        return loop_->RunUntil([&] { return !session_->IsLoginRunning(); }, kLimit);
    }

    bool WaitForProgressDone() {
        return loop_->RunUntil(
            [&] {
                for (const auto& m : window_.messages) {
                    if (m.msg == kDownloadProgress && m.number == kDownloadDone) return true;
                }
                return false;
            },
            kLimit);
    }

    fs::path UserDir(const std::string& user = kUser) const { return home_ / "User" / user; }
    fs::path TempDir(const std::string& user = kUser) const { return home_ / "temp" / user; }

    std::vector<std::string> Reports() {
        std::lock_guard lock(reportsMutex_);
        return reports_;
    }

    fs::path home_;
    ScopedEnv env_;
    SampleService service_;
    platform::ScopedUiLoop loop_;
    RecordingWindow window_;
    platform::ScopedMessageBoxRecorder boxes_;
    CUser* session_ = nullptr;
    ErrorReporter previousReporter_;
    std::mutex reportsMutex_;
    std::vector<std::string> reports_;
};

}  // namespace lexmora_test
