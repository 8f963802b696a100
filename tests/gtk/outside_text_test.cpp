// Every page of the skin that shows outside text (words, meanings, phonetic
// transcriptions, memos, user, textbook and unit names, service texts), in
// WebKit, filled through the functions its window calls with texts that hold
// markup and script: each text shows as the characters it is, nothing of it
// becomes an element and none of its script runs. Also what the
// unfamiliar-word page says of a word without memos after an offline login.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/gtk/skin_page.h"
#include "ui/DHtmlDialog.h"

namespace {

using namespace std::chrono_literals;
using lexmora_test::WaitFor;

using lexmora_test::SkinPage;

// A JavaScript string literal of the text.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    return quoted + "\"";
}

// Markup that would become an element, script that would run, and a
// reference the HTML parser would decode: each must show as written.
const std::string kImage = "<img src=\"x\" onerror=\"window.hacked=1\">";
const std::string kBold = "<b id=\"planted\">粗</b>";
const std::string kScript = "<script>window.hacked=1</script>";
const std::string kReference = "a&lt;b";

// An outside text as hostile as it comes, named so that the page's copy of it can be found.
std::string Hostile(const std::string& name) {
    return name + kImage + kBold + kScript + kReference;
}

struct ScriptCall {
    std::string function;
    std::vector<std::string> args;
};

struct PageCase {
    const char* page;
    std::vector<ScriptCall> calls;
    std::vector<std::string> shown;  // texts the page shows as they are
};

const std::vector<PageCase>& PageCases() {
    const std::string unit = "pep3a_unit_00001";
    static const std::vector<PageCase> cases = {
        {"BookPage.htm",
         {{"setBookName", {Hostile("书名")}},
          {"setUnitList", {"1", unit, "1", Hostile("单元名"), "1", "95"}},
          {"setFirstUnit", {}},
          {"showWrodsList", {Hostile("单词"), "&#60;i id=&#34;planted&#34;&#62;", Hostile("词义"), "0", "1"}},
          {"showSecWrodsList", {Hostile("生词"), "[&#601;]", Hostile("生词义"), "0", unit + "_01"}},
          {"DispCount", {Hostile("次数")}}},
         {Hostile("书名"), Hostile("单元名"), Hostile("单词"), Hostile("词义"), Hostile("生词"), Hostile("生词义"),
          "<i id=\"planted\">"}},
        {"Study.htm",
         {{"setDlgTitle", {Hostile("标题")}},
          {"setDlgTitle2", {Hostile("教材"), "1"}},
          {"setInfo", {Hostile("意思"), Hostile("拼写"), "&#60;b id=&#34;planted&#34;&#62;"}},
          {"add_textbox_btn", {Hostile("拼写")}}},
         {Hostile("标题"), Hostile("教材"), Hostile("意思"), Hostile("拼写"), "<b id=\"planted\">"}},
        {"TodayUnfamiliarWords.html",
         {{"wordcount", {"1"}},
          {"addRow", {Hostile("拼写"), Hostile("例句"), Hostile("意思"), Hostile("日期")}},
          {"setShowBox", {Hostile("提示")}}},
         {Hostile("拼写"), Hostile("例句"), Hostile("意思"), Hostile("日期"), Hostile("提示")}},
        {"MyUnfamiliarWords.html",
         {{"setUnfamiliarWordsCount", {"1", Hostile("日期")}},
          {"addRow", {Hostile("代码"), Hostile("拼写"), "1", "2", "1"}},
          {"InitUnfamiliarWords", {""}},
          {"loadinfo", {Hostile("昵称"), "http://127.0.0.1:9/a.png", Hostile("巧记"), "1", "2", "m_good", "m_bad"}},
          {"loadcaption", {"巧计单词:<font color='0066cc'>" + Hostile("代码") + "</font>"}}},
         {Hostile("日期"), Hostile("拼写"), Hostile("昵称"), Hostile("巧记")}},
        // The spelling shows in the verdict on a wrong answer.
        {"TestChinese.htm",
         {{"setInfo", {Hostile("拼写"), Hostile("意思")}}, {"add_textbox_btn", {Hostile("拼写")}}, {"test", {}}},
         {Hostile("意思"), Hostile("拼写")}},
        {"TestSound.htm",
         {{"setInfo", {Hostile("拼写")}}, {"add_textbox_btn", {Hostile("拼写")}}, {"test", {}}},
         {Hostile("拼写")}},
        {"TestChineseResult.html",
         {{"show_result", {Hostile("拼写"), Hostile("拼写"), Hostile("意思"), Hostile("写的")}}},
         {Hostile("拼写"), Hostile("意思"), Hostile("写的")}},
        {"TestSoundResult.html",
         {{"show_result", {Hostile("拼写"), Hostile("拼写"), Hostile("意思"), Hostile("写的")}}},
         {Hostile("拼写"), Hostile("意思"), Hostile("写的")}},
        {"login.htm",
         {{"SetOneUser", {Hostile("昵称"), Hostile("用户"), "secret"}},
          {"UserInfoFinish", {}},
          {"openList", {}},
          {"setShowPic", {}},
          {"setProgressInfo", {Hostile("状态")}}},
         {Hostile("昵称"), Hostile("用户"), Hostile("状态")}},
        {"studyscheme.htm", {{"setbookname", {Hostile("书名")}}}, {Hostile("书名")}},
        {"newuser_main.htm", {{"DispCount", {Hostile("次数")}}}, {Hostile("次数")}},
    };
    return cases;
}

