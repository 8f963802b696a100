// The skin's four test pages in WebKit, as the test window calls them: how
// the test pages judge an answer and say so, what they keep from the pupil,
// and that outside text stays text on them and on the result pages.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/app/PathConfig.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/gtk/skin_page.h"
#include "ui/DHtmlDialog.h"

namespace {

using namespace std::chrono_literals;
using lexmora_test::WaitFor;

using lexmora_test::SkinPage;

// Parameterised by the page's file name: each test runs once per name, on a window created and
// loaded for that run alone, so counts, verdicts and rows never carry over from one test to the
// next.
class TestPageInWebKit : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test calls functions
        // on a page that never loaded.
        ASSERT_TRUE(page.Create());
        page.MoveWindow(120, 90, 477, 313);
        page.ShowWindow(true);
        page.NavigateLocal(GetParam());
        // Navigation finishes later, through the UI loop. The counter starts at 0 and rises in
        // OnDocumentComplete, so above 0 means this first load is done and the page's script can
        // be called.
        ASSERT_TRUE(WaitFor([&] { return page.completed > 0; }, 10s)) << GetParam();
    }
    SkinPage page;
};

// What one page must offer: functions are looked up as properties of window, ids with
// getElementById.
struct PageFace {
    const char* page;
    std::vector<std::string> functions;
    std::vector<std::string> ids;
};

// Built on the first call and kept for the whole run, so the returned reference stays valid. The
// shared lists come first because each face copies them.
const std::vector<PageFace>& Faces() {
    static const std::vector<std::string> testFunctions = {
        "setWordsNum",      "setNowPos", "setWrongCount", "setInfo",  "add_textbox_btn",
        "setCaretPosition", "initT",     "test",          "goToNext", "next"};
    static const std::vector<std::string> resultFunctions = {"show_result", "setWordsNum",   "setWrongNum",
                                                             "setTimeMin",  "setTimeSec",    "setTestMark",
                                                             "isPass",      "hideSecondBtn", "showFullMarks"};
    static const std::vector<std::string> resultIds = {"CLOSE", "GOTIT", "SECONDSTUDY", "GOTOWORDPAGE", "TULVEXWANG"};
    static const std::vector<PageFace> faces = {
        {"TestSound.htm", testFunctions, {"CLOSE", "COMMIT", "NEXT", "TESTSOUND", "PLAY", "TEXTBOX"}},
        {"TestChinese.htm", testFunctions, {"CLOSE", "COMMIT", "NEXT", "TESTCHINESE", "PLAY", "TEXTBOX"}},
        {"TestSoundResult.html", resultFunctions, resultIds},
        {"TestChineseResult.html", resultFunctions, resultIds},
    };
    return faces;
}

// Every function the test window calls and every element it answers is on its page.
TEST(TestPagesFace, EachPageHasWhatTheWindowCallsAndAnswers) {
    for (const PageFace& face : Faces()) {
        SCOPED_TRACE(face.page);
        // A new window for each page, since the wait below relies on the counter starting at 0.
        // With a reused window the second wait would pass at once, before its page had loaded.
        SkinPage page;
        ASSERT_TRUE(page.Create());
        page.NavigateLocal(face.page);
        ASSERT_TRUE(WaitFor([&] { return page.completed > 0; }, 10s));
        for (const std::string& name : face.functions) {
            // typeof gives "undefined" for a missing name instead of throwing, so the failure
            // names the function that is absent.
            EXPECT_EQ(page.Eval("typeof window['" + name + "']"), "function") << name;
        }
        for (const std::string& id : face.ids) {
            // The page turns the boolean into text itself, because Eval hands back a string.
            EXPECT_EQ(page.Eval("String(document.getElementById('" + id + "') !== null)"), "true") << id;
        }
        EXPECT_EQ(page.Eval("document.documentElement.lang"), "zh-CN");
    }
}

struct Judgement {
    const char* spelling;
    const char* typed;
    bool right;
};

TEST_P(TestPageInWebKit, JudgesTheTypedAnswerTrimmedAndInAnyCaseAndSaysSo) {
    // Blanks around the answer are dropped, a run of blanks inside counts as one, a curly
    // apostrophe equals a straight one, and case is ignored. An empty answer is simply wrong.
    const std::vector<Judgement> cases = {
        {"apple", "apple", true},          {"apple", "  Apple ", true},   {"apple", "APPLE", true},
        {"apple", "aple", false},          {"apple", "", false},          {"apple", "apples", false},
        {"ice cream", "ice  cream", true}, {"don't", "don\u2019t", true}, {"T-shirt", "t-shirt", true},
    };
    for (const Judgement& c : cases) {
        SCOPED_TRACE(std::string(c.spelling) + " / '" + c.typed + "'");
        // The same page serves all the cases, called in the window's order for each new word. The
        // empty-box check therefore proves that add_textbox_btn clears the answer typed in the
        // case before.
        page.Call("setInfo", {c.spelling, "n. 意思"});
        page.Call("add_textbox_btn", {c.spelling});
        EXPECT_EQ(page.Eval("document.getElementById('TEXTBOX').value"), "") << "every word starts with an empty box";
        ASSERT_TRUE(page.SetElementValue("TEXTBOX", c.typed));
        EXPECT_EQ(page.Call("test"), c.right ? "true" : "false");
        const std::string said = page.TextOf("verdict");
        // Searched for rather than compared whole, because the verdict may say more, such as the
        // right spelling after a wrong answer.
        EXPECT_NE(said.find(c.right ? "答对了" : "不对哦"), std::string::npos) << said;
    }
}

