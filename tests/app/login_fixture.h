#pragma once
// Scaffolding of the login tests: a data folder and an app-data folder of
// their own, the local service on the sample data set with every base
// address pointed at it, a headless UI loop, recorded message boxes and
// error reports, a skin folder of the test's own, and a fake login page
// whose script behaves as login.htm does (its functions fill and read the
// form's fields).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/LexmoraApp.h"
#include "data/app/PathConfig.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/session/AccountStore.h"
#include "data/session/SavedPassword.h"
#include "data/session/User.h"
#include "platform/FakePage.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "service/GuestIdEndpoints.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"
#include "tests/data/session_service_fixture.h"
#include "tests/ui/skin_fixture.h"

namespace lexmora_test {

using namespace std::chrono_literals;

// The functions of login.htm over the fake page's form fields.
inline void PlayLoginPage(platform::FakePage& page) {
    using Args = std::vector<std::string>;
    auto none = [](const Args&) { return std::optional<std::string>(""); };
    auto set = [&page](const char* id) {
        return [&page, id](const Args& args) {
            page.SetElement(id, args.empty() ? "" : args[0], page.ElementChecked(id).value_or(false));
            return std::optional<std::string>("");
        };
    };
    auto tick = [&page](const char* id, bool checked) {
        return [&page, id, checked](const Args&) {
            page.SetElement(id, page.ElementValue(id).value_or("1"), checked);
            return std::optional<std::string>("");
        };
    };
    auto read = [&page](const char* id) {
        return [&page, id](const Args&) {
            return std::optional<std::string>(page.ElementChecked(id).value_or(false) ? "true" : "false");
        };
    };
    page.SetElement("t_loginname", "");
    page.SetElement("t_loginpwd", "");
    page.SetElement("t_remember", "1");
    page.SetElement("t_auto", "1");
    page.DefineFunction("setUserName", set("t_loginname"));
    page.DefineFunction("setUserPwd", set("t_loginpwd"));
    page.DefineFunction("setRemeberPwd", tick("t_remember", true));
    page.DefineFunction("setRememberPwdFalse", tick("t_remember", false));
    page.DefineFunction("setAutoLogin", tick("t_auto", true));
    page.DefineFunction("setAutoLoginFalse", tick("t_auto", false));
    page.DefineFunction("getRemeberpwd", read("t_remember"));
    page.DefineFunction("getAutoLogin", read("t_auto"));
    for (const char* name : {"SetOneUser", "UserInfoFinish", "setShowPic", "setProgressInfo", "setshadowclose"}) {
        page.DefineFunction(name, none);
    }
}

// The calls a page got, as "name(arg,arg)", without the reads of the two boxes.
inline std::vector<std::string> CallTrace(const platform::FakePage& page, std::size_t from = 0) {
    std::vector<std::string> trace;
    const auto& calls = page.ScriptCalls();
    for (std::size_t i = from; i < calls.size(); ++i) {
        if (calls[i].name == "getRemeberpwd" || calls[i].name == "getAutoLogin") continue;
        std::string text = calls[i].name + "(";
        for (std::size_t a = 0; a < calls[i].args.size(); ++a) text += (a ? "," : "") + calls[i].args[a];
        trace.push_back(text + ")");
    }
    return trace;
}

// Steps that run on the UI loop while a modal run goes on: every 10 ms the
// next step is tried, and it is done once it returns true.
class StepRunner : public platform::MessageWindow {
public:
    using Step = std::function<bool()>;
    explicit StepRunner(std::vector<Step> steps) : steps_(std::move(steps)) { platform::SetTimer(Handle(), 1, 10); }
    ~StepRunner() override { platform::KillTimer(Handle(), 1); }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param&, const platform::Param&) override {
        if (msg != platform::WM_TIMER || running_) return 0;
        running_ = true;  // a step may run a nested loop
        if (next_ < steps_.size() && steps_[next_]()) ++next_;
        if (next_ == steps_.size()) platform::KillTimer(Handle(), 1);
        running_ = false;
        return 0;
    }
    bool Done() const { return next_ == steps_.size(); }
    std::size_t StepsDone() const { return next_; }

private:
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool running_ = false;
};

class LoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.Started());
        theApp.Reset();
        previousReporter = SetErrorReporter(
            [this](const std::string& func, const std::string& text) { reports.push_back(func + " | " + text); });
        service::RegisterGuestIdEndpoints(service.Service(), guestIds);
    }
    void TearDown() override {
        CUser::DestroyInstance();
        theApp.Reset();
        SetErrorReporter(previousReporter);
    }

    // Saves an account as an online login would, with a quick hash.
    void SaveAccount(const std::string& user, const std::string& password, bool remember, bool autoLogin,
                     const std::string& time, const std::string& id = "1001", const std::string& nick = "小明") {
        std::filesystem::create_directories(DataDir() + "db");
        AccountStore store(KeyFile(), SavedPassword::kMinIterations);
        store.Open(AccountDb());
        PrivateInfo info;
        info.user = user;
        info.id = id;
        info.nickname = nick;
        info.type = 1;
        ASSERT_TRUE(store.SaveOnlineLogin(info, password, remember, autoLogin, time));
    }

    std::string DataDir() const { return home.File("data") + "/"; }
    std::string AccountDb() const { return DataDir() + "db/AccountInfo.db"; }
    std::string KeyFile() const { return CPathConfig::GetInstance().GetAppDataDir() + "account.key"; }

    // Runs the UI loop until done() or the time is up.
    bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        return loop->RunUntil(done, limit);
    }

    std::vector<std::string> BoxTexts() {
        std::vector<std::string> texts;
        for (const auto& request : boxes->Requests()) texts.push_back(request.text);
        return texts;
    }

    testsupport::TempDir home;
    testsupport::ScopedEnv dataHome{"LEXMORA_HOME", home.File("data")};
    testsupport::ScopedEnv configHome{"XDG_CONFIG_HOME", home.File("config")};
    platform::ScopedUiLoop loop;
    platform::ScopedMessageBoxRecorder boxes;
    TempSkin skin;
    SampleService service;
    ScopedSetting updates{Setting::UpdateServerUrl, service->BaseUrl()};
    ScopedSetting maker{Setting::MakerSiteUrl, service->BaseUrl()};
    std::shared_ptr<service::GuestIds> guestIds = std::make_shared<service::GuestIds>();
    std::vector<std::string> reports;
    ErrorReporter previousReporter;
};

}  // namespace lexmora_test
