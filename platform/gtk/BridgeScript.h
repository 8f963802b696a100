#pragma once
// The script a page of the skin or the service gets at document start, and
// the pieces a script call sends. Everything the host hands to page script
// travels as JSON data, never as script source built from its values.

#include <optional>
#include <string>
#include <vector>

#include "platform/Page.h"

namespace platform::gtk {

// The name of the script message channel from the bridge to the host.
inline constexpr const char* kBridgeChannel = "lexmora";

// A JSON string literal of the UTF-8 text (invalid bytes become U+FFFD).
std::string JsonString(const std::string& text);
// A JSON array of strings.
std::string JsonStringArray(const std::vector<std::string>& texts);

// The bridge for one page view: it reports clicks (the nearest element with
// an id) and offers the methods as window.external, tagging every message
// with token. On a page outside access it does nothing, and reads nothing
// of its configuration (the token) first.
std::string BridgeScript(const PageAccess& access, const std::optional<std::vector<std::string>>& methods,
                         const std::string& token);
// The address patterns of the documents that get the bridge at all: the
// skin folder's files and the service's host (patterns name no port; the
// bridge itself tells the service's origin from other ports).
std::vector<std::string> BridgeAddressPatterns(const PageAccess& access);

// The body of the function that a script call runs, with "name" (the
// function) and "args" (a JSON array of texts) as its parameters.
const char* ScriptCallBody();

// The body of the function that runs a batch of posted calls in their
// order, with "calls" (a JSON array of [name, [texts]]) as its parameter.
// A call that fails does not stop the next; the result is null, or an
// array of {name, error} for the calls that failed.
const char* PostedCallsBody();
// The "calls" parameter of a batch.
struct PostedCallText {
    std::string name;
    std::vector<std::string> args;
};
std::string JsonPostedCalls(const std::vector<PostedCallText>& calls);

// The style sheets that carry out the host flags.
const char* NoSelectionStyle();
const char* NoScrollBarsStyle();

}  // namespace platform::gtk
