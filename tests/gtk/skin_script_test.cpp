// The skin's shared stylesheet and script in a real WebKit page: outside
// text stays text, phonetic references become characters, Enter runs the
// page's action but not while an input method composes, the loading overlay
// says what is happening. The page sits in a plan-editor frame drawn from the
// real skin, and its screenshots are left under artifacts/skin/.
//
// WebKit hands mouse and key events to the page on queues of their own, so
// a key typed after a click can reach the page first: every click waits
// until the page has had it. That something did not happen is shown by a
// later event of the same queue that must come after it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/app/PathConfig.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/DHtmlDialog.h"
#include "ui/FrameMessages.h"
#include "ui/PngBtn.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using lexmora_test::ClickAt;
using lexmora_test::WaitFor;
using lexmora_test::Xdotool;

// The plan editor's geometry: a 512 x 290 frame, its page at (7, 30)-(505, 283).
constexpr platform::Rect kFrame{80, 60, 512, 290};
// Width and height follow from those corners: 505 - 7 = 498 and 283 - 30 = 253.
constexpr platform::Rect kPage{7, 30, 498, 253};

class PlanFrame : public CCommonDlg {
public:
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetTitle("创建计划");
        SetBkImage("study_scheme.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        platform::PostMessage(Handle(), WM_INITFACE);
        return true;
    }
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& wParam, const platform::Param& lParam) override {
        if (msg != WM_INITFACE) return CCommonDlg::OnMessage(msg, wParam, lParam);
        quit.SetNormalImage(GetImageFolder() + "quit1.png");
        quit.SetPressedImage(GetImageFolder() + "quit2.png");
        quit.SetHoverImage(GetImageFolder() + "quit3.png");
        quit.SetIndex(kClosePart);
        quit.Create(Handle());
        const platform::Rect size = quit.GetWindowRect();
        quit.MoveWindow(kFrame.width - 50, 0, size.width, size.height);
        quit.ShowWindow(true);
        built = true;
        return 0;
    }
    CPngBtn quit;
    bool built = false;
};

class ScriptPage : public CDHtmlDialog {
public:
    explicit ScriptPage(platform::HWND parent) : CDHtmlDialog(parent, "ScriptPage") {
        // The only method this class offers to the page's script; the test of host calls relies on
        // other names being refused.
        AddExternalMethod("studybook", &ScriptPage::studybook);
    }
    bool OnInitDialog() override {
        SetHostFlags(13);
        return true;
    }
    // Counts finished loads; SetUp waits for the first one before it calls a function of the page.
    void OnDocumentComplete(const std::string&) override { ++completed; }
    // Joins both arguments into one string, so a call with "B01" and 3 is recorded as "B01 3".
    void studybook(std::string code, short unit) { calls.push_back(code + " " + std::to_string(unit)); }

    // Calls a function of the test page by name. A call without a result gives "<failed>", which
    // matches none of the expected answers.
    std::string Call(const std::string& name, const std::vector<std::string>& args = {}) {
        return CallScriptArgs(name, args).value_or("<failed>");
    }
    int completed = 0;
    std::vector<std::string> calls;
};

