/*
 * Serves a registration page and handles the form it posts back to the same path. The page's
 * script checks that both passwords agree and sends only one of them; the service parses the body,
 * checks the name, and passes the fields to SampleData::Register. Either check may return a
 * reason, which goes back as a refusal whose error text the script shows; a reply without an error
 * element counts as success.
 */
#include "service/RegisterPage.h"

#include <string_view>

#include "service/AccountEndpoints.h"
#include "service/LocalService.h"

namespace service {

namespace {

// Counted in bytes, while the page's maxlength of 30 counts characters: a common Chinese character
// takes three bytes in UTF-8, so ten fit and eleven, 33 bytes, pass the page but are refused here.
constexpr std::size_t kMaxNameBytes = 30;  // the saved-account table's width

// Written for the registration frame's page area (657 x 548); texts that
// come from the service go in as text only.
constexpr const char* kPage = R"HTML(<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<title>注册</title>
<style>
  :root { --brand: #2F6FDE; --brand-hover: #4A82E4; --brand-pressed: #2459B8; --ground: #F5F7FA;
          --panel: #FFFFFF; --line: #DDE3EA; --text: #1F2933; --muted: #5B6B7B; --ok: #2E9E5B; --error: #D64545; }
  html, body { margin: 0; height: 100%; overflow: hidden; }
  body { font: 14px "WenQuanYi Zen Hei", "Noto Sans CJK SC", sans-serif; color: var(--text);
         background: var(--ground); display: flex; align-items: center; justify-content: center; }
  main { width: 420px; background: var(--panel); border: 1px solid var(--line); border-radius: 8px;
         padding: 28px 36px 24px; box-sizing: border-box; }
  h1 { font-size: 18px; margin: 0 0 4px; }
  p.lead { margin: 0 0 20px; color: var(--muted); font-size: 12px; }
  label { display: block; margin: 12px 0 4px; font-size: 12px; color: var(--muted); }
  input { width: 100%; box-sizing: border-box; height: 34px; padding: 0 10px; font: inherit;
          border: 1px solid var(--line); border-radius: 6px; color: var(--text); }
  input:focus { outline: 2px solid var(--brand-hover); outline-offset: 0; border-color: var(--brand); }
  .actions { display: flex; gap: 12px; margin-top: 22px; }
  button { flex: 1; height: 38px; border-radius: 6px; font: inherit; font-size: 14px; cursor: pointer; }
  button.primary { background: var(--brand); color: #fff; border: none; }
  button.primary:hover { background: var(--brand-hover); }
  button.primary:active { background: var(--brand-pressed); }
  button.primary:disabled { background: var(--line); color: var(--muted); cursor: default; }
  button.secondary { background: var(--panel); color: var(--brand); border: 1px solid var(--brand); }
  button:focus-visible { outline: 2px solid var(--brand-hover); outline-offset: 2px; }
  #message { min-height: 20px; margin-top: 14px; font-size: 12px; }
  #message.error { color: var(--error); }
  #message.ok { color: var(--ok); }
</style>
</head>
<body>
<main>
  <h1>注册新账号</h1>
  <p class="lead">注册以后就可以用新账号登录，开始背单词。</p>
  <form id="form" autocomplete="off">
    <label for="user">用户名</label>
    <input id="user" name="user" maxlength="30" required>
    <label for="nickname">昵称</label>
    <input id="nickname" name="nickname" maxlength="30" placeholder="不填写就用用户名">
    <label for="password">密码</label>
    <input id="password" name="password" type="password" maxlength="64" required>
    <label for="password2">再输入一次密码</label>
    <input id="password2" type="password" maxlength="64" required>
    <div id="message" role="status"></div>
    <div class="actions">
      <button id="submit" class="primary" type="submit">注册</button>
      <button id="back" class="secondary" type="button">返回登录</button>
    </div>
  </form>
</main>
<script>
(function () {
  var form = document.getElementById("form");
  var message = document.getElementById("message");
  var submit = document.getElementById("submit");
  function say(text, kind) { message.textContent = text; message.className = kind; }
  function backToLogin() {
    if (window.external && typeof window.external.returnlogin === "function") window.external.returnlogin("");
  }
  document.getElementById("back").addEventListener("click", backToLogin);
  form.addEventListener("submit", function (event) {
    event.preventDefault();
    var user = document.getElementById("user").value.trim();
    var password = document.getElementById("password").value;
    if (!user || !password) { say("请填写用户名和密码", "error"); return; }
    if (password !== document.getElementById("password2").value) { say("两次输入的密码不一样", "error"); return; }
    var body = new URLSearchParams();
    body.set("user", user);
    body.set("password", password);
    body.set("nickname", document.getElementById("nickname").value.trim());
    submit.disabled = true;
    say("正在注册...", "");
    fetch("/register/", { method: "POST", body: body }).then(function (reply) { return reply.text(); })
      .then(function (text) {
        var doc = new DOMParser().parseFromString(text, "text/xml");
        var error = doc.getElementsByTagName("error")[0];
        if (error) { say(error.textContent, "error"); submit.disabled = false; return; }
        say("注册成功！请返回登录，用新账号登录。", "ok");
        document.getElementById("back").focus();
      })
      .catch(function () { say("连接不上服务器，请稍后再试", "error"); submit.disabled = false; });
  });
})();
</script>
</body>
</html>
)HTML";

// Takes both letter cases; -1 marks a character that is no hex digit, which DecodeFormText uses to
// tell an escape from a plain percent sign.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding byte by byte: "a+b%21" becomes "a b!". An escape cut short or with a wrong
// digit, such as "%4" or "%zz", is kept as it stands rather than refused.
std::string DecodeFormText(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            // One escape gives one byte, so a Chinese character arrives as several in a row: "%E6"
            // is 14 * 16 + 6 = 230, the first byte of a UTF-8 sequence.
            decoded += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// A name the program can keep as one folder of its own.
std::string NameProblem(const std::string& user) {
    if (user.size() > kMaxNameBytes) return "用户名太长了";
    // As folder names, "." and ".." would mean the folder itself and its parent.
    if (user == "." || user == ".." || user == "guest") return "这个用户名不能用，请换一个";
    for (const char c : user) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as control
        // characters; the cast lets Chinese names through.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == '/' || c == '\\' || c == ' ') return "用户名里不能有空格、斜杠或控制字符";
    }
    return {};
}

ServiceReply Page() {
    ServiceReply reply;
    reply.body = kPage;
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

}  // namespace

// Splits first and decodes afterwards, so an encoded "&" or "=" stays inside its field. The body
// "user=a%26b&&note=x=y&flag" gives user "a&b", note "x=y" and an empty flag; the empty pair
// between the two "&" is skipped.
std::map<std::string, std::string> ParseFormBody(const std::string& body) {
    std::map<std::string, std::string> fields;
    std::string_view rest = body;
    while (!rest.empty()) {
        const std::size_t end = rest.find('&');
        const std::string_view pair = rest.substr(0, end);
        const std::size_t equals = pair.find('=');
        if (!pair.empty()) {
            // emplace keeps an existing entry, so of a field sent twice the first value counts.
            fields.emplace(DecodeFormText(pair.substr(0, equals)),
                           equals == std::string_view::npos ? std::string() : DecodeFormText(pair.substr(equals + 1)));
        }
        // Must come before the next line: npos + 1 wraps to 0, nothing would be removed, and the
        // loop would never end.
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return fields;
}

void RegisterRegistrationPage(LocalService& service, std::shared_ptr<SampleData> data) {
    service.Route(kRegisterPath, [data](const ServiceRequest& request) {
        // Anything but a POST gets the page, so opening the address and submitting the form share
        // one route.
        if (request.method != "POST") return Page();
        const std::map<std::string, std::string> fields = ParseFormBody(request.body);
        // A field that was not sent reads as empty, so Register sees no difference between a
        // missing and a blank one.
        auto field = [&](const char* name) {
            const auto found = fields.find(name);
            return found == fields.end() ? std::string() : found->second;
        };
        const std::string user = field("user");
        if (std::string why = NameProblem(user); !why.empty()) return Refusal(why);
        // Reached only with a name that passed NameProblem; here too an empty reason means there
        // is no objection.
        if (std::string why = data->Register(user, field("password"), field("nickname")); !why.empty()) {
            return Refusal(why);
        }
        return ResultOk();
    });
}

}  // namespace service
