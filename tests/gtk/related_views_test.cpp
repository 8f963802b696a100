// Page windows in WebKit on a real display share one web process, and each
// keeps its bridge its own: a page of one window reaches only its own host,
// and not even with the other window's token. That process paints the pages
// on the CPU.

#include <gtest/gtest.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gtk/DisplayProbe.h"
#include "platform/gtk/WebKitPage.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/DHtmlDialog.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using lexmora_test::WaitFor;

constexpr const char* kPageHtml = R"(<!DOCTYPE html><html><head><meta charset="utf-8"><script>
function callHost(text) { window.external.studybook(text, "1"); return "called"; }
function sneak(token, text) {
  window.webkit.messageHandlers.lexmora.postMessage(
      { token: token, kind: "external", method: "studybook", args: [text, "1"] });
  return "sent";
}
</script></head><body><div id="PLAY">play</div></body></html>)";

class HostFrame : public CCommonDlg {
public:
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("frame_bg.png");
        DrawFrame(40, 40, 700, 300);
        return true;
    }
};

class BridgedPage : public CDHtmlDialog {
public:
    explicit BridgedPage(std::string name) : CDHtmlDialog(0, std::move(name)) {
        AddExternalMethod("studybook", &BridgedPage::studybook);
    }
    bool OnInitDialog() override { return true; }
    void OnDocumentComplete(const std::string&) override { ++completed; }
    void studybook(std::string text, short) { log.push_back(text); }

    bool Load() {
        const int before = completed;
        NavigateLocal("bridged.htm");
        return WaitFor([&] { return completed > before; }, 20s);
    }
    std::string Call(const std::string& name, const std::vector<std::string>& args) {
        return CallScriptArgs(name, args).value_or("<failed>");
    }

    int completed = 0;
    std::vector<std::string> log;
};

// The tokens a view's messages carried, as anyone on the view's channel sees them.
class TokenSpy {
public:
    explicit TokenSpy(CDHtmlDialog& page) {
        auto* webkit = dynamic_cast<platform::gtk::WebKitPage*>(page.GetPage());
        if (!webkit) return;
        content_ = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(webkit->View()));
        handler_ = g_signal_connect(content_, "script-message-received::lexmora", G_CALLBACK(OnMessage), this);
    }
    ~TokenSpy() {
        if (handler_) g_signal_handler_disconnect(content_, handler_);
    }
    TokenSpy(const TokenSpy&) = delete;
    TokenSpy& operator=(const TokenSpy&) = delete;

    std::vector<std::string> tokens;

private:
    static void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
        JSCValue* message = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_object(message)) return;
        JSCValue* token = jsc_value_object_get_property(message, "token");
        char* text = jsc_value_to_string(token);
        static_cast<TokenSpy*>(self)->tokens.emplace_back(text ? text : "");
        g_free(text);
        g_object_unref(token);
    }

    WebKitUserContentManager* content_ = nullptr;
    gulong handler_ = 0;
};

// The web engine's page processes among this program's descendants.
std::set<int> WebProcesses() {
    std::set<int> found;
    std::set<int> family{static_cast<int>(::getpid())};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            std::ifstream stat(entry.path() / "stat");
            std::string pid, comm, state;
            int parent = 0;
            if (!(stat >> pid >> comm >> state >> parent)) continue;
            const int id = std::stoi(pid);
            if (!family.count(parent) || family.count(id)) continue;
            family.insert(id);
            grew = true;
            if (comm.rfind("(WebKitWebProces", 0) == 0) found.insert(id);
        }
    }
    return found;
}

// The names of a process's threads, one each.
std::set<std::string> ThreadNames(int pid) {
    std::set<std::string> names;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name)) names.insert(name);
    }
    return names;
}

