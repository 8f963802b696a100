/*
 * Builds the text that goes from the host into page script: JSON values, the bridge script, the
 * bodies for script calls and two style sheets. BridgeScript fills a fixed template with the
 * channel name and a configuration from Config. The call bodies are constant and take their
 * function names and arguments as parameters. JsonString does the quoting for all of the JSON, so
 * its escaping is what keeps a value from being read as code.
 */
#include "platform/gtk/BridgeScript.h"

#include <glib.h>

#include <cstdio>

#include "platform/gtk/GObjectRef.h"

namespace platform::gtk {

std::string JsonString(const std::string& text) {
    GCharPtr valid(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size())));
    std::string json = "\"";
    for (const char* p = valid.get(); *p; ++p) {
        // Unsigned matters: as a signed char, a byte of a multi-byte character such as 0xC3 would
        // be negative, pass the test for control characters below and be escaped instead of
        // copied.
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '\n': json += "\\n"; break;
        case '\r': json += "\\r"; break;
        case '\t': json += "\\t"; break;
        default:
            if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                json += escaped;
            } else {
                json += static_cast<char>(c);
            }
        }
    }
    // A NUL inside the text ends it here: page script never gets one.
    return json + "\"";
}

std::string JsonStringArray(const std::vector<std::string>& texts) {
    std::string json = "[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) json += ",";
        json += JsonString(texts[i]);
    }
    return json + "]";
}

namespace {

// An absent method list becomes null and the page gets no window.external; an empty list becomes
// [] and the page gets an object without methods.
std::string Config(const PageAccess& access, const std::optional<std::vector<std::string>>& methods,
                   const std::string& token) {
    std::string skinPrefix;
    if (!access.skinFolder.empty()) {
        skinPrefix = FileUrl(access.skinFolder);
        // The bridge compares by prefix, so without the final slash a folder ending in /skin would
        // also admit pages under /skin2.
        if (skinPrefix.back() != '/') skinPrefix += '/';
    }
    const std::string serviceOrigin = access.serviceOrigin.empty() ? "" : OriginOf(access.serviceOrigin + "/");
    return "{\"token\":" + JsonString(token) + ",\"skinPrefix\":" + JsonString(skinPrefix) +
           ",\"serviceOrigin\":" + JsonString(serviceOrigin) +
           ",\"methods\":" + (methods ? JsonStringArray(*methods) : std::string("null")) + "}";
}

// The host checks every message again (token and page address); this side
// only keeps pages of other origins from seeing anything of ours.
constexpr const char* kBridge = R"JS(
(function (config) {
  const href = String(window.location.href);
  const bridged = (config.skinPrefix !== "" && href.startsWith(config.skinPrefix)) ||
                  (config.serviceOrigin !== "" && window.location.origin === config.serviceOrigin);
  if (!bridged) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers[CHANNEL];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const token = config.token;
  const toText = function (value) { return String(value); };
  document.addEventListener("click", function (event) {
    for (let node = event.target; node; node = node.parentNode) {
      if (node.nodeType === 1 && node.id) {
        post({ token: token, kind: "click", id: String(node.id) });
        return;
      }
    }
  }, true);
  if (config.methods === null) return;
  const external = {};
  for (const method of config.methods) {
    external[method] = function () {
      post({ token: token, kind: "external", method: method, args: Array.prototype.map.call(arguments, toText) });
    };
  }
  Object.freeze(external);
  try {
    Object.defineProperty(window, "external", { value: external, configurable: false, writable: false });
  } catch (e) {
    window.external = external;
  }
})(JSON.parse(CONFIG));
)JS";

// Replaces the first occurrence only, and returns the text unchanged when there is none. A marker
// renamed in the template must be renamed in BridgeScript too.
std::string ReplaceOnce(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

}  // namespace

// In the resulting script the click listener is installed before the method list is looked at, so
// a page without methods still reports clicks. It listens in the capture phase, ahead of the
// handlers on the page's own elements.
std::string BridgeScript(const PageAccess& access, const std::optional<std::vector<std::string>>& methods,
                         const std::string& token) {
    // The configuration goes in as one JSON string literal that the script parses.
    std::string script = ReplaceOnce(kBridge, "CHANNEL", JsonString(kBridgeChannel));
    // The configuration is encoded twice: Config yields JSON text such as {"token":"ab"}, and
    // JsonString turns that into the literal "{\"token\":\"ab\"}", which JSON.parse undoes in the
    // page.
    return ReplaceOnce(script, "JSON.parse(CONFIG)", "JSON.parse(" + JsonString(Config(access, methods, token)) + ")");
}

// The function is looked up by name on window, and a missing one throws, so the call fails. A
// result of undefined or null comes back as an empty text, anything else as its String form.
const char* ScriptCallBody() {
    return R"JS(
const fn = window[name];
if (typeof fn !== "function") throw new TypeError("no script function " + name);
const result = fn.apply(window, JSON.parse(args));
return (result === undefined || result === null) ? "" : String(result);
)JS";
}

// One parse yields the whole batch, so args is already an array here, unlike in ScriptCallBody.
// The try block sits inside the loop to keep one failure from ending the batch.
const char* PostedCallsBody() {
    return R"JS(
const failures = [];
for (const [name, args] of JSON.parse(calls)) {
  try {
    const fn = window[name];
    if (typeof fn !== "function") throw new TypeError("no script function " + name);
    fn.apply(window, args);
  } catch (e) {
    failures.push({ name: name, error: String(e) });
  }
}
return failures.length ? failures : null;
)JS";
}

// A single call of f with a and b gives [["f",["a","b"]]]; no calls give [].
std::string JsonPostedCalls(const std::vector<PostedCallText>& calls) {
    std::string json = "[";
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (i) json += ",";
        json += "[" + JsonString(calls[i].name) + "," + JsonStringArray(calls[i].args) + "]";
    }
    return json + "]";
}

// Both rules are !important, so the more specific selectors of the second win over * and text
// fields stay selectable. Descendants of editable elements need their own selector because *
// matches them directly.
const char* NoSelectionStyle() {
    return "* { -webkit-user-select: none !important; user-select: none !important; }\n"
           "input, textarea, [contenteditable], [contenteditable] * {"
           " -webkit-user-select: text !important; user-select: text !important; }\n";
}

const char* NoScrollBarsStyle() {
    return "html { overflow: hidden !important; }\n";
}

}  // namespace platform::gtk