// A copy of the skin the program finds beside itself, with the test page in html/.
void CopySkinInto(const lexmora_test::TempSkin& skin) {
    const fs::path real = CPathConfig::GetInstance().GetSkinDir();
    for (const char* folder : {"css", "js", "img"}) {
        fs::copy(real / folder, fs::path(skin.Folder()) / folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    // The real html folder is not copied: the one page needed is the fixture, placed where
    // NavigateLocal will look for it.
    fs::copy_file(fs::path(LEXMORA_TEST_FIXTURES) / "skin/shared_script.htm", skin.Html("shared_script.htm"));
}

class SharedScript : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path real = CPathConfig::GetInstance().GetSkinDir();
        ASSERT_TRUE(fs::is_regular_file(real / "js/lexmora.js")) << "the skin beside the test program: " << real;
        // The skin has to be complete before the frame is created, because the frame and its
        // button load their pictures from it.
        CopySkinInto(skin);
        ASSERT_TRUE(frame.Create());
        frame.ShowWindow(true);
        // WaitFor has to let the posted WM_INITFACE through; until then the frame has no close
        // button and would be photographed without it.
        ASSERT_TRUE(WaitFor([&] { return frame.built; }));
        ASSERT_TRUE(page.Create());
        page.MoveWindow(kPage.x, kPage.y, kPage.width, kPage.height);
        page.ShowWindow(true);
        page.NavigateLocal("shared_script.htm");
        ASSERT_TRUE(WaitFor([&] { return page.completed > 0; }));
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame, 5s));
    }

    // Clicks the middle of a page element, as the pupil would, without
    // waiting for the page to have it.
    bool ClickOnly(const std::string& id) {
        std::istringstream at(page.Call("centreOf", {id}));
        int x = 0;
        int y = 0;
        if (!(at >> x >> y)) return false;
        return ClickAt(kFrame.x + kPage.x + x, kFrame.y + kPage.y + y);
    }

    // Clicks an element and waits until the page has had the click.
    bool ClickElement(const std::string& id) {
        const std::string before = page.Call("clickCount", {id});
        return ClickOnly(id) && WaitFor([&] { return page.Call("clickCount", {id}) != before; });
    }

    // Types into the focused field and waits until the field holds what it
    // should then: every key before it has been handled.
    bool TypeAndWait(const std::string& text, const std::string& field, const std::string& value) {
        return Xdotool({"type", "--delay", "20", text}) &&
               WaitFor([&] { return page.Call("valueOf", {field}) == value; });
    }

    void Screenshot(const std::string& name) {
        const fs::path folder = lexmora_test::ArtifactFolder() / "skin";
        fs::create_directories(folder);
        EXPECT_TRUE(platform::gtk::WaitUntilPainted(frame, 5s));
        EXPECT_TRUE(platform::gtk::SaveScreenshot(frame, (folder / name).string()));
    }

    lexmora_test::TempSkin skin;
    PlanFrame frame;
    // Declared after the frame, whose handle it takes on construction; it is also destroyed before
    // the frame.
    ScriptPage page{frame.Handle()};
};

TEST_F(SharedScript, OutsideTextShowsAsTheCharactersItIs) {
    const std::vector<std::string> texts = {
        "apple",
        "<b>bold</b>",
        "<img src=\"x\" onerror=\"window.hacked = true\">",
        "<script>window.hacked = true</script>",
        "&lt;&amp;&#601;",
        "学习 ü \"quoted\" 'single'",
        "",
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(page.Call("put", {"WORD", text}), "ok");
        EXPECT_EQ(page.Call("textOf", {"WORD"}), text);
        EXPECT_EQ(page.Call("elementsIn", {"WORD"}), "0") << text;
    }
    EXPECT_EQ(page.Call("addItem", {"LIST", "<i onmouseover=\"window.hacked = true\">memo</i>"}), "ok");
    EXPECT_EQ(page.Call("elementsIn", {"LIST"}), "1") << "the list item only";
    EXPECT_EQ(page.Call("empty", {"SIDE", "<u>没有生词</u>"}), "ok");
    EXPECT_EQ(page.Call("textOf", {"SIDE"}), "<u>没有生词</u>");
    EXPECT_EQ(page.Call("elementsIn", {"SIDE"}), "1") << "the empty-state box only";
    EXPECT_EQ(page.Call("probeImage"), "ok");
    ASSERT_TRUE(WaitFor([&] { return page.Call("imageProbed") == "true"; })) << "an image that fails after them";
    EXPECT_EQ(page.Call("hacked"), "false");
}

TEST_F(SharedScript, OnlyBreaksInAMeaningBecomeLineBreaks) {
    // `breaks` is compared twice, with the number of line breaks and with the number of all
    // elements. If the two are equal, no other tag was created.
    struct Case {
        std::string meaning;
        std::string text;  // what the element then holds as text
        std::string breaks;
    };
    const std::vector<Case> cases = {
        {"n. 苹果<br>苹果树", "n. 苹果苹果树", "1"},
        {"a<BR>b<br/>c<br />d", "abcd", "3"},
        {"<br>", "", "1"},
        {"x<b>y</b><br>z", "x<b>y</b>z", "1"},
        {"<br onclick=\"window.hacked = true\">", "<br onclick=\"window.hacked = true\">", "0"},
        {"no break", "no break", "0"},
    };
    // For example, x<b>y</b><br>z gives one element, the break, while the b tags remain as text. A
    // br with an attribute is not taken as a break and stays text as well.
    for (const Case& c : cases) {
        EXPECT_EQ(page.Call("putMeaning", {"MEANING", c.meaning}), "ok");
        EXPECT_EQ(page.Call("textOf", {"MEANING"}), c.text) << c.meaning;
        EXPECT_EQ(page.Call("breaksIn", {"MEANING"}), c.breaks) << c.meaning;
        EXPECT_EQ(page.Call("elementsIn", {"MEANING"}), c.breaks) << "nothing but line breaks: " << c.meaning;
    }
    EXPECT_EQ(page.Call("hacked"), "false");
}

