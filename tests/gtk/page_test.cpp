// Page windows in WebKit on a real display: local pages of the skin, the
// service's pages, and a page of another origin.

#include "platform/Page.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/common/ErrorReport.h"
#include "platform/InputMessages.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/DHtmlDialog.h"

namespace {

using namespace std::chrono_literals;
using lexmora_test::ClickAt;
using lexmora_test::WaitFor;
using Args = std::vector<std::string>;

// Each rectangle is placed relative to the one around it, so a screen point is the sum of the
// frame's, the page's and the element's offsets. A click 20 pixels into PLAY lands at x
// 60+20+10+20 = 110 and y 60+40+10+20 = 130.
constexpr platform::Rect kFrame{60, 60, 400, 300};
constexpr platform::Rect kPage{20, 40, 360, 240};  // in the frame
// Repeats the position and size in the #PLAY style rule of PageHtml; the two have to change
// together.
constexpr platform::Rect kPlay{10, 10, 120, 60};   // in the page
// On the vertical middle of the text field: top 150 plus half of its 24 pixels is 162. x 60 lies
// well inside its 10 to 210 span.
constexpr platform::Point kNameField{60, 162};     // in the page
// The centre of the check box: 230+9 and 154+9. The box is only 18 pixels wide, so moving it in
// PageHtml means moving this point too.
constexpr platform::Point kRememberBox{239, 163};  // in the page

// The page's script: what the tests call, and the element they click.
constexpr const char* kScript = R"JS(
function echo() { return Array.prototype.join.call(arguments, "|"); }
function add(a, b) { return Number(a) + Number(b); }
function fails() { throw new Error("on purpose"); }
function nothing() {}
const noted = [];
function note(text) { noted.push(text); }
function notes() { return noted.join(","); }
function callHost(code, unit) { window.external.studybook(code, unit); return "called"; }
function hasExternal() {
  return (window.external && typeof window.external.studybook === "function") ? "yes" : "no";
}
function clickInner() { document.querySelector("#PLAY span").click(); return "clicked"; }
function fieldValue(id) { return document.getElementById(id).value; }
function fieldChecked(id) { return String(document.getElementById(id).checked); }
function elementCount() { return String(document.getElementsByTagName("*").length); }
function focusName() { document.getElementById("t_loginname").focus(); return "focused"; }
function sneak() {
  window.webkit.messageHandlers.lexmora.postMessage(
      { token: "", kind: "external", method: "studybook", args: ["sneaked", "1"] });
  return "sent";
}
function forge(token) {
  window.webkit.messageHandlers.lexmora.postMessage(
      { token: token, kind: "external", method: "studybook", args: ["forged", "1"] });
  return "sent";
}
// What a page can learn of the bridge: it hooks what a script at document
// start may call, then makes the browser start its document again.
const seen = [];
function openAgain() {
  const keep = function (text) { seen[seen.length] = String(text); };
  const channel = Object.getPrototypeOf(window.webkit.messageHandlers.lexmora);
  const post = channel.postMessage;
  channel.postMessage = function (message) { keep(JSON.stringify(message)); return post.apply(this, arguments); };
  const parse = JSON.parse;
  JSON.parse = function (text) { keep(text); return parse.apply(JSON, arguments); };
  String.prototype.startsWith = function () { return true; };
  document.open();
  document.write("<!DOCTYPE html><html><body><p id=\"PLAY\">again</p></body></html>");
  document.close();
  document.getElementById("PLAY").click();
  return "opened";
}
function seenTexts() { return seen.join("\n"); }
function seenToken() {
  for (const text of seen) {
    if (text.indexOf("\"token\"") >= 0) return JSON.parse(text).token;
  }
  return "";
}
)JS";

