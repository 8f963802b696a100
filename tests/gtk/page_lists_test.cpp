// The skin's lists in WebKit on a real display, filled in one call (the
// rows as one JSON array) next to the same rows one call each: the review
// lists, the memo panel and the textbook page's word lists come out the same
// (rows, their order, their texts, outside text as text), and the
// unfamiliar-word list keeps its scroll position over a fill in place. The
// screenshots of the filled pages are left under artifacts/lists/.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/app/PathConfig.h"
#include "pages/PageCall.h"
#include "platform/gtk/DisplayProbe.h"
#include "tests/gtk/gtk_fixture.h"
#include "tests/ui/skin_fixture.h"
#include "ui/CommonDlg.h"
#include "ui/DHtmlDialog.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using lexmora_test::WaitFor;
using Rows = std::vector<std::vector<std::string>>;

// The main window's size and its page rectangle.
constexpr platform::Rect kFrame{40, 40, 802, 502};
constexpr platform::Rect kPage{6, 85, 584, 388};

class MainFrame : public CCommonDlg {
public:
    MainFrame() : CCommonDlg(0, "Quorvel") {}
    bool OnInitDialog() override {
        CCommonDlg::OnInitDialog();
        SetBkImage("bg1.png");
        DrawFrame(kFrame.x, kFrame.y, kFrame.width, kFrame.height);
        return true;
    }
};

class ListPage : public CDHtmlDialog {
public:
    ListPage() : CDHtmlDialog(0, "ListPage") { EnableExternal(); }
    bool OnInitDialog() override {
        SetHostFlags(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO);
        return true;
    }
    void OnDocumentComplete(const std::string&) override { ++completed; }

    bool Load(const std::string& page) {
        const int before = completed;
        NavigateLocal(page);
        return WaitFor([&] { return completed > before; }, 10s);
    }
    bool Call(const std::string& name, const std::vector<std::string>& args) {
        return CallScriptArgs(name, args).has_value();
    }
    // The text of a script expression evaluated in the page.
    std::string Eval(const std::string& expression) {
        return CallScriptArgs("eval", {expression}).value_or("<failed>");
    }

    int completed = 0;
};

// Texts a list is given from outside: markup, quotes and backslashes, line
// breaks and controls, characters beyond the basic plane, a byte that is no
// UTF-8, a reference and a "<br>".
const std::vector<std::string> kOutsideTexts = {
    "<b>bold</b><script>window.hacked=1</script>",
    "\"quoted\" 'single' \\back\\slash",
    "line\nbreak\ttab\r\x01",
    "苹果 😀 ə",
    "bad \xff byte",
    "&#601; &amp; <br> end",
    "<img src=x onerror=\"window.hacked=1\">",
    "",
};