TEST_F(SharedScript, PhoneticReferencesBecomeCharacters) {
    struct Case {
        std::string phonetic;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"&#601;", "ə"},
        {"[&#712;&#230;pl]", "[ˈæpl]"},
        {"&#240;&#601;", "ðə"},
        {"&#x259;&#X283;", "əʃ"},
        {"&#128512;", "\xF0\x9F\x98\x80"},  // beyond the 16-bit plane
        {"&#0;", "&#0;"},                   // names no character
        {"&#55296;", "&#55296;"},           // a surrogate
        {"&#1114112;", "&#1114112;"},       // beyond U+10FFFF
        {"&#601", "&#601"},                 // no semicolon: no reference
        {"&amp;", "&amp;"},                 // only numeric references are decoded
        {"&#60;b&#62;", "<b>"},             // a decoded "<" is still text
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page.Call("decoded", {c.phonetic}), c.shown) << c.phonetic;
        EXPECT_EQ(page.Call("putPhonetic", {"PHONETIC", c.phonetic}), "ok");
        EXPECT_EQ(page.Call("textOf", {"PHONETIC"}), c.shown) << c.phonetic;
        EXPECT_EQ(page.Call("elementsIn", {"PHONETIC"}), "0") << c.phonetic;
    }
}

TEST_F(SharedScript, EnterRunsThePagesActionButNotWhileAnInputMethodComposes) {
    ASSERT_TRUE(ClickElement("ANSWER"));
    ASSERT_EQ(page.Call("focused"), "ANSWER");
    ASSERT_TRUE(TypeAndWait("apple", "ANSWER", "apple"));
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(WaitFor([&] { return page.Call("actionCount") == "1"; })) << "a real Enter in the answer field";

    struct Case {
        const char* what;
        const char* keyCode;
        const char* isComposing;
        const char* actions;  // after the key
    };
    const Case cases[] = {
        {"the input method's Enter (keyCode 229)", "229", "false", "1"},
        {"an Enter while composing", "13", "true", "1"},
        {"a plain Enter", "13", "false", "2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(page.Call("syntheticEnter", {c.keyCode, c.isComposing}), std::string(c.keyCode) + " " + c.isComposing)
            << "the key event as an input method sends it";
        EXPECT_EQ(page.Call("actionCount"), c.actions) << c.what;
    }

    EXPECT_EQ(page.Call("compose", {"compositionstart"}), "ok");
    page.Call("syntheticEnter", {"13", "false"});
    EXPECT_EQ(page.Call("actionCount"), "2") << "between compositionstart and compositionend";
    EXPECT_EQ(page.Call("compose", {"compositionend"}), "ok");
    page.Call("syntheticEnter", {"13", "false"});
    EXPECT_EQ(page.Call("actionCount"), "3") << "after the composition";

    // Where Enter means something else already: the key typed after it
    // lands on the next line once the Enter has been handled.
    EXPECT_EQ(page.Call("reveal", {"NOTE"}), "ok");
    ASSERT_TRUE(ClickElement("NOTE"));
    ASSERT_EQ(page.Call("focused"), "NOTE");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    ASSERT_TRUE(TypeAndWait("x", "NOTE", "\nx"));
    EXPECT_EQ(page.Call("actionCount"), "3") << "a line break in the text area";

    // A check box has no Enter of its own: one ticked with the mouse keeps
    // the focus, and Enter still runs the page's action.
    EXPECT_EQ(page.Call("reveal", {"AGREE"}), "ok");
    ASSERT_TRUE(ClickElement("AGREE"));
    ASSERT_EQ(page.Call("focused"), "AGREE");
    ASSERT_TRUE(Xdotool({"key", "Return"}));
    EXPECT_TRUE(WaitFor([&] { return page.Call("actionCount") == "4"; })) << "Enter on a ticked check box";

    EXPECT_EQ(page.Call("focusOn", {"REMEMBER"}), "REMEMBER");
    page.Call("syntheticEnter", {"13", "false"});
    EXPECT_EQ(page.Call("actionCount"), "4") << "a focused button's own Enter";
}

TEST_F(SharedScript, EscClosesButNotWhileAnInputMethodComposes) {
    ASSERT_TRUE(ClickElement("ANSWER"));
    ASSERT_EQ(page.Call("focused"), "ANSWER");
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    ASSERT_TRUE(WaitFor([&] { return page.Call("closeCount") == "1"; }));
    EXPECT_EQ(page.Call("actionCount"), "0") << "Esc is not the main action";
    EXPECT_EQ(page.Call("compose", {"compositionstart"}), "ok");
    ASSERT_TRUE(Xdotool({"key", "Escape"}));
    ASSERT_TRUE(TypeAndWait("z", "ANSWER", "z")) << "a key after the Esc";
    EXPECT_EQ(page.Call("closeCount"), "1") << "Esc ends the composition, not the window";
}

TEST_F(SharedScript, TheLoadingOverlaySaysWhatIsHappening) {
    EXPECT_EQ(page.Call("loadingShown"), "false");
    EXPECT_EQ(page.Call("loading", {"正在下载教材..."}), "ok");
    EXPECT_EQ(page.Call("loadingShown"), "true");
    EXPECT_EQ(page.Call("loadingText"), "正在下载教材...");
    // Called again without stopLoading in between: the text must be replaced, not added to, and
    // its tags must show as text.
    EXPECT_EQ(page.Call("loading", {"<b>正在更新用户信息...</b>"}), "ok");
    EXPECT_EQ(page.Call("loadingText"), "<b>正在更新用户信息...</b>") << "one overlay, its text replaced, as text";
    Screenshot("shared_script_loading.png");
    EXPECT_EQ(page.Call("stopLoading"), "ok");
    EXPECT_EQ(page.Call("loadingShown"), "false");
}

TEST_F(SharedScript, HostCallsReachTheWindowOnlyForOfferedMethods) {
    EXPECT_EQ(page.Call("callHost", {"studybook", "B01", "3"}), "true");
    // The script's call may reach the window after callHost has returned, so the recorded call is
    // waited for. The unit goes out as the text "3" and arrives as a short.
    ASSERT_TRUE(WaitFor([&] { return !page.calls.empty(); }));
    EXPECT_EQ(page.calls, std::vector<std::string>{"B01 3"});
    // ScriptPage never registers this name, so the page's helper answers false instead of calling
    // the host.
    EXPECT_EQ(page.Call("callHost", {"returnlogin", "x", ""}), "false") << "not offered to this page";
}

TEST_F(SharedScript, ADisabledButtonTakesNoClick) {
    EXPECT_EQ(page.Call("enable", {"NEXT", "false"}), "true");
    ASSERT_TRUE(ClickOnly("NEXT"));
    ASSERT_TRUE(ClickElement("REMEMBER")) << "a click after it";
    EXPECT_EQ(page.Call("clickCount", {"NEXT"}), "0");
    EXPECT_EQ(page.Call("enable", {"NEXT", "true"}), "false");
    ASSERT_TRUE(ClickElement("NEXT"));
    EXPECT_TRUE(WaitFor([&] { return page.Call("clickCount", {"NEXT"}) == "1"; }));
}

// What a pupil sees: a word card with its phonetic and meaning, buttons in
// their looks (one under the mouse, one disabled), tabs, a list that scrolls
// inside its box; then the same place with nothing in it.
TEST_F(SharedScript, TheSharedLookOnAPage) {
    page.Call("put", {"WORD", "apple"});
    page.Call("putPhonetic", {"PHONETIC", "[&#712;&#230;pl]"});
    page.Call("putMeaning", {"MEANING", "n. 苹果<br>苹果树"});
    for (const char* word : {"banana 香蕉", "orange 橙子", "pear 梨", "grape 葡萄", "peach 桃子", "lemon 柠檬"}) {
        page.Call("addItem", {"LIST", word});
    }
    page.Call("enable", {"NEXT", "false"});
    ASSERT_TRUE(ClickElement("ANSWER"));
    ASSERT_TRUE(TypeAndWait("appl", "ANSWER", "appl"));
    std::istringstream at(page.Call("centreOf", {"REMEMBER"}));
    int x = 0;
    int y = 0;
    ASSERT_TRUE(at >> x >> y);
    ASSERT_TRUE(lexmora_test::PointerAt(kFrame.x + kPage.x + x, kFrame.y + kPage.y + y));
    ASSERT_TRUE(WaitFor([&] { return page.Call("hovered", {"REMEMBER"}) == "true"; })) << "the button under the mouse";
    Screenshot("shared_script_page.png");

    page.Call("empty", {"SIDE", "还没有生词，先去学习新单词吧。"});
    Screenshot("shared_script_empty.png");
}

}  // namespace