// Only the title differs between the pages made here, so two servers handing them out differ in
// origin and not in content. The script is embedded as it stands, so kScript must not contain a
// closing script tag.
std::string PageHtml(const std::string& title) {
    // The b element with an empty id lies between the span and PLAY on purpose: a click on the
    // text has to pass over the empty id to find its handler.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{margin:0;background:#fff}"
           "#PLAY{position:absolute;left:10px;top:10px;width:120px;height:60px;background:#c03020}"
           "#PLAY span{display:block;height:60px}</style><script>" +
           kScript +
           "</script></head><body><div id=\"PLAY\"><b id=\"\"><span>Play</span></b></div>"
           "<p style=\"position:absolute;top:80px\">学习 Lexmora</p>"
           "<input id=\"t_loginname\" style=\"position:absolute;left:10px;top:150px;width:200px;height:24px\">"
           "<input id=\"t_remember\" type=\"checkbox\" value=\"on\" "
           "style=\"position:absolute;left:230px;top:154px;width:18px;height:18px;margin:0\">"
           "<div id=\"PLAIN\" style=\"position:absolute;top:190px\">一段文字</div></body></html>";
}

// A page window as the tab pages are: a click map, a dispatch map, an error page.
class TestPage : public CDHtmlDialog {
public:
    // The names must match the page: PLAY is an element id in PageHtml, studybook is what callHost
    // invokes on window.external, and NetError.htm is written by the fixture's SetUp.
    explicit TestPage(platform::HWND parent) : CDHtmlDialog(parent, "TestPage") {
        AddClickHandler("PLAY", &TestPage::OnPlay);
        AddExternalMethod("studybook", &TestPage::studybook);
        SetErrorPage("NetError.htm");
    }
    bool OnInitDialog() override {
        SetHostFlags(13);
        return true;
    }
    void OnDocumentComplete(const std::string& url) override { completed.push_back(url); }
    // Notes the failure, then still lets the base class do its own handling of it.
    void OnNavigationFailed(const std::string& url, const std::string& error) override {
        failed.push_back(url);
        CDHtmlDialog::OnNavigationFailed(url, error);
    }
    bool PreTranslateMessage(unsigned msg, unsigned key) override { return IsTabPageFilteredInput(msg, key); }

    void OnPlay() { log.push_back("PLAY"); }
    // The script passes a string and a number, and they arrive here as typed parameters:
    // callHost("B01", 12) is logged as "studybook B01 12".
    void studybook(std::string code, short unit) { log.push_back("studybook " + code + " " + std::to_string(unit)); }

    using CDHtmlDialog::GetElementChecked;
    using CDHtmlDialog::GetElementValue;
    using CDHtmlDialog::SetElementChecked;
    using CDHtmlDialog::SetElementValue;

    // Navigates and waits for the document (or the failure).
    bool Load(const std::string& url) {
        // Counted before navigating, and both lists together, so a failed load also ends the wait
        // and returns true. A caller that needs success has to look at completed or failed. An
        // error page that finishes late counts as well, so wait for it before the next Load.
        const std::size_t done = completed.size() + failed.size();
        Navigate(url);
        return WaitFor([&] { return completed.size() + failed.size() > done; });
    }

    // These three lists grow in order of arrival. Each test gets a new fixture and so starts with
    // empty ones.
    Args completed;
    Args failed;
    Args log;
};

// The toplevel window that holds the page window; its background image has to be in the skin
// folder before Create.
class HostFrame : public CCommonDlg {
public:
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("frame_bg.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        return true;
    }
};