// n rows of `columns` texts, the outside texts among them.
Rows RowsOf(int n, int columns) {
    Rows rows;
    for (int i = 0; i < n; ++i) {
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c) {
            row.push_back(i < static_cast<int>(kOutsideTexts.size())
                              ? kOutsideTexts[(i + c) % kOutsideTexts.size()]
                              : "word" + std::to_string(i) + "-" + std::to_string(c));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

class PageListsOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path real = CPathConfig::GetInstance().GetSkinDir();
        ASSERT_TRUE(fs::is_regular_file(real / "html/MyUnfamiliarWords.html")) << real;
        for (const char* folder : {"css", "js", "img", "html"}) {
            fs::copy(real / folder, fs::path(skin_.Folder()) / folder,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(frame_.Create());
        frame_.ShowWindow(true);
        ASSERT_TRUE(platform::gtk::WaitUntilDrawn(frame_, 5s));
        ASSERT_TRUE(page_.Create(frame_.Handle()));
        page_.MoveWindow(kPage.x, kPage.y, kPage.width, kPage.height);
        page_.ShowWindow(true);
    }

    // The rows one call each, then the list's markup; the same rows in one
    // call on a fresh page, then its markup. `before` runs before the rows.
    struct Filled {
        std::string rowByRow;
        std::string inOneCall;
    };
    Filled FillBothWays(const std::string& page, const std::string& row, const std::string& list, const Rows& rows,
                        const std::vector<pages::PageCall>& before, const std::string& listExpression) {
        Filled filled;
        EXPECT_TRUE(page_.Load(page));
        for (const pages::PageCall& call : before) EXPECT_TRUE(page_.Call(call.name, call.args)) << call.name;
        for (const auto& args : rows) EXPECT_TRUE(page_.Call(row, args));
        filled.rowByRow = page_.Eval(listExpression);
        EXPECT_TRUE(page_.Load(page));
        for (const pages::PageCall& call : before) EXPECT_TRUE(page_.Call(call.name, call.args)) << call.name;
        EXPECT_TRUE(page_.Call(list, {pages::JsonRows(rows)}));
        filled.inOneCall = page_.Eval(listExpression);
        return filled;
    }

    // The texts of the list's rows, a row's cells by "|", rows by "\n".
    static std::string RowTexts(const std::string& rowSelector, const std::string& cellSelector) {
        return "Array.from(document.querySelectorAll('" + rowSelector +
               "')).map(function(r){return Array.from(r.querySelectorAll('" + cellSelector +
               "')).map(function(c){return c.textContent}).join('|')}).join('\\n')";
    }

    static std::string ExpectedTexts(const Rows& rows, const std::vector<int>& columns,
                                     const std::vector<std::string>& suffixes = {}) {
        std::string text;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (r) text += "\n";
            for (std::size_t c = 0; c < columns.size(); ++c) {
                if (c) text += "|";
                std::string cell = rows[r][static_cast<std::size_t>(columns[c])];
                // What a script call's text becomes in the page.
                for (std::size_t at; (at = cell.find('\xff')) != std::string::npos;)
                    cell.replace(at, 1, "\xEF\xBF\xBD");
                text += cell + (c < suffixes.size() ? suffixes[c] : "");
            }
        }
        return text;
    }

    void Screenshot(const std::string& name) {
        const fs::path folder = lexmora_test::ArtifactFolder() / "lists";
        fs::create_directories(folder);
        EXPECT_TRUE(platform::gtk::WaitUntilPainted(frame_, std::chrono::seconds(5))) << name;
        EXPECT_TRUE(platform::gtk::SaveScreenshot(frame_, (folder / name).string()));
    }

    lexmora_test::TempSkin skin_;
    MainFrame frame_;
    ListPage page_;
};

TEST_F(PageListsOnScreen, TodaysWordsInOneCallAreTheWordsOneByOne) {
    const Rows rows = RowsOf(40, 4);
    const Filled filled = FillBothWays("TodayUnfamiliarWords.html", "addRow", "addRows", rows, {{"wordcount", {"40"}}},
                                       "document.getElementById('rows').innerHTML");
    EXPECT_EQ(filled.inOneCall, filled.rowByRow);
    EXPECT_EQ(page_.Eval("document.querySelectorAll('#rows tr.word').length"), "40");
    EXPECT_EQ(page_.Eval(RowTexts("#rows tr.word", "td")), ExpectedTexts(rows, {0, 1, 2, 3}));
    EXPECT_EQ(page_.Eval("document.querySelectorAll('#rows b, #rows script, #rows img, #rows br').length"), "0");
    EXPECT_EQ(page_.Eval("String(window.hacked)"), "undefined");
    Screenshot("today_words.png");
}

TEST_F(PageListsOnScreen, UnfamiliarWordsInOneCallAreTheWordsOneByOneAndKeepTheScrollPosition) {
    Rows rows = RowsOf(300, 5);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i][0] = "code" + std::to_string(i) + rows[i][0];  // codes are unique
        rows[i][4] = i % 3 == 0 ? "1" : "0";                   // the memo flag
    }
    const std::vector<pages::PageCall> count = {{"setUnfamiliarWordsCount", {"300", "2013年05月01日"}}};
    const Filled filled = FillBothWays("MyUnfamiliarWords.html", "addRow", "addRows", rows, count,
                                       "document.getElementById('rows').innerHTML");
    EXPECT_EQ(filled.inOneCall, filled.rowByRow);
    EXPECT_EQ(page_.Eval(RowTexts("#rows tr.word", "td.spell, td.count, td.hard")),
              ExpectedTexts(rows, {1, 2, 3}, {"", " 次", " 人"}));
    EXPECT_EQ(page_.Eval("document.querySelectorAll('#rows tr.word .badge').length"), "100");
    EXPECT_EQ(page_.Eval("document.querySelectorAll('#rows b, #rows script, #rows img').length"), "0");

    // A fill in place (the memo pass) keeps where the pupil scrolled to,
    // one call each as in one call.
    ASSERT_EQ(page_.Eval("var box=document.getElementById('wordsBox');box.scrollTop=2000;String(box.scrollTop)"),
              "2000");
    ASSERT_TRUE(page_.Call(count[0].name, count[0].args));
    for (const auto& args : rows) ASSERT_TRUE(page_.Call("addRow", args));
    const std::string keptRowByRow = page_.Eval("String(document.getElementById('wordsBox').scrollTop)");
    EXPECT_EQ(keptRowByRow, "2000");
    ASSERT_TRUE(page_.Call(count[0].name, count[0].args));
    ASSERT_TRUE(page_.Call("addRows", {pages::JsonRows(rows)}));
    EXPECT_EQ(page_.Eval("String(document.getElementById('wordsBox').scrollTop)"), keptRowByRow);
    EXPECT_EQ(page_.Eval("document.querySelectorAll('#rows tr.word').length"), "300");
    Screenshot("unfamiliar_words_scrolled.png");
}