TEST_P(TestPageInWebKit, CountsAWrongWordOnceAndTakesTheWindowsCountsAsTheyCome) {
    page.Call("setWordsNum", {"10"});
    page.Call("setNowPos", {"3"});
    page.Call("setWrongCount", {"1"});
    page.Call("add_textbox_btn", {"pear"});
    page.SetElementValue("TEXTBOX", "paer");
    // Judging the same wrong answer twice must add one only: the count given as 1 becomes 2, not
    // 3.
    page.Call("test");
    page.Call("test");
    EXPECT_EQ(page.TextOf("wrongCount"), "2");
    EXPECT_EQ(page.TextOf("nowPos"), "3");
    EXPECT_EQ(page.TextOf("wordsNum"), "10");
    // Moving on clears the verdict, so the old judgement does not stand beside the next word.
    page.Call("next");
    EXPECT_EQ(page.TextOf("verdict"), "");
}

TEST_P(TestPageInWebKit, KeepsTheSpellingFromThePupilUntilTheAnswerIsJudged) {
    page.Call("setInfo", {"zebra", "<img src=x onerror=\"window.hacked=1\">斑马"});
    page.Call("add_textbox_btn", {"zebra"});
    page.Call("setCaretPosition");
    EXPECT_EQ(page.Eval("document.activeElement.id"), "TEXTBOX");
    // innerText holds the text as the page renders it, and -1 is indexOf's answer for "not found".
    EXPECT_EQ(page.Eval("String(document.body.innerText.indexOf('zebra'))"), "-1");
    EXPECT_EQ(page.Eval("String(document.getElementsByTagName('img').length)"), "0") << "the meaning is text";
    // The box is still empty here, so this judges a wrong answer, and the verdict then reveals the
    // spelling.
    page.Call("test");
    EXPECT_NE(page.TextOf("verdict").find("zebra"), std::string::npos);
    // An image that cannot load fails after any made before it would have.
    page.Eval(
        "(function () { window.probed = false; const i = new Image(); i.onerror = () => { window.probed = true; }; "
        "i.src = 'x'; return ''; })()");
    ASSERT_TRUE(lexmora_test::WaitFor([&] { return page.Eval("String(window.probed)") == "true"; }));
    // If the handler never ran, window.hacked is undefined and the strict comparison gives false.
    EXPECT_EQ(page.Eval("String(window.hacked === 1)"), "false");
}

// GoogleTest allows only letters, digits and underscores in these names, so the part from the dot
// on is cut: "TestSound.htm" becomes "TestSound".
INSTANTIATE_TEST_SUITE_P(Pages, TestPageInWebKit, ::testing::Values("TestSound.htm", "TestChinese.htm"),
                         [](const auto& p) { return std::string(p.param).substr(0, std::string(p.param).find('.')); });

// Adds nothing to the loading. A suite of its own lets these tests run on the result pages while
// the judging tests keep to theirs.
class ResultPageInWebKit : public TestPageInWebKit {};

TEST_P(ResultPageInWebKit, ShowsTheWrongWordsAsTextAndSaysWhetherTheTestPassed) {
    EXPECT_EQ(page.TextOf("allRight"), "没有写错的单词，真棒！") << "before any row";
    // The last argument is what the pupil typed. A row shows word, typed answer and meaning in
    // that order, and an answer of blanks only shows as （没有写）.
    page.Call("show_result", {"pear", "pear", "n. 梨", "<b>paer</b>"});
    page.Call("show_result", {"grape", "grape", "n. 葡萄", "  "});
    page.Call("setTestMark", {"89"});
    // The verdict follows the mark passed to isPass, not the 89 set before: 89 fails, 90 is the
    // lowest pass, and the second call replaces the first sentence.
    EXPECT_EQ(page.Call("isPass", {"89"}), "false");
    EXPECT_EQ(page.TextOf("verdict"), "还没过关，90 分才能过关，再试一次吧。");
    EXPECT_EQ(page.Call("isPass", {"90"}), "true");
    EXPECT_EQ(page.TextOf("verdict"), "恭喜过关！");
    EXPECT_EQ(page.TextOf("rows"), "pear<b>paer</b>n. 梨grape（没有写）n. 葡萄");
    EXPECT_EQ(page.Eval("String(document.getElementById('rows').getElementsByTagName('b').length)"), "0");
    EXPECT_EQ(page.Eval("String(document.getElementById('list').hidden)"), "false");
    EXPECT_EQ(page.Eval("String(document.getElementById('allRight').hidden)"), "true");

    EXPECT_EQ(page.Eval("String(document.getElementById('SECONDSTUDY').hidden)"), "false");
    page.Call("hideSecondBtn");
    EXPECT_EQ(page.Eval("String(document.getElementById('SECONDSTUDY').hidden)"), "true");
    // The pass at 90 above did not reveal this box; it takes showFullMarks.
    EXPECT_EQ(page.Eval("String(document.getElementById('fullMarks').hidden)"), "true");
    page.Call("showFullMarks");
    EXPECT_EQ(page.Eval("String(document.getElementById('fullMarks').hidden)"), "false");
}

