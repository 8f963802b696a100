#pragma once
// One call of a page's script function. The pages work out what to show as
// a list of calls from their data alone (so it is tested headless, as a
// table), then play the list on the page in order.

#include <string>
#include <vector>

class CDHtmlDialog;

namespace pages {

struct PageCall {
    std::string name;
    std::vector<std::string> args;

    bool operator==(const PageCall&) const = default;
};

using PageCalls = std::vector<PageCall>;

// Plays the calls in order. A call the page does not take (no document yet,
// a function it lacks) is passed over, as any script call of a page window
// is, and the next one is still made.
void PlayCalls(CDHtmlDialog& page, const PageCalls& calls);

}  // namespace pages
