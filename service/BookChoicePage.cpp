#include "service/BookChoicePage.h"

#include <optional>
#include <utility>

#include "service/LocalService.h"

namespace service {

namespace {

// The page holds Chinese text as UTF-8, so the charset here must agree with the meta tag that Page
// writes.
constexpr const char* kHtml = "text/html; charset=utf-8";

// The page's own look, in the program's palette and type.
constexpr const char* kStyle = R"css(
*, *::before, *::after { box-sizing: border-box; }
html, body { margin: 0; height: 100%; }
body {
  font-family: "WenQuanYi Zen Hei", "Noto Sans CJK SC", sans-serif;
  font-size: 14px; line-height: 1.5; color: #1F2933; background: #F5F7FA;
  display: flex; flex-direction: column; overflow: hidden;
}
header { padding: 14px 20px 6px; }
h1 { margin: 0; font-size: 18px; }
header p { margin: 2px 0 0; font-size: 12px; color: #5B6B7B; }
.books {
  flex: 1 1 auto; min-height: 0; overflow-y: auto; margin: 0; padding: 8px 20px 16px;
  list-style: none; display: grid; grid-template-columns: repeat(3, 1fr); gap: 12px; align-content: start;
}
.book {
  display: flex; flex-direction: column; gap: 4px; padding: 12px 14px;
  background: #FFFFFF; border: 1px solid #DDE3EA; border-radius: 8px;
}
.book .name { font-size: 16px; font-weight: bold; overflow-wrap: anywhere; }
.book .about, .book .size { font-size: 12px; color: #5B6B7B; }
.book button {
  align-self: flex-start; margin-top: 6px; min-width: 88px; min-height: 36px; padding: 6px 18px;
  border: 1px solid #2F6FDE; border-radius: 4px; background: #2F6FDE; color: #FFFFFF;
  font: inherit; cursor: pointer;
}
.book button:hover { border-color: #4A82E4; box-shadow: 0 0 0 3px rgba(74, 130, 228, 0.45); }
.book button:active { background: #2459B8; border-color: #2459B8; box-shadow: none; transform: translateY(1px); }
.book button:focus-visible { outline: 2px solid #2F6FDE; outline-offset: 2px; }
.empty { padding: 40px 20px; text-align: center; color: #5B6B7B; }
)css";

// The button hands its textbook's code to the program; nothing of the page is read as markup.
constexpr const char* kScript = R"js(
document.addEventListener("click", function (event) {
  var button = event.target.closest("button[data-code]");
  if (!button) return;
  var host = window.external;
  if (host && typeof host.studybook === "function") host.studybook(button.getAttribute("data-code"));
});
)js";

// Turns a missing attribute into empty text, as a std::string must not be made from a null
// pointer. The result is still unescaped.
std::string Attribute(const Textbook& book, const char* name) {
    const char* value = book.content.Attribute(name);
    return value ? value : "";
}

std::string Card(const Textbook& book) {
    std::size_t words = 0;
    for (const Textbook::Unit& unit : book.units) words += unit.words.size();
    const std::string code = EscapeHtml(book.code);
    std::string about = Attribute(book, "grade");
    const std::string press = Attribute(book, "pressname");
    if (!press.empty()) about += (about.empty() ? "" : " · ") + press;
    return "<li class=\"book\"><span class=\"name\">" + EscapeHtml(book.name) + "</span><span class=\"about\">" +
           EscapeHtml(about) + "</span><span class=\"size\">" + std::to_string(book.units.size()) + " 个单元 · " +
           std::to_string(words) + " 个单词</span><button type=\"button\" id=\"book-" + code + "\" data-code=\"" +
           code + "\">学习这本教材</button></li>";
}

// Nothing is escaped here: heading, line and body must be ready markup. The script listens on the
// document, so one listener serves all the cards.
std::string Page(const std::string& heading, const std::string& line, const std::string& body) {
    return "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>选择教材</title><style>" +
           std::string(kStyle) + "</style></head><body><header><h1>" + heading + "</h1><p>" + line + "</p></header>" +
           body + "<script>" + kScript + "</script></body></html>";
}

}  // namespace

// Works through the text once, so the "&" of an entity it has just written is not escaped again:
// "a<b" becomes "a&lt;b". Both quote characters are covered because results also go into attribute
// values. Bytes of multi-byte UTF-8 characters never equal these ASCII characters and pass through
// unchanged.
std::string EscapeHtml(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

ServiceHandler BookChoicePageHandler(std::shared_ptr<SampleData> data) {
    return [data = std::move(data)](const ServiceRequest& request) {
        const std::string id = request.Param("id");
        // The guest's id is accepted without a lookup. An unknown id still gets status 200, with
        // an explanation in place of the list.
        if (id != "-1" && !data->FindAccountById(id)) {
            return ServiceReply{200, Page("选择教材", "没有找到这个用户，请重新登录后再选择教材。", ""), kHtml};
        }
        std::string cards;
        for (const std::string& code : data->TextbookCodes()) {
            // A listed code without a textbook gives no card; if no cards come out, the page says
            // so instead of showing an empty list.
            if (const Textbook* book = data->FindTextbook(code)) cards += Card(*book);
        }
        const std::string body = cards.empty() ? "<p class=\"empty\">现在还没有可以下载的教材，请以后再来看看。</p>"
                                               : "<ul class=\"books\">" + cards + "</ul>";
        return ServiceReply{200, Page("选择教材", "点一本教材下面的按钮，下载以后就可以开始学习。", body), kHtml};
    };
}

void RegisterBookChoicePage(LocalService& service, std::shared_ptr<SampleData> data) {
    service.Route(kBookChoicePath, BookChoicePageHandler(std::move(data)));
}

}  // namespace service