std::string EnvironmentValue(int pid, const std::string& name) {
    std::ifstream environ("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    std::string entry;
    while (std::getline(environ, entry, '\0')) {
        if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    }
    return {};
}

class RelatedViews : public ::testing::Test {
protected:
    void SetUp() override {
        skin_.WritePng("frame_bg.png", 700, 300, 0xFFF0F0F0);
        skin_.WriteHtml("bridged.htm", kPageHtml);
        ASSERT_TRUE(frame_.Create());
        frame_.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame_, 5s));
    }

    void Show(BridgedPage& page, int x) {
        ASSERT_TRUE(page.Create(frame_.Handle()));
        page.MoveWindow(x, 20, 200, 200);
        page.ShowWindow(true);
        ASSERT_TRUE(page.Load());
    }

    lexmora_test::TempSkin skin_;
    HostFrame frame_;
};

TEST_F(RelatedViews, PageWindowsShareOneWebProcess) {
    BridgedPage first("first");
    Show(first, 20);
    const std::set<int> before = WebProcesses();
    ASSERT_FALSE(before.empty());
    BridgedPage second("second");
    BridgedPage third("third");
    Show(second, 240);
    Show(third, 460);
    EXPECT_EQ(WebProcesses(), before) << "a page window started a web process of its own";
    EXPECT_LE(before.size(), 1u);
}

// Painting with the graphics card (the engine's GPU painters) made a new
// window's first page several times later under software GL and held tens
// of MB more; the pages are flat and need none of it.
TEST_F(RelatedViews, TheWebProcessPaintsThePagesOnTheCpu) {
    BridgedPage page("page");
    Show(page, 20);
    const std::set<int> processes = WebProcesses();
    ASSERT_EQ(processes.size(), 1u);
    const int process = *processes.begin();
    EXPECT_EQ(EnvironmentValue(process, "WEBKIT_SKIA_ENABLE_CPU_RENDERING"), "1");
    // Once the page has been painted, the painters are there: none of them the GPU's.
    ASSERT_TRUE(WaitFor([&] { return ThreadNames(process).count("SkiaCPUWorker") > 0; }, 10s));
    EXPECT_EQ(ThreadNames(process).count("SkiaGPUWorker"), 0u);
}

TEST_F(RelatedViews, APageReachesOnlyItsOwnHostEvenWithTheOtherWindowsToken) {
    BridgedPage first("first");
    BridgedPage second("second");
    Show(first, 20);
    Show(second, 240);
    TokenSpy firstChannel(first);
    TokenSpy secondChannel(second);

    ASSERT_EQ(first.Call("callHost", {"from first"}), "called");
    ASSERT_EQ(second.Call("callHost", {"from second"}), "called");
    ASSERT_TRUE(WaitFor([&] { return !first.log.empty() && !second.log.empty(); }));
    EXPECT_EQ(first.log, std::vector<std::string>{"from first"});
    EXPECT_EQ(second.log, std::vector<std::string>{"from second"});
    // Each window's channel carried its own page's message only.
    ASSERT_EQ(firstChannel.tokens.size(), 1u);
    ASSERT_EQ(secondChannel.tokens.size(), 1u);
    EXPECT_NE(firstChannel.tokens[0], secondChannel.tokens[0]);

    // The second page posts with the first window's token: nobody takes it.
    ASSERT_EQ(second.Call("sneak", {firstChannel.tokens[0], "forged"}), "sent");
    ASSERT_TRUE(WaitFor([&] { return secondChannel.tokens.size() == 2; }));
    ASSERT_EQ(second.Call("callHost", {"after"}), "called");  // what came before it has been handled
    ASSERT_TRUE(WaitFor([&] { return second.log.size() == 2; }));
    EXPECT_EQ(first.log, std::vector<std::string>{"from first"});
    EXPECT_EQ(second.log, (std::vector<std::string>{"from second", "after"}));
    EXPECT_EQ(firstChannel.tokens.size(), 1u);

    // After a new navigation the bridges are still each window's own.
    ASSERT_TRUE(first.Load());
    ASSERT_EQ(first.Call("callHost", {"again"}), "called");
    ASSERT_TRUE(WaitFor([&] { return first.log.size() == 2; }));
    EXPECT_EQ(second.log.size(), 2u);
}

}  // namespace
