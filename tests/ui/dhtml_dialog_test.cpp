/*
 * Drives page windows through a fake page that a test tells when a load ends or fails and when
 * input arrives, so that each state can be held and checked. BookPage's click and external methods
 * append to its log, while calls from the window to the page are recorded by the fake and read
 * back. The fixture's window starts with its first navigation still pending, so a test must finish
 * the load before scripts, clicks or fields work. Reported errors are collected in a list for the
 * tests to compare. The last test installs a recording display instead, to check which window is
 * placed inside which.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "data/common/ErrorReport.h"
#include "platform/Display.h"
#include "platform/FakePage.h"
#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/DHtmlDialog.h"
#include "ui/PngBtn.h"

namespace {

using platform::FakePage;
using Args = std::vector<std::string>;

// Scheme, host and port count together: the same host on port 9999 is treated as foreign in the
// tests below.
constexpr const char* kService = "http://127.0.0.1:8765";

// A page window as the program's are built: a click map and a dispatch map.
class BookPage : public CDHtmlDialog {
public:
    explicit BookPage(platform::HWND parent = 0) : CDHtmlDialog(parent, "BookDialog") {
        // Both maps are filled in the constructor because the page is made during Create and lists
        // the external methods from then on, even before a document is ready.
        AddClickHandler("PLAY", &BookPage::OnPlay);
        AddClickHandler("FAIL", &BookPage::OnFail);
        AddExternalMethod("studybook", &BookPage::studybook);
        AddExternalMethod("ClickStudy", &BookPage::ClickStudy);
        AddExternalMethod("deleteword", &BookPage::deleteword);
    }
    bool OnInitDialog() override {
        SetHostFlags(13);
        // Only starts the load. It stays pending until a test calls FinishLoad or FailLoad on the
        // fake.
        NavigateLocal("BookPage.htm");
        return true;
    }
    void OnDocumentComplete(const std::string& url) override { completed.push_back(url); }
    // The filter has to be asked for: a window without this override lets Esc and the right button
    // through to the page.
    bool PreTranslateMessage(unsigned msg, unsigned key) override { return IsTabPageFilteredInput(msg, key); }

    void OnPlay() { log.push_back("PLAY"); }
    // Thrown so that a test can check that the click dispatch catches and reports it.
    void OnFail() { throw std::runtime_error("handler failed"); }
    // The page passes texts, so the second one must convert to a short. That type sets the limits
    // of -32768 and 32767 tested below.
    void studybook(std::string code, short unit) { log.push_back("studybook " + code + " " + std::to_string(unit)); }
    void ClickStudy() { log.push_back("ClickStudy"); }
    void deleteword(const std::string& code) { log.push_back("deleteword " + code); }

    // Needs a live page: GetPage is null once the window is destroyed, so a caller that may have
    // destroyed it must ask GetPage first. The cast throws if the page is not a fake.
    FakePage& Page() { return dynamic_cast<FakePage&>(*GetPage()); }
    using CDHtmlDialog::GetElementChecked;
    using CDHtmlDialog::GetElementValue;
    using CDHtmlDialog::SetElementChecked;
    using CDHtmlDialog::SetElementValue;

    std::vector<std::string> log;
    std::vector<std::string> completed;
};

class DHtmlDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda holds this fixture's address, so it must not stay installed beyond the test.
        // Each report becomes one text, "function | message".
        previousReporter_ = SetErrorReporter(
            [this](const std::string& func, const std::string& text) { errors.push_back(func + " | " + text); });
        // Must come before Create, which makes the page and, through OnInitDialog, starts the
        // first navigation.
        page.SetPageAccess({skin.Folder(), kService});
        ASSERT_TRUE(page.Create());
    }
    // GoogleTest calls this even when the ASSERT in SetUp fails, so the earlier reporter comes
    // back in that case too.
    void TearDown() override { SetErrorReporter(previousReporter_); }

    // The page loaded and ready for script calls.
    FakePage& Loaded() {
        page.Page().FinishLoad();
        return page.Page();
    }

    // Members are destroyed from last to first, so page goes while skin and loop still exist.
    // errors goes before page, which is one more reason why the reporter has to be out by then.
    platform::ScopedUiLoop loop;
    lexmora_test::TempSkin skin;
    BookPage page;
    std::vector<std::string> errors;

private:
    ErrorReporter previousReporter_;
};

TEST_F(DHtmlDialogTest, ALocalPageIsAFileAddressOfTheSkinsHtmlFolder) {
    const std::string url = platform::FileUrl(skin.Html("BookPage.htm"));
    // Nothing has finished loading here: the address and the navigation are known as soon as the
    // navigation starts.
    EXPECT_EQ(page.GetCurrentUrl(), url);
    EXPECT_EQ(page.Page().Navigations(), Args{url});
    EXPECT_EQ(page.GetWindowText(), "BookDialog");
    EXPECT_EQ(platform::FindWindow("BookDialog"), page.Handle());
}

TEST_F(DHtmlDialogTest, DocumentCompleteReachesTheWindowOncePerLoad) {
    // OnInitDialog has already navigated, yet nothing is recorded: it is the end of a load, not
    // its start, that calls OnDocumentComplete.
    EXPECT_TRUE(page.completed.empty());
    page.Page().FinishLoad();
    EXPECT_EQ(page.completed, Args{page.GetCurrentUrl()});
    page.Navigate(std::string(kService) + "/register");
    page.Page().FinishLoad();
    EXPECT_EQ(page.completed.size(), 2u);
    EXPECT_EQ(page.completed.back(), std::string(kService) + "/register");
}

TEST_F(DHtmlDialogTest, ScriptCallsFailUntilTheDocumentIsReady) {
    // Defined while the page is still loading, so the first nullopt is due to the state of the
    // document and not to a missing function. The definition outlasts the load.
    page.Page().DefineFunction("setWordsNum", "done");
    EXPECT_EQ(page.CallScript("setWordsNum", 12), std::nullopt);
    Loaded();
    EXPECT_EQ(page.CallScript("setWordsNum", 12), "done");
    page.NavigateLocal("Study.htm");
    EXPECT_EQ(page.CallScript("setWordsNum", 12), std::nullopt) << "a new navigation is not ready yet";
}

TEST_F(DHtmlDialogTest, ScriptCallsPassTheirArgumentsAsTextsAndReturnTheResult) {
    // Returns how many arguments arrived, so a text that was split or dropped on the way would
    // change the result. The three plain ones and tricky make 4.
    Loaded().DefineFunction("addRow",
                            [](const Args& args) -> std::optional<std::string> { return std::to_string(args.size()); });
    // Quotes, a backslash, a closing script tag and the end of a statement: pasted into script
    // source unescaped, these would break out of a string literal. The text has to arrive
    // unchanged.
    const std::string tricky = "it's \"quoted\" \\ </script> '); alert(1); //";
    EXPECT_EQ(page.CallScript("addRow", "B01", 42, -7, tricky), "4");
    EXPECT_EQ(page.Page().CallsOf("addRow"), (std::vector<Args>{{"B01", "42", "-7", tricky}}));
    EXPECT_EQ(page.CallScript("addRow"), "0");
}

TEST_F(DHtmlDialogTest, AMissingOrThrowingFunctionFailsAndTheWindowGoesOn) {
    // In the fake, a function that returns nullopt is one that throws in the page. An empty text
    // means that it ran and had no result, so CallScript's "" is a success and its nullopt a
    // failure.
    Loaded().DefineFunction("throws", [](const Args&) -> std::optional<std::string> { return std::nullopt; });
    EXPECT_EQ(page.CallScript("noSuchFunction", "x"), std::nullopt);
    EXPECT_EQ(page.CallScript("throws"), std::nullopt);
    page.Page().DefineFunction("setNowPos", "");
    EXPECT_EQ(page.CallScript("setNowPos", 3), "") << "a function without a result";
    EXPECT_TRUE(errors.empty()) << "a failed script call is not reported";
}

// ---- Posted script calls ----

TEST_F(DHtmlDialogTest, PostedCallsReachThePageInTheirOrderAmongWaitedOnes) {
    // Shared by both functions: setNowPos appends to it and position returns its last entry, so
    // the waited call's result shows which posted calls ran before it.
    std::vector<std::string> ran;
    page.Page().DefineFunction("setNowPos", [&](const Args& args) -> std::optional<std::string> {
        ran.push_back("setNowPos " + args.at(0));
        return "";
    });
    EXPECT_FALSE(page.PostScript("setNowPos", 1)) << "no document is ready";
    EXPECT_TRUE(ran.empty());
    // ran.back() needs an entry, so position may be called only after a setNowPos has got through.
    Loaded().DefineFunction("position", [&](const Args&) -> std::optional<std::string> { return ran.back(); });
    EXPECT_TRUE(page.PostScript("setNowPos", 2));
    EXPECT_TRUE(page.PostScript("setNowPos", -3));
    EXPECT_EQ(page.CallScript("position"), "setNowPos -3") << "a waited call sees what the posted ones did";
    EXPECT_EQ(ran, (Args{"setNowPos 2", "setNowPos -3"}));

    // Holds the three fields of a recorded call that matter here. With the defaulted comparison
    // the whole vector is checked at once, including the order and the number of calls.
    struct Seen {
        std::string name;
        bool succeeded;
        bool waited;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const FakePage::ScriptCall& call : page.Page().ScriptCalls()) {
        seen.push_back({call.name, call.succeeded, call.waited});
    }
    // The first entry is the call refused before the load ended: the fake recorded it as failed
    // and ran nothing. waited tells a call made by CallScript from one made by PostScript.
    EXPECT_EQ(seen, (std::vector<Seen>{{"setNowPos", false, false},
                                       {"setNowPos", true, false},
                                       {"setNowPos", true, false},
                                       {"position", true, true}}));
    EXPECT_TRUE(errors.empty()) << "a call made before the document is ready is no failure of the page";
}

TEST_F(DHtmlDialogTest, APostedCallThatFailsInThePageIsReportedAndTheWindowGoesOn) {
    Loaded().DefineFunction("throws", [](const Args&) -> std::optional<std::string> { return std::nullopt; });
    page.Page().DefineFunction("setNowPos", "");
    // True means that the call was handed to the page, not that it worked. Since the caller gets
    // no result, the error report is the only sign of a failure.
    EXPECT_TRUE(page.PostScript("noSuchFunction", "x"));
    EXPECT_TRUE(page.PostScript("throws"));
    EXPECT_TRUE(page.PostScript("setNowPos", 3));
    EXPECT_EQ(errors, (Args{"void CDHtmlDialog::PostScript | BookDialog: noSuchFunction: no such function",
                            "void CDHtmlDialog::PostScript | BookDialog: throws: the function threw"}));
    EXPECT_EQ(page.Page().CallsOf("setNowPos"), std::vector<Args>{{"3"}});
}

TEST_F(DHtmlDialogTest, WithoutItsPageAWindowPostsNothing) {
    Loaded().DefineFunction("setNowPos", "");
    // The document was ready and the function defined until now, so the refusal that follows comes
    // from the missing page. It is returned as false and not reported.
    page.DestroyWindow();
    EXPECT_FALSE(page.PostScript("setNowPos", 1));
    EXPECT_TRUE(errors.empty());
}
TEST_F(DHtmlDialogTest, TheClickMapRunsTheHandlerOfTheClickedId) {
    Loaded();
    EXPECT_TRUE(page.Page().ClickElement("PLAY"));
    // True even without a handler: the result says that the click reached the window, not that
    // something ran. The log shows which handler did.
    EXPECT_TRUE(page.Page().ClickElement("notMapped"));
    EXPECT_EQ(page.log, Args{"PLAY"});
}

TEST_F(DHtmlDialogTest, AHandlerThatThrowsIsReportedAndTheWindowGoesOn) {
    Loaded();
    // The exception must end inside the click dispatch. If it came out of this call, the test
    // would fail here and the second click would never be tried.
    page.Page().ClickElement("FAIL");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("handler failed"), std::string::npos) << errors[0];
    page.Page().ClickElement("PLAY");
    EXPECT_EQ(page.log, Args{"PLAY"});
}

TEST_F(DHtmlDialogTest, TheDispatchMapIsWhatThePageSeesAsWindowExternal) {
    // The names come sorted by byte value and not in the order of registration, so the capital C
    // is ahead of the lower-case names. No load has finished yet.
    EXPECT_EQ(page.Page().ExternalMethods(), (Args{"ClickStudy", "deleteword", "studybook"}));
    Loaded();
    EXPECT_TRUE(page.Page().CallExternal("studybook", {"B01", "12"}));
    EXPECT_TRUE(page.Page().CallExternal("ClickStudy", {}));
    EXPECT_TRUE(page.Page().CallExternal("deleteword", {"w 1"}));
    EXPECT_FALSE(page.Page().CallExternal("notOffered", {}));
    EXPECT_EQ(page.log, (Args{"studybook B01 12", "ClickStudy", "deleteword w 1"}));
    EXPECT_TRUE(errors.empty());
}

// One unsuitable argument list for studybook, with the name that its test case gets.
struct BadCall {
    const char* name;
    Args args;
};

// GoogleTest finds this function through the type's namespace and prints the name in its messages;
// otherwise it would show the struct's raw bytes.
void PrintTo(const BadCall& c, std::ostream* out) {
    *out << c.name;
}

class DHtmlDialogBadCalls : public DHtmlDialogTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(DHtmlDialogBadCalls, AreReportedAndDropped) {
    Loaded();
    page.Page().CallExternal("studybook", GetParam().args);
    // The arguments are checked before the method runs, so a bad call leaves no entry in the log,
    // and it gives one report, not one for each argument.
    EXPECT_TRUE(page.log.empty());
    EXPECT_EQ(errors.size(), 1u);
}

// Each row breaks one condition: exactly two arguments, the second a whole number that fits 16
// bits. 32768 and -32769 lie one step beyond the limits. The last lambda turns the row's name into
// the test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(External, DHtmlDialogBadCalls,
                         ::testing::Values(BadCall{"TooFew", {"B01"}}, BadCall{"TooMany", {"B01", "1", "2"}},
                                           BadCall{"NotANumber", {"B01", "abc"}}, BadCall{"NotWhole", {"B01", "1.5"}},
                                           BadCall{"Above16Bits", {"B01", "32768"}},
                                           BadCall{"Below16Bits", {"B01", "-32769"}}, BadCall{"Empty", {"B01", ""}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(DHtmlDialogTest, SixteenBitLimitsGetThrough) {
    Loaded();
    // The outermost values that fit a short, each next to one refused above; together they pin the
    // limits exactly.
    page.Page().CallExternal("studybook", {"B01", "-32768"});
    page.Page().CallExternal("studybook", {"B01", "32767"});
    EXPECT_EQ(page.log, (Args{"studybook B01 -32768", "studybook B01 32767"}));
}

TEST_F(DHtmlDialogTest, OnlySkinAndServicePagesReachTheWindow) {
    struct Case {
        std::string url;
        bool bridged;
    };
    // A page is bridged if it lies in the skin folder or on the service's origin, whatever its
    // query. The last address begins with the skin folder's path, but its two steps up from html/
    // end outside that folder, so comparing only the start of the text would wrongly accept it.
    const std::vector<Case> cases = {
        {platform::FileUrl(skin.Html("BookPage.htm")), true},
        {std::string(kService) + "/register?x=1", true},
        {"http://127.0.0.1:9999/register", false},
        {"http://example.invalid/", false},
        {platform::FileUrl("/etc/passwd"), false},
        {platform::FileUrl(skin.Folder() + "html/../../outside.htm"), false},
    };
    for (const Case& c : cases) {
        page.Navigate(c.url);
        page.Page().FinishLoad();
        // Clicks and window.external are two separate ways into the window, and both must give the
        // same answer for an address.
        EXPECT_EQ(page.Page().ClickElement("PLAY"), c.bridged) << c.url;
        EXPECT_EQ(page.Page().CallExternal("ClickStudy", {}), c.bridged) << c.url;
    }
}

TEST_F(DHtmlDialogTest, FormFieldsAreReadAndWrittenByElementId) {
    FakePage& fake = Loaded();
    // Non-ASCII letters, both kinds of quotes and angle brackets have to come back exactly as the
    // field holds them.
    fake.SetElement("t_loginname", "张三 \"o'neil\" <b>");
    fake.SetElement("t_remember", "on", true);
    EXPECT_EQ(page.GetElementValue("t_loginname"), "张三 \"o'neil\" <b>");
    EXPECT_EQ(page.GetElementChecked("t_remember"), true);

    EXPECT_TRUE(page.SetElementValue("t_loginname", "李四"));
    EXPECT_TRUE(page.SetElementChecked("t_remember", false));
    EXPECT_EQ(fake.ElementValue("t_loginname"), "李四");
    EXPECT_EQ(fake.ElementChecked("t_remember"), false);
    EXPECT_EQ(fake.ElementValue("t_remember"), "on") << "the checked state leaves the value alone";
    EXPECT_TRUE(page.SetElementValue("t_loginname", ""));
    EXPECT_EQ(page.GetElementValue("t_loginname"), "") << "an empty field is not a missing one";
}

// Every state in which the host must not reach a field: the same answers as
// a script call gets, and nothing written.
TEST_F(DHtmlDialogTest, FormFieldsAreOutOfReachWithoutAReadyBridgedDocument) {
    struct Case {
        const char* name;
        // Equals the id asked for in every row but "no such element". In the other rows the field
        // is there, so it is the window's state that keeps it out of reach.
        const char* pageHolds;  // the field the page has
        std::function<void(BookPage&)> arrange;
    };
    const std::vector<Case> cases = {
        {"loading", "t_loginname", [](BookPage& p) { p.NavigateLocal("BookPage.htm"); }},
        {"failed", "t_loginname", [](BookPage& p) { p.Page().FailLoad(); }},
        {"another origin", "t_loginname",
         [](BookPage& p) {
             p.Navigate("http://127.0.0.1:9999/login.htm");
             p.Page().FinishLoad();
         }},
        {"no such element", "t_other", [](BookPage&) {}},
        {"no window", "t_loginname", [](BookPage& p) { p.DestroyWindow(); }},
    };
    for (const Case& c : cases) {
        // A new window for each row, because arrange leaves it loading, failed, on a foreign page
        // or destroyed.
        BookPage window;
        window.SetPageAccess({skin.Folder(), kService});
        ASSERT_TRUE(window.Create());
        // Loading is finished and the field set before arrange runs, so each row starts from a
        // state in which access would work and changes one thing.
        window.Page().FinishLoad();
        window.Page().SetElement(c.pageHolds, "kept", true);
        c.arrange(window);
        // nullopt and not an empty text or false, which would be valid contents of a field that
        // could be read.
        EXPECT_EQ(window.GetElementValue("t_loginname"), std::nullopt) << c.name;
        EXPECT_EQ(window.GetElementChecked("t_loginname"), std::nullopt) << c.name;
        EXPECT_FALSE(window.SetElementValue("t_loginname", "changed")) << c.name;
        EXPECT_FALSE(window.SetElementChecked("t_loginname", false)) << c.name;
        // After DestroyWindow no page is left to inspect. In the other rows the fake still holds
        // the field, so a write that slipped through would show up as a changed value or check
        // mark.
        if (window.GetPage()) {
            EXPECT_EQ(window.Page().ElementValue(c.pageHolds), "kept") << c.name;
            EXPECT_EQ(window.Page().ElementChecked(c.pageHolds), true) << c.name;
        }
    }
}

TEST_F(DHtmlDialogTest, WindowsWithoutMethodsOfferNoWindowExternal) {
    CDHtmlDialog plain;
    plain.Create();
    auto& fake = dynamic_cast<FakePage&>(*plain.GetPage());
    // nullopt means that the page sees no window.external at all, which differs from the empty
    // list that StudyPage gets below.
    EXPECT_EQ(fake.ExternalMethods(), std::nullopt);

    class StudyPage : public CDHtmlDialog {
    public:
        // Offers window.external without adding a method to it, for pages that only test whether
        // it exists.
        StudyPage() { EnableExternal(); }
    } study;
    study.Create();
    EXPECT_EQ(dynamic_cast<FakePage&>(*study.GetPage()).ExternalMethods(), Args{}) << "set, with no methods";
}

TEST_F(DHtmlDialogTest, HostFlagsBecomeThePagesFlags) {
    struct Case {
        unsigned hostFlags;
        bool noSelection;
        bool noScrollBars;
    };
    // 13 and 5 differ only in the bit of value 8, so these two rows tie that bit to the scroll
    // bars. The context menu stays off even with 0.
    for (const Case& c : {Case{13, true, true}, Case{5, true, false}, Case{0, false, false}}) {
        // The page already exists here, so a change of the host flags has to reach a live page and
        // not just the next one created.
        page.SetHostFlags(c.hostFlags);
        const platform::PageFlags& flags = page.Page().Flags();
        EXPECT_EQ(flags.noSelection, c.noSelection) << c.hostFlags;
        EXPECT_EQ(flags.noScrollBars, c.noScrollBars) << c.hostFlags;
        EXPECT_TRUE(flags.noContextMenu) << c.hostFlags;
    }
}

TEST_F(DHtmlDialogTest, TabPagesSwallowTheRightButtonEscAndEnter) {
    // The result tells whether the window swallowed the input. An ordinary key such as 'A' has to
    // stay with the page, or nothing could be typed there.
    EXPECT_TRUE(page.Page().PressRightButton());
    EXPECT_TRUE(page.Page().PressRightButton(true));
    EXPECT_TRUE(page.Page().PressKey(platform::VK_ESCAPE));
    EXPECT_TRUE(page.Page().PressKey(platform::VK_RETURN));
    EXPECT_FALSE(page.Page().PressKey('A'));

    CDHtmlDialog plain;
    plain.Create();
    auto& fake = dynamic_cast<FakePage&>(*plain.GetPage());
    EXPECT_FALSE(fake.PressKey(platform::VK_ESCAPE)) << "others filter nothing by default";
    EXPECT_FALSE(fake.PressRightButton());
}

TEST_F(DHtmlDialogTest, TheErrorPageIsShownOncePerWindow) {
    page.SetErrorPage("NetError.htm");
    page.Navigate(std::string(kService) + "/booklist");
    // The failed load makes the window navigate to the error page by itself, so the current
    // address changes without a call to Navigate.
    page.Page().FailLoad("Could not connect");
    EXPECT_TRUE(page.HasShownErrorPage());
    EXPECT_EQ(page.GetCurrentUrl(), platform::FileUrl(skin.Html("NetError.htm")));

    page.Navigate(std::string(kService) + "/booklist");
    page.Page().FailLoad("Could not connect");
    EXPECT_EQ(page.GetCurrentUrl(), std::string(kService) + "/booklist") << "not a second time";
    // BookPage.htm, the service page, NetError.htm and the service page again make four. A second
    // error page would have been the fifth.
    EXPECT_EQ(page.Page().Navigations().size(), 4u);
}

TEST_F(DHtmlDialogTest, WithoutAnErrorPageAFailedNavigationStays) {
    // Counted first because SetUp has already caused one navigation; the failure must not add
    // another.
    const std::size_t before = page.Page().Navigations().size();
    page.Page().FailLoad();
    EXPECT_FALSE(page.HasShownErrorPage());
    EXPECT_EQ(page.Page().Navigations().size(), before);
}

TEST_F(DHtmlDialogTest, ThePageGoesWithTheWindow) {
    page.DestroyWindow();
    EXPECT_EQ(page.GetPage(), nullptr);
    EXPECT_EQ(page.CallScript("anything"), std::nullopt);
}

// Where windows are put on the display: parts and modeless pages inside the
// toplevel frame they belong to, modal pages in a toplevel of their own.
class RecordingDisplay final : public platform::Display {
public:
    bool IsHeadless() const override { return true; }
    platform::Rect WorkArea() const override { return {0, 0, 800, 600}; }
    // Without a peer the windows have nothing on a screen, and the log alone tells where each
    // would have been put.
    std::unique_ptr<platform::WindowPeer> CreateToplevel(platform::MessageWindow& window) override {
        log.push_back("toplevel " + window.GetWindowText());
        return nullptr;
    }
    std::unique_ptr<platform::WindowPeer> CreateChild(platform::MessageWindow& window,
                                                      platform::MessageWindow& frame) override {
        log.push_back("child " + window.GetWindowText() + " in " + frame.GetWindowText());
        return nullptr;
    }
    std::unique_ptr<platform::Page> CreatePage(platform::MessageWindow& host, platform::MessageWindow* frame,
                                               const platform::PageAccess& access) override {
        // frame is null for a page that gets a toplevel of its own, and the log then says "alone".
        log.push_back("page " + host.GetWindowText() + (frame ? " in " + frame->GetWindowText() : " alone"));
        return std::make_unique<FakePage>(access);
    }
    std::vector<std::string> log;
};

TEST(DialogPlacement, ChildrenSitInTheirToplevelFrame) {
    platform::ScopedUiLoop loop;
    auto display = std::make_shared<RecordingDisplay>();
    // The restoring call stands at the end of the test, so the checks in between use EXPECT: a
    // failing ASSERT would return early and leave this display installed for later tests.
    auto previous = platform::InstallDisplay(display);
    {
        // The windows live in an inner block so that they are destroyed while the recording
        // display is still installed.
        CCommonDlg frame(0, "Frame");
        frame.Create();
        CDHtmlDialog inner(frame.Handle(), "Inner");
        inner.Create();
        CPngBtn part;
        part.SetWindowText("Part");
        part.Create(inner.Handle());  // a part on a page still sits in the frame
        class ModalPage : public CDHtmlDialog {
        public:
            explicit ModalPage(platform::HWND parent) : CDHtmlDialog(parent, "StudyDlg") {}
            bool OnInitDialog() override {
                // Ends the run during its own set-up, so DoModal returns 1 without any input.
                EndDialog(1);
                return true;
            }
        } modal(inner.Handle());
        EXPECT_EQ(modal.DoModal(), 1);
        // The part's parent is inner, yet it is logged in Frame: placement goes up to the
        // toplevel. The modal page also has inner as its parent but stands alone.
        EXPECT_EQ(display->log,
                  (Args{"toplevel Frame", "page Inner in Frame", "child Part in Frame", "page StudyDlg alone"}));
        EXPECT_TRUE(inner.IsWindowEnabled()) << "enabled again after the modal run";
        // Destroying the frame takes inner with it and, through inner, the part. The C++ objects
        // are still in scope and can be asked whether their windows exist.
        frame.DestroyWindow();
        EXPECT_FALSE(inner.IsCreated());
        EXPECT_FALSE(part.IsCreated());
    }
    platform::InstallDisplay(previous);
}

}  // namespace