class OutsideText : public ::testing::TestWithParam<PageCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.Create());
        page.MoveWindow(100, 80, 760, 480);
        page.ShowWindow(true);
        page.NavigateLocal(GetParam().page);
        ASSERT_TRUE(WaitFor([&] { return page.completed > 0; }, 10s)) << GetParam().page;
    }
    SkinPage page;
};

TEST_P(OutsideText, StaysTextOnThePage) {
    const PageCase& c = GetParam();
    for (const ScriptCall& call : c.calls) {
        EXPECT_EQ(page.Eval("typeof window['" + call.function + "']"), "function") << call.function;
        page.Call(call.function, call.args);
    }
    // A picture of the same address asked for after the calls fails after any
    // planted one would have: once its error has come, a planted handler
    // would have run.
    page.Eval("(function(){var i=new Image();i.onerror=function(){window.afterPlanted=1;};i.src='x';return '';})()");
    ASSERT_TRUE(WaitFor([&] { return page.Eval("String(window.afterPlanted)") == "1"; }, 10s))
        << "no error for the picture";
    EXPECT_EQ(page.Eval("String(window.hacked)"), "undefined") << "outside script ran";
    EXPECT_EQ(page.Eval("String(document.querySelectorAll('img[src=\"x\"], #planted').length)"), "0")
        << "outside markup became an element";
    EXPECT_EQ(page.Eval("String(Array.from(document.scripts).filter(function(s){"
                        "return s.textContent.indexOf('window.hacked=1') >= 0;}).length)"),
              "0")
        << "outside script became a script element";
    for (const std::string& text : c.shown) {
        EXPECT_EQ(page.Eval("String(document.body.textContent.indexOf(" + Quoted(text) + ") >= 0)"), "true")
            << "not shown as written: " << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, OutsideText, ::testing::ValuesIn(PageCases()), [](const auto& p) {
    std::string name = p.param.page;
    return name.substr(0, name.find('.'));
});

// A word without memos: after an offline login the page cannot know, so it
// says the memos could not be loaded, not that the word has none.
TEST(UnfamiliarWordsPage, AWordWithoutMemosAfterAnOfflineLoginSaysTheyCannotBeLoaded) {
    SkinPage page;
    ASSERT_TRUE(page.Create());
    page.MoveWindow(100, 80, 584, 388);
    page.ShowWindow(true);
    page.NavigateLocal("MyUnfamiliarWords.html");
    ASSERT_TRUE(WaitFor([&] { return page.completed > 0; }, 10s));
    page.Call("setUnfamiliarWordsCount", {"1", "2027年01月02日"});
    page.Call("addRow", {"pep3a_unit_00001_01", "hello", "1", "3", "0"});
    page.Call("addSpaceRow", {"7"});
    struct Case {
        const char* hint;
        const char* says;
    };
    for (const Case& c : {Case{"", "这个单词还没有记忆技巧。"},
                          Case{"offline", "离线登录时无法加载记忆技巧，联网登录后再来看看吧。"}}) {
        page.Call("InitUnfamiliarWords", {c.hint});
        page.Call("loadcaption", {"巧计单词:<font color='0066cc'>pep3a_unit_00001_01</font>"});
        EXPECT_EQ(page.Eval("document.querySelector('#memoList .memo-hint').textContent"), c.says) << c.hint;
    }
    const auto folder = lexmora_test::ArtifactFolder() / "review";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(platform::gtk::WaitUntilPainted(page, 5s));
    EXPECT_TRUE(platform::gtk::SaveScreenshot(page, (folder / "unfamiliar_words_offline_memos.png").string()));
}

}  // namespace