// What the list's box shows at a scroll position (a negative one: where it
// is): the list's height and the position, then each row in view with its
// place in the box and its spelling.
std::string InView(ListPage& page, const std::string& box, int scrollTop, bool byScrolling) {
    const std::string scroll = scrollTop < 0 ? ""
                               : byScrolling ? "box.scrollTop=" + std::to_string(scrollTop) + ";"
                                             : "scrollRowsTo(box," + std::to_string(scrollTop) + ");";
    return page.Eval("(function(){var box=document.querySelector('" + box + "');" + scroll +
                     "var b=box.getBoundingClientRect();var out=[box.scrollHeight,box.scrollTop];"
                     "document.querySelectorAll('#rows tr.word').forEach(function(r){var q=r.getBoundingClientRect();"
                     "if(q.bottom>b.top&&q.top<b.bottom)out.push(Math.round(q.top-b.top)+':'+"
                     "r.querySelector('td.spell').textContent);});return out.join('\\n');})()");
}

// A long list is shown a window at a time: wherever the pupil scrolls, the
// box shows the same rows at the same places as the whole list would, in a
// list of the same height.
TEST_F(PageListsOnScreen, ALongListShowsWhatTheWholeListShowsWhereverItIsScrolled) {
    struct Page {
        const char* name;
        const char* box;
        int columns;
        std::vector<pages::PageCall> before;
    };
    const Page pageCases[] = {
        {"TodayUnfamiliarWords.html", ".words-box", 4, {{"wordcount", {"700"}}}},
        {"MyUnfamiliarWords.html", "#wordsBox", 5, {{"setUnfamiliarWordsCount", {"700", "2013年05月01日"}}}},
    };
    for (const Page& p : pageCases) {
        SCOPED_TRACE(p.name);
        Rows rows = RowsOf(700, p.columns);
        const bool book = p.columns == 5;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (book) rows[i][0] = "code" + std::to_string(i);
            rows[i][book ? 1 : 0] = "word" + std::to_string(i) + " " + rows[i][book ? 1 : 0];
        }
        const std::vector<int> positions = {0, 1234, 9000, 18000, 1000000};
        std::vector<std::string> whole;
        ASSERT_TRUE(page_.Load(p.name));
        for (const pages::PageCall& call : p.before) ASSERT_TRUE(page_.Call(call.name, call.args));
        for (const auto& args : rows) ASSERT_TRUE(page_.Call("addRow", args));
        for (int at : positions) whole.push_back(InView(page_, p.box, at, true));

        ASSERT_TRUE(page_.Load(p.name));
        for (const pages::PageCall& call : p.before) ASSERT_TRUE(page_.Call(call.name, call.args));
        ASSERT_TRUE(page_.Call("addRows", {pages::JsonRows(rows)}));
        for (std::size_t i = 0; i < positions.size(); ++i) {
            SCOPED_TRACE(positions[i]);
            EXPECT_EQ(InView(page_, p.box, positions[i], false), whole[i]);
        }
        // Scrolled as the pupil scrolls: the rows follow by the next frame.
        for (std::size_t i : {2u, 0u, 3u}) {
            SCOPED_TRACE(positions[i]);
            std::string shown = InView(page_, p.box, positions[i], true);
            EXPECT_TRUE(WaitFor([&] { return (shown = InView(page_, p.box, positions[i], true)) == whole[i]; }))
                << shown;
        }
        Screenshot(std::string(p.name) + "_long.png");
    }

    // The unfamiliar-word list filled again in place shows what it showed
    // where the pupil scrolled to.
    Rows rows = RowsOf(700, 5);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i][0] = "code" + std::to_string(i);
        rows[i][1] = "word" + std::to_string(i) + " " + rows[i][1];
    }
    std::string before;
    ASSERT_TRUE(WaitFor(
        [&] { return (before = InView(page_, "#wordsBox", 12000, true)).find(":word4") != std::string::npos; }));
    ASSERT_TRUE(page_.Call("setUnfamiliarWordsCount", {"700", "2013年05月01日"}));
    ASSERT_TRUE(page_.Call("addRows", {pages::JsonRows(rows)}));
    EXPECT_EQ(InView(page_, "#wordsBox", -1, true), before);
}

