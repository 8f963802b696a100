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

std::string SkinPrefix(const PageAccess& access) {
    if (access.skinFolder.empty()) return {};
    std::string prefix = FileUrl(access.skinFolder);
    if (prefix.back() != '/') prefix += '/';
    return prefix;
}

std::string ServiceOrigin(const PageAccess& access) {
    return access.serviceOrigin.empty() ? "" : OriginOf(access.serviceOrigin + "/");
}

// The bridge first decides whether the document is one of ours, with
// nothing a page can have replaced: the location's own properties (which no
// page can redefine), comparisons and the characters of plain strings. Only
// then does it read its configuration: a page of another origin that hooks
// the built-ins and starts its document again (document.open) runs this
// script once more, and must learn nothing. The host checks every message
// again (token and page address).
constexpr const char* kBridge = R"JS(
(function () {
  const skinPrefix = SKIN_PREFIX;
  const serviceOrigin = SERVICE_ORIGIN;
  const href = window.location.href;
  let bridged = serviceOrigin !== "" && window.location.origin === serviceOrigin;
  if (!bridged && skinPrefix !== "" && href.length >= skinPrefix.length) {
    bridged = true;
    for (let i = 0; i < skinPrefix.length; i++) {
      if (href[i] !== skinPrefix[i]) { bridged = false; break; }
    }
  }
  if (!bridged) return;
  const config = JSON.parse(CONFIG);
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
})();
)JS";

// Replaces the first occurrence only, and returns the text unchanged when there is none. A marker
// renamed in the template must be renamed in BridgeScript too.
std::string ReplaceOnce(std::string text, const std::string& what, const std::string& with) {
    const std::size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

// "host" of "scheme://host:port": what a user script's address pattern
// takes (it has no ports).
std::string HostOf(const std::string& origin) {
    const std::size_t start = origin.find("://");
    if (start == std::string::npos) return {};
    const std::string authority = origin.substr(start + 3);
    const std::size_t portMark = authority.rfind(':');
    const bool bracketed = !authority.empty() && authority.front() == '[';
    if (portMark == std::string::npos || (bracketed && portMark < authority.find(']'))) return authority;
    return authority.substr(0, portMark);
}

}  // namespace

std::string BridgeScript(const PageAccess& access, const std::optional<std::vector<std::string>>& methods,
                         const std::string& token) {
    // Values go in as JSON string literals: data, whatever they hold.
    const std::string config = "{\"token\":" + JsonString(token) +
                               ",\"methods\":" + (methods ? JsonStringArray(*methods) : std::string("null")) + "}";
    // From the last placeholder to the first: text put in never holds one still to come.
    std::string script = ReplaceOnce(kBridge, "CHANNEL", JsonString(kBridgeChannel));
    script = ReplaceOnce(script, "JSON.parse(CONFIG)", "JSON.parse(" + JsonString(config) + ")");
    script = ReplaceOnce(script, "SERVICE_ORIGIN", JsonString(ServiceOrigin(access)));
    return ReplaceOnce(script, "SKIN_PREFIX", JsonString(SkinPrefix(access)));
}

std::vector<std::string> BridgeAddressPatterns(const PageAccess& access) {
    std::vector<std::string> patterns;
    if (const std::string prefix = SkinPrefix(access); !prefix.empty()) patterns.push_back(prefix + "*");
    if (const std::string origin = ServiceOrigin(access); !origin.empty()) {
        patterns.push_back(origin.substr(0, origin.find("://") + 3) + HostOf(origin) + "/*");
    }
    return patterns;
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