// A unit's five words all written wrong show whole, without scrolling: the
// fifth row inside the list's visible box, no row cut at its bottom.
TEST_P(ResultPageInWebKit, FiveWrongWordsShowWholeWithoutScrolling) {
    const std::vector<std::vector<std::string>> wrong = {
        {"hello", "hello", "int. 你好", "helo"},   {"ruler", "ruler", "n. 尺子", "ruller"},
        {"pencil", "pencil", "n. 铅笔", "pensil"}, {"eraser", "eraser", "n. 橡皮", ""},
        {"crayon", "crayon", "n. 蜡笔", "creyon"},
    };
    // Each inner list is the complete argument list of one show_result call, in the function's own
    // order.
    for (const auto& row : wrong) page.Call("show_result", row);
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"setWordsNum", "5"},
                                                                                      {"setWrongNum", "5"},
                                                                                      {"setTimeMin", "1"},
                                                                                      {"setTimeSec", "40"},
                                                                                      {"setTestMark", "0"},
                                                                                      {"isPass", "0"}}) {
        page.Call(name, {value});
    }
    // One call returns all five numbers, so they describe the same layout. Both rectangles are in
    // viewport coordinates and can be compared directly.
    const std::string geometry = page.Eval(
        "(function(){var box=document.querySelector('.words').getBoundingClientRect();"
        "var rows=document.querySelectorAll('#rows tr');var last=rows[rows.length-1].getBoundingClientRect();"
        "return rows.length+' '+Math.round(last.top)+' '+Math.round(last.bottom)+' '+Math.round(box.top)+' '+"
        "Math.round(box.bottom);})()");
    std::istringstream read(geometry);
    int rows = 0, top = 0, bottom = 0, boxTop = 0, boxBottom = 0;
    // Text that is not five numbers, such as "<failed>", stops the test here and is printed.
    ASSERT_TRUE(read >> rows >> top >> bottom >> boxTop >> boxBottom) << geometry;
    EXPECT_EQ(rows, 5);
    // The row must end at least one rounded pixel above the box's bottom: with the box ending at
    // 200, 199 passes and 200 does not.
    EXPECT_LE(bottom, boxBottom - 1) << "the fifth row is cut: " << geometry;
    // The page's name goes into the file name, so the two result pages do not overwrite each
    // other's screenshot.
    const std::string name = std::string(GetParam()).substr(0, std::string(GetParam()).find('.'));
    const auto folder = lexmora_test::ArtifactFolder() / "tests";
    std::filesystem::create_directories(folder);
    // Script changes reach the screen only with a later paint, so the capture waits for it.
    EXPECT_TRUE(platform::gtk::WaitUntilPainted(page, std::chrono::seconds(5)));
    EXPECT_TRUE(platform::gtk::SaveScreenshot(page, (folder / (name + "_five_wrong.png")).string()));
}

TEST_P(ResultPageInWebKit, FullMarksShowNoListButASentence) {
    // No show_result call comes first, as there are no wrong words, so the list has no rows to
    // show.
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{{"setWordsNum", "5"},
                                                                                      {"setWrongNum", "0"},
                                                                                      {"setTimeMin", "1"},
                                                                                      {"setTimeSec", "7"},
                                                                                      {"setTestMark", "100"},
                                                                                      {"isPass", "100"}}) {
        page.Call(name, {value});
    }
    page.Call("hideSecondBtn");
    page.Call("showFullMarks");
    EXPECT_EQ(page.Eval("String(document.getElementById('list').hidden)"), "true");
    const std::string name = std::string(GetParam()).substr(0, std::string(GetParam()).find('.'));
    const auto folder = lexmora_test::ArtifactFolder() / "tests";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::gtk::WaitUntilPainted(page, 5s));
    EXPECT_TRUE(platform::gtk::SaveScreenshot(page, (folder / (name + "_full_marks.png")).string()));
}

INSTANTIATE_TEST_SUITE_P(Pages, ResultPageInWebKit, ::testing::Values("TestSoundResult.html", "TestChineseResult.html"),
                         [](const auto& p) { return std::string(p.param).substr(0, std::string(p.param).find('.')); });

}  // namespace
