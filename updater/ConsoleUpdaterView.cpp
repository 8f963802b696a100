/*
 * Prints titles and non-empty status texts, flushing each line so that it appears at once even
 * when output is piped.
 */
#include "updater/ConsoleUpdaterView.h"

#include <cstdio>

namespace updater {

void ConsoleUpdaterView::SetControlText(int id, const std::string& text) {
    if (id != kIdStatus || text.empty()) return;
    std::printf("updater: %s\n", text.c_str());
    std::fflush(stdout);
}

void ConsoleUpdaterView::SetTitle(const std::string& title) {
    std::printf("updater: [%s]\n", title.c_str());
    std::fflush(stdout);
}

}  // namespace updater
