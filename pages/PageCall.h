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

// A page function that shows one row of a list, and the function its page
// offers beside it that shows many rows in one call: its one argument is a
// JSON array holding each row's arguments as an array of texts.
struct RowFunction {
    const char* row;
    const char* list;
};

// The row functions of the pages that are filled by PlayCalls: the two
// review lists, the memo panel, the textbook page's unit tabs and its word lists.
inline constexpr RowFunction kRowFunctions[] = {
    {"addRow", "addRows"},
    {"loadinfo", "loadinfos"},
    {"setUnitList", "setUnitLists"},
    {"showWrodsList", "showWrodsLists"},
    {"showSecWrodsList", "showSecWrodsLists"},
};

// The rows as a JSON array of arrays of texts. A text ends at a NUL byte, as
// a script call's argument does; bytes that are no UTF-8 are left for the
// call to make valid.
std::string JsonRows(const std::vector<std::vector<std::string>>& rows);

// The calls with every run of consecutive calls of one row function made one
// call of its list function (a list of thousands of words is one call, not
// one waited call per word); other calls stay as they are.
PageCalls WithRowsInOneCall(const PageCalls& calls);

// Plays the calls in order, each run of rows in one call. A call the page
// does not take (no document yet, a function it lacks) is passed over, as
// any script call of a page window is, and the next one is still made.
void PlayCalls(CDHtmlDialog& page, const PageCalls& calls);

}  // namespace pages