TEST_F(PageListsOnScreen, MemosInOneCallAreTheMemosOneByOne) {
    Rows memos = RowsOf(6, 7);
    for (std::size_t i = 0; i < memos.size(); ++i) {
        memos[i][1] = "/avatars/" + std::to_string(i) + ".png";  // no address: the author's letter
        memos[i][5] = "m" + std::to_string(i) + "_good";
        memos[i][6] = "m" + std::to_string(i) + "_bad";
    }
    const Filled filled = FillBothWays("MyUnfamiliarWords.html", "loadinfo", "loadinfos", memos,
                                       {{"InitUnfamiliarWords", {""}}},
                                       "document.getElementById('memoList').innerHTML");
    EXPECT_EQ(filled.inOneCall, filled.rowByRow);
    EXPECT_EQ(page_.Eval(RowTexts("#memoList .memo-card", ".memo-text")), ExpectedTexts(memos, {2}));
    ASSERT_TRUE(page_.Call("loadcaption", {"巧计单词:<font color='0066cc'>w1</font>"}));
    // Memos came: no "no memo yet" hint under them.
    EXPECT_EQ(page_.Eval("document.querySelectorAll('#memoList .memo-hint').length"), "0");
    EXPECT_EQ(page_.Eval("document.querySelectorAll('#memoList b, #memoList script, #memoList img').length"), "0");
    Screenshot("memos.png");
}

TEST_F(PageListsOnScreen, TheTextbooksWordListsInOneCallAreTheWordsOneByOne) {
    Rows words = RowsOf(20, 5);
    Rows second = RowsOf(12, 5);
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i][3] = std::to_string(i);
        words[i][4] = std::to_string(i * 101);
    }
    for (std::size_t i = 0; i < second.size(); ++i) second[i][3] = std::to_string(i);
    const Filled first = FillBothWays("BookPage.htm", "showWrodsList", "showWrodsLists", words,
                                      {{"clearList", {}}, {"setWordCount", {"20"}}},
                                      "document.getElementById('wordsList').innerHTML");
    EXPECT_EQ(first.inOneCall, first.rowByRow);
    EXPECT_EQ(page_.Eval(RowTexts("#wordsList li", ".spell, .meaning")), ExpectedTexts(words, {0, 2}));
    EXPECT_EQ(page_.Eval("document.getElementById('w404') !== null"), "true");
    const Filled secondList = FillBothWays("BookPage.htm", "showSecWrodsList", "showSecWrodsLists", second,
                                           {{"clearSecList", {}}, {"setUnWordCount", {"12"}}},
                                           "document.getElementById('secondList').innerHTML");
    EXPECT_EQ(secondList.inOneCall, secondList.rowByRow);
    EXPECT_EQ(page_.Eval(RowTexts("#secondList li", ".spell, .meaning")), ExpectedTexts(second, {0, 2}));
    EXPECT_EQ(page_.Eval("String(window.hacked)"), "undefined");
}

TEST_F(PageListsOnScreen, TheTextbooksUnitTabsInOneCallAreTheTabsOneByOne) {
    Rows units = RowsOf(60, 6);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        units[i][0] = std::to_string(n);
        units[i][2] = std::to_string(n * 100);
        units[i][4] = std::to_string(n * 102);
        units[i][5] = std::to_string(i * 7 % 101);
    }
    const Filled filled = FillBothWays("BookPage.htm", "setUnitList", "setUnitLists", units, {},
                                       "document.getElementById('unitList').innerHTML");
    EXPECT_EQ(filled.inOneCall, filled.rowByRow);
    EXPECT_EQ(page_.Eval(RowTexts("#unitList li", ".unit-name")), ExpectedTexts(units, {3}));
    ASSERT_TRUE(page_.Call("setFirstUnit", {}));
    EXPECT_EQ(page_.Eval("document.querySelector('#unitList li.lx-selected').id"), "u100");
    EXPECT_EQ(page_.Eval("String(window.hacked)"), "undefined");
}

}  // namespace
