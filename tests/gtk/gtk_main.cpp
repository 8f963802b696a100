// The real-window tests need a display: scripts/with-xvfb gives them one.

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/gtk/GtkDisplay.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!platform::gtk::StartGtkDisplay()) {
        std::fprintf(stderr, "gtk_tests: no display; run them through scripts/with-xvfb\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