// A little web server on the loopback interface.
class LoopbackServer {
public:
    // The handler copies the html because it runs later on the server's thread, when the
    // constructor's argument may be gone.
    explicit LoopbackServer(const std::string& html) {
        server_.Get("/page.htm", [html](const httplib::Request&, httplib::Response& res) {
            res.set_content(html, "text/html; charset=utf-8");
        });
        server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        // Any free port will do, so two servers can run at once. The different port alone makes
        // them different origins. Binding before the thread starts also means port_ is settled
        // before Origin() is asked for.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks until stop() is called, hence a thread of its own.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Bound already, so early requests wait in the backlog; this only keeps stop() in order.
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // stop() has to come first: it makes listen_after_bind return, and join() would otherwise wait
    // for ever.
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    // Has no trailing slash; callers append a path that begins with one.
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A new skin folder, two servers and both windows for each test. The service's origin is given to
// the page as its own, the other server's is not.
class PageOnDisplay : public ::testing::Test {
protected:
    // The skin files are written before any window exists, since the frame names its background
    // while it is initialised. A fatal failure in here keeps the test body from running.
    void SetUp() override {
        skin.WritePng("frame_bg.png", 8, 8, 0xFF406080);
        skin.WriteHtml("page.htm", PageHtml("local"));
        skin.WriteHtml("NetError.htm", "<!DOCTYPE html><html><body>网络错误</body></html>");
        ASSERT_TRUE(frame.Create());
        frame.ShowWindow(true);
        // Set before Create. Leaving out other.Origin() is what the tests about another origin
        // rest on.
        page.SetPageAccess({skin.Folder(), service.Origin()});
        ASSERT_TRUE(page.Create());
        page.MoveWindow(kPage.x, kPage.y, kPage.width, kPage.height);
        page.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
    }

    bool LoadLocal() { return page.Load(CDHtmlDialog::LocalPageUrl("page.htm")); }

    // The order of these members matters: page is built from frame's handle, so frame comes first.
    // Destruction runs backwards, so the page goes before its frame, then the servers, and the
    // skin folder last.
    lexmora_test::TempSkin skin;
    LoopbackServer service{PageHtml("service")};
    LoopbackServer other{PageHtml("other")};
    HostFrame frame;
    TestPage page{frame.Handle()};
};

TEST_F(PageOnDisplay, ScriptCallsReturnTheFunctionsValue) {
    page.NavigateLocal("page.htm");
    // No event loop has run since the navigation began, so there is no document to call yet. The
    // refusal is nullopt, not an empty string.
    EXPECT_EQ(page.CallScript("add", 2, 3), std::nullopt) << "before the document is ready";
    ASSERT_TRUE(WaitFor([&] { return !page.completed.empty(); }));
    EXPECT_EQ(page.completed, Args{CDHtmlDialog::LocalPageUrl("page.htm")});

    // Values come back as text, so the number 5 is compared as "5".
    EXPECT_EQ(page.CallScript("add", 2, 3), "5");
    // A function that returns nothing gives an empty string, while one that throws or does not
    // exist gives nullopt. Callers can tell the two apart.
    EXPECT_EQ(page.CallScript("nothing"), "");
    EXPECT_EQ(page.CallScript("fails"), std::nullopt);
    EXPECT_EQ(page.CallScript("noSuchFunction", "x"), std::nullopt);
    EXPECT_EQ(page.CallScript("echo"), "");
    // The next navigation's document comes after anything more of the first.
    ASSERT_TRUE(page.Load(CDHtmlDialog::LocalPageUrl("page.htm")));
    // Two navigations, two entries; a repeated completion of the first would make it three.
    EXPECT_EQ(page.completed.size(), 2u) << "once per navigation";
}

// What ReportError is told while a test runs.
class ReportLog {
public:
    // The reporter captures this object's address, which is why copying is deleted below. The
    // earlier reporter is kept and put back by the destructor, so a log must not outlive the test
    // that declares it.
    ReportLog() {
        previous_ = SetErrorReporter(
            [this](const std::string& func, const std::string& text) { reports.push_back(func + " | " + text); });
    }
    ~ReportLog() { SetErrorReporter(previous_); }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;
    Args reports;

private:
    ErrorReporter previous_;
};

TEST_F(PageOnDisplay, PostedCallsRunInTheirOrderBeforeALaterWaitedCall) {
    ReportLog log;
    page.NavigateLocal("page.htm");
    // Like a waited call, a posted one is refused while no document is ready. Nothing is queued
    // for later, or "early" would turn up in the notes below.
    EXPECT_FALSE(page.PostScript("note", "early")) << "before the document is ready";
    ASSERT_TRUE(WaitFor([&] { return !page.completed.empty(); }));
    std::string expected;
    // All forty are posted without waiting in between, so the list compared below shows both that
    // none is lost and that their order holds.
    for (int i = 0; i < 40; ++i) {
        EXPECT_TRUE(page.PostScript("note", i));
        expected += (i ? "," : "") + std::to_string(i);
    }
    // Pasted into script source without escaping, this text could close the call and set
    // window.hacked, which is checked below.
    const std::string tricky = "it's \"quoted\" \\ ]]); window.hacked = 1; //\n学习";
    EXPECT_TRUE(page.PostScript("note", tricky)) << "texts go as data, in a batch too";
    // Nothing waits for the posted calls here: the waited call itself has to come after them all.
    EXPECT_EQ(page.CallScript("notes"), expected + "," + tricky);
    EXPECT_EQ(page.CallScript("add", 1, 1), "2");
    // eval is called by name like any other global function of the page; String() turns a missing
    // variable into the text "undefined".
    EXPECT_EQ(page.CallScript("eval", "String(window.hacked)"), "undefined");
    // With no call after it, a posted call still goes when the loop runs.
    EXPECT_TRUE(page.PostScript("callHost", "P01", 7));
    ASSERT_TRUE(WaitFor([&] { return !page.log.empty(); }));
    EXPECT_EQ(page.log, Args{"studybook P01 7"});
    EXPECT_TRUE(log.reports.empty());
}

TEST_F(PageOnDisplay, APostedCallThatFailsInThePageIsReported) {
    ReportLog log;
    ASSERT_TRUE(LoadLocal());
    // True says only that the call was accepted. The error happens in the page later and comes out
    // through the reporter.
    EXPECT_TRUE(page.PostScript("fails"));
    EXPECT_TRUE(page.PostScript("noSuchFunction", "x"));
    EXPECT_TRUE(page.PostScript("note", "after"));
    EXPECT_EQ(page.CallScript("notes"), "after") << "the page went on";
    // The failures may be reported after the waited call has returned, so they are waited for. The
    // exact count below then shows that the good call reported nothing.
    ASSERT_TRUE(WaitFor([&] { return log.reports.size() >= 2; }));
    ASSERT_EQ(log.reports.size(), 2u);
    // rfind with position 0 tests for a prefix. What follows it is the engine's wording, so only
    // the text thrown by the page itself is looked for.
    EXPECT_EQ(log.reports[0].rfind("void CDHtmlDialog::PostScript | TestPage: fails: ", 0), 0u) << log.reports[0];
    EXPECT_NE(log.reports[0].find("on purpose"), std::string::npos) << log.reports[0];
    EXPECT_EQ(log.reports[1].rfind("void CDHtmlDialog::PostScript | TestPage: noSuchFunction: ", 0), 0u)
        << log.reports[1];
}

// The answers of posted calls may come after their document or their page has gone.
TEST_F(PageOnDisplay, PostedCallsOutliveTheirDocumentAndTheirPage) {
    ReportLog log;
    ASSERT_TRUE(LoadLocal());
    // Left unanswered on purpose: the next load replaces the document this call was meant for, and
    // its error must not be reported.
    EXPECT_TRUE(page.PostScript("fails"));
    ASSERT_TRUE(LoadLocal());
    // The noted array belongs to the document, so a fresh one begins empty.
    EXPECT_EQ(page.CallScript("notes"), "") << "a new document";
    // Odd numbers call the failing function and even ones note, ten of each, and the window is
    // destroyed with no wait in between.
    for (int i = 0; i < 20; ++i) page.PostScript(i % 2 ? "fails" : "note", i);
    page.DestroyWindow();
    // Without this wait the empty log below would prove little, as late answers might still be on
    // their way.
    ASSERT_TRUE(WaitFor([] { return platform::gtk::PostedCallsInFlight() == 0; })) << "every batch answered";
    // The inner test keeps reports[0] from being read when the log is empty.
    EXPECT_TRUE(log.reports.empty()) << (log.reports.empty() ? "" : log.reports[0]);
}

TEST_F(PageOnDisplay, ScriptArgumentsArriveAsData) {
    ASSERT_TRUE(LoadLocal());
    const Args tricky = {"plain",
                         "it's \"quoted\"",
                         "back\\slash",
                         "</script><script>alert(1)</script>",
                         "'); window.hacked = 1; ('",
                         "${x} `tick`",
                         "line\nbreak\ttab",
                         "学习 ü",
                         ""};
    std::string joined;
    // None of the texts contains a bar, so the joined string shows where each argument ends. The
    // last one is empty and leaves a trailing bar; nine arguments give eight bars, and a dropped
    // one would show.
    for (std::size_t i = 0; i < tricky.size(); ++i) joined += (i ? "|" : "") + tricky[i];
    EXPECT_EQ(page.CallScriptArgs("echo", tricky), joined);
    EXPECT_EQ(page.CallScript("hasExternal"), "yes");
}

TEST_F(PageOnDisplay, AClickOnAnElementReachesItsHandler) {
    ASSERT_TRUE(LoadLocal());
    // On the text inside the element: the nearest element with an id is PLAY.
    ASSERT_TRUE(ClickAt(kFrame.x + kPage.x + kPlay.x + 20, kFrame.y + kPage.y + kPlay.y + 20));
    ASSERT_TRUE(WaitFor([&] { return !page.log.empty(); }));
    EXPECT_EQ(page.log, Args{"PLAY"});

    // A click made by script takes the same way as the mouse's. The function returns before the
    // handler has run, so the second entry is waited for.
    EXPECT_EQ(page.CallScript("clickInner"), "clicked");
    ASSERT_TRUE(WaitFor([&] { return page.log.size() == 2; }));
}

TEST_F(PageOnDisplay, WindowExternalCallsReachTheirHandlerWithTheirArguments) {
    ASSERT_TRUE(LoadLocal());
    EXPECT_EQ(page.CallScript("callHost", "B01", 12), "called");
    // "called" only says that the script ran to its end; the handler runs once the message has
    // arrived.
    ASSERT_TRUE(WaitFor([&] { return !page.log.empty(); }));
    EXPECT_EQ(page.log, Args{"studybook B01 12"});
}

TEST_F(PageOnDisplay, ThePagesOfTheServiceGetTheBridge) {
    ASSERT_TRUE(page.Load(service.Origin() + "/page.htm"));
    EXPECT_EQ(page.CallScript("hasExternal"), "yes");
    // A negative number checks that the sign survives the way into the short parameter.
    EXPECT_EQ(page.CallScript("callHost", "S01", -3), "called");
    ASSERT_TRUE(WaitFor([&] { return !page.log.empty(); }));
    EXPECT_EQ(page.log, Args{"studybook S01 -3"});
}

TEST_F(PageOnDisplay, APageOfAnotherOriginGetsNoWindowExternal) {
    ASSERT_TRUE(page.Load(other.Origin() + "/page.htm"));
    // Load returns true for a failure as well, so this makes sure the page really came.
    ASSERT_EQ(page.completed.size(), 1u);
    EXPECT_EQ(page.CallScript("add", 1, 1), "2") << "the program may still call its script";
    EXPECT_EQ(page.CallScript("hasExternal"), "no");
    // sneak posts to the message handler directly with an empty token, without using
    // window.external.
    EXPECT_EQ(page.CallScript("sneak"), "sent") << "posting past the bridge";
    EXPECT_EQ(page.CallScript("clickInner"), "clicked");
    // What the page sent comes before the answer to a later call.
    EXPECT_EQ(page.CallScript("add", 2, 2), "4");
    // Covers both attempts: the posted message and the click on PLAY, which has a handler on the
    // program's own pages.
    EXPECT_TRUE(page.log.empty()) << "nothing of it reached the window";
}

// The issue this guards against: the bridge read its configuration, token
// included, before it looked at the page's origin, so a page of another
// origin that hooked JSON.parse and started its document again was handed
// the token.
TEST_F(PageOnDisplay, APageOfAnotherOriginThatStartsItsDocumentAgainLearnsNoToken) {
    ASSERT_TRUE(page.Load(other.Origin() + "/page.htm"));
    ASSERT_EQ(page.CallScript("openAgain"), "opened");
    const std::optional<std::string> seen = page.CallScript("seenTexts");
    ASSERT_TRUE(seen);
    // The hooks keep each message posted and each text parsed, so a token handed to the restarted
    // document would be found here by its key.
    EXPECT_EQ(seen->find("token"), std::string::npos) << *seen;
    EXPECT_EQ(page.CallScript("hasExternal"), "no");
}

// A token learnt from one document is worth nothing in the next, however
// the view got there, even on a page of the service's own (which may learn
// its own token).
TEST_F(PageOnDisplay, EachNavigationGivesThePageANewToken) {
    // Both ways lead to the same server, so only the navigation can make the old token useless,
    // not a change of origin.
    const struct {
        const char* name;
        std::function<void()> navigate;
    } ways[] = {
        {"by the host", [&] { page.Navigate(service.Origin() + "/page.htm"); }},
        {"by the page", [&] { page.CallScript("eval", "location.assign('/page.htm?again'); 'going'"); }},
    };
    for (const auto& way : ways) {
        // Both rounds share one page window, and the comparisons below expect the log to start
        // empty.
        page.log.clear();
        ASSERT_TRUE(page.Load(service.Origin() + "/page.htm")) << way.name;
        ASSERT_EQ(page.CallScript("openAgain"), "opened") << way.name;
        // openAgain clicks PLAY in the rewritten document, so this entry shows that the bridge
        // came back after the restart. It is also the first entry of the log compared at the end.
        ASSERT_TRUE(WaitFor([&] { return page.log == Args{"PLAY"}; })) << way.name << ": the bridge goes on";
        const std::optional<std::string> token = page.CallScript("seenToken");
        // An empty token would make the forged message below fail for the wrong reason, so the
        // test stops here without a real one.
        ASSERT_TRUE(token && !token->empty()) << way.name;

        const std::size_t loaded = page.completed.size();
        way.navigate();
        ASSERT_TRUE(WaitFor([&] { return page.completed.size() > loaded; })) << way.name;
        // The old token goes first and a genuine call second. Had the old one been accepted,
        // "studybook forged 1" would stand between PLAY and the S02 entry.
        EXPECT_EQ(page.CallScript("forge", *token), "sent") << way.name;
        EXPECT_EQ(page.CallScript("callHost", "S02", 4), "called") << way.name;
        // Messages arrive in their order: a forged one taken would come first.
        ASSERT_TRUE(WaitFor([&] { return page.log.size() >= 2; })) << way.name;
        EXPECT_EQ(page.log, (Args{"PLAY", "studybook S02 4"})) << way.name;
    }
}

// The form fields the login page exchanges: what the user typed and ticked
// is read back as typed, and what the program writes is plain text.
TEST_F(PageOnDisplay, FormFieldsHoldWhatTheUserTypedAndWhatTheProgramWrites) {
    ASSERT_TRUE(LoadLocal());
    // An empty field gives an empty string; nullopt is kept for a field that cannot be read, as
    // the end of this test shows.
    EXPECT_EQ(page.GetElementValue("t_loginname"), "") << "an empty field";
    EXPECT_EQ(page.GetElementChecked("t_remember"), false);

    const std::string typed = "Zhang \"O'Neil\" 张三";
    // Mouse and keys reach the page on queues of their own: the keys wait
    // until the page has had the click.
    page.CallScript("eval", "window.presses = 0; document.addEventListener('mousedown', () => ++window.presses, true)");
    // The click gives the field the focus that the typed keys need. It lands at x 60+20+60 = 140
    // and y 60+40+162 = 262 on the screen.
    ASSERT_TRUE(ClickAt(kFrame.x + kPage.x + kNameField.x, kFrame.y + kPage.y + kNameField.y));
    ASSERT_TRUE(WaitFor([&] { return page.CallScript("eval", "String(window.presses)") == "1"; }));
    ASSERT_TRUE(lexmora_test::TypeText(typed));
    // The keys are handled one by one, so the value is polled until the whole text is there.
    ASSERT_TRUE(WaitFor([&] { return page.GetElementValue("t_loginname") == typed; }))
        << page.GetElementValue("t_loginname").value_or("(none)");
    ASSERT_TRUE(ClickAt(kFrame.x + kPage.x + kRememberBox.x, kFrame.y + kPage.y + kRememberBox.y));
    // Comparing the optional with true also keeps waiting on nullopt, so an unreadable box cannot
    // pass for a ticked one.
    ASSERT_TRUE(WaitFor([&] { return page.GetElementChecked("t_remember") == true; }));
    EXPECT_EQ(page.GetElementValue("t_remember"), "on") << "a check box's value is its value attribute";
    ASSERT_TRUE(platform::gtk::WaitUntilPainted(frame, 5s));
    ASSERT_TRUE(platform::gtk::SaveScreenshot(frame, (lexmora_test::ArtifactFolder() / "page_form.png").string()));

    // The text written next contains a b element. Were it read as markup, the count of elements
    // taken here would change.
    const std::string elements = page.CallScript("elementCount").value_or("?");
    const std::string written = "李四 \"</script><b id='x'>bold</b>\" ${x} \\";
    EXPECT_TRUE(page.SetElementValue("t_loginname", written));
    // Read once by the page's own script and once through GetElementValue, so a mistake shared by
    // the setter and the getter would not go unseen.
    EXPECT_EQ(page.CallScript("fieldValue", "t_loginname"), written);
    EXPECT_EQ(page.GetElementValue("t_loginname"), written);
    EXPECT_EQ(page.CallScript("elementCount"), elements) << "no markup was read";
    EXPECT_TRUE(page.SetElementChecked("t_remember", false));
    EXPECT_EQ(page.CallScript("fieldChecked", "t_remember"), "false");
    EXPECT_TRUE(page.SetElementChecked("t_remember", true));
    EXPECT_EQ(page.GetElementChecked("t_remember"), true);

    // A missing element, one without a value and one without a checked state all give nullopt when
    // read and false when written.
    EXPECT_EQ(page.GetElementValue("NO_SUCH"), std::nullopt);
    EXPECT_FALSE(page.SetElementValue("NO_SUCH", "x"));
    EXPECT_EQ(page.GetElementValue("PLAIN"), std::nullopt) << "a div has no value";
    EXPECT_EQ(page.GetElementChecked("t_loginname"), std::nullopt) << "a text field has no checked state";
    EXPECT_FALSE(page.SetElementChecked("t_loginname", true));
    // The clicks on the two fields also went through the page's click handling, but neither field
    // has an entry in the click map.
    EXPECT_TRUE(page.log.empty()) << "typing reached no handler";
}

TEST_F(PageOnDisplay, FormFieldsOfAPageOfAnotherOriginAreOutOfReach) {
    ASSERT_TRUE(page.Load(other.Origin() + "/page.htm"));
    // The page's own script finds the field, so the nullopt and false results below are refusals
    // and not a missing element.
    EXPECT_EQ(page.CallScript("fieldValue", "t_loginname"), "") << "the document is there";
    EXPECT_EQ(page.GetElementValue("t_loginname"), std::nullopt);
    EXPECT_EQ(page.GetElementChecked("t_remember"), std::nullopt);
    EXPECT_FALSE(page.SetElementValue("t_loginname", "sent to a stranger"));
    EXPECT_FALSE(page.SetElementChecked("t_remember", true));
    // The refused write left the field as it was.
    EXPECT_EQ(page.CallScript("fieldValue", "t_loginname"), "");

    // The same window now shows a page of the service, so access follows the document on show and
    // is not fixed when the window is made.
    ASSERT_TRUE(page.Load(service.Origin() + "/page.htm"));
    EXPECT_TRUE(page.SetElementValue("t_loginname", "服务"));
    EXPECT_EQ(page.GetElementValue("t_loginname"), "服务") << "the service's pages are bridged";
}

TEST_F(PageOnDisplay, AFailedServicePageIsReplacedByTheErrorPageOnce) {
    // This returns true because of the failure: the server has a handler for /page.htm only, so
    // any other path is answered with an error status.
    ASSERT_TRUE(page.Load(service.Origin() + "/no-such-page"));
    ASSERT_EQ(page.failed, Args{service.Origin() + "/no-such-page"}) << "an HTTP error status";
    // The error page is a navigation of its own that follows the failure. It has to finish here,
    // or the next Load would take its completion for its own result.
    ASSERT_TRUE(WaitFor([&] { return !page.completed.empty(); }));
    EXPECT_EQ(page.completed, Args{CDHtmlDialog::LocalPageUrl("NetError.htm")});
    EXPECT_TRUE(page.HasShownErrorPage());

    // The second failure in the same window. It is recorded like the first but brings up no error
    // page, which leaves no document to call.
    ASSERT_TRUE(page.Load(CDHtmlDialog::LocalPageUrl("missing.htm")));
    EXPECT_EQ(page.failed.size(), 2u);
    EXPECT_EQ(page.CallScript("add", 1, 1), std::nullopt) << "no document is ready";
    // The next navigation's document comes after an error page would have,
    // once the browser's own error page is on the screen.
    ASSERT_TRUE(platform::gtk::WaitUntilPainted(frame, 5s));
    ASSERT_TRUE(page.Load(CDHtmlDialog::LocalPageUrl("page.htm")));
    // Compared as a whole list: a second error page would add an entry between these two.
    EXPECT_EQ(page.completed,
              (Args{CDHtmlDialog::LocalPageUrl("NetError.htm"), CDHtmlDialog::LocalPageUrl("page.htm")}))
        << "no second error page";
}

// Differs from the second failure in the test above in that this window has shown no error page
// yet, so a missing local file does bring it up.
TEST_F(PageOnDisplay, AMissingLocalPageIsReplacedByTheErrorPage) {
    ASSERT_TRUE(page.Load(CDHtmlDialog::LocalPageUrl("missing.htm")));
    ASSERT_EQ(page.failed, Args{CDHtmlDialog::LocalPageUrl("missing.htm")});
    ASSERT_TRUE(WaitFor([&] { return !page.completed.empty(); }));
    EXPECT_EQ(page.completed, Args{CDHtmlDialog::LocalPageUrl("NetError.htm")});
    // Here a document is ready, but NetError.htm carries no script, so the call fails for want of
    // the function.
    EXPECT_EQ(page.CallScript("add", 1, 1), std::nullopt) << "the error page has no such function";
}

// A modal page window has a toplevel of its own; its document-complete
// handler may call the page and end the run.
TEST(ModalPageOnDisplay, RunsUntilItsPageEndsIt) {
    // Declared before the window, so the folder with page.htm is removed only after the window is
    // gone.
    lexmora_test::TempSkin skin;
    skin.WriteHtml("page.htm", PageHtml("modal"));
    class StudyPage : public CDHtmlDialog {
    public:
        StudyPage() : CDHtmlDialog(0, "StudyDlg") {}
        bool OnInitDialog() override {
            MoveWindow(200, 200, 300, 200);
            // Only starts the load; it completes while DoModal is running its loop, which then
            // calls the handler below.
            NavigateLocal("page.htm");
            return true;
        }
        void OnDocumentComplete(const std::string&) override {
            // A waited call from inside the completion handler has to get its answer while that
            // handler is still running. The fallback text makes a failed call show up in the
            // comparison with 42.
            sum = CallScript("add", 20, 22).value_or("failed");
            EndDialog(7);
        }
        std::string sum;
    } study;
    // The 7 given to EndDialog comes back as DoModal's result, so this also shows that the run was
    // ended by the page's handler.
    EXPECT_EQ(study.DoModal(), 7);
    EXPECT_EQ(study.sum, "42");
}

}  // namespace
