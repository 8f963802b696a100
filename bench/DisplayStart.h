#pragma once
// The GTK display a page benchmark needs; without one it says how to run
// the benchmark and the caller ends.

#include <cstdio>

#include "platform/gtk/GtkDisplay.h"

namespace bench {

inline bool StartDisplayFor(const char* benchmark) {
    if (platform::gtk::StartGtkDisplay()) return true;
    std::fprintf(stderr, "%s: no display; run it through scripts/with-xvfb\n", benchmark);
    return false;
}

}  // namespace bench
