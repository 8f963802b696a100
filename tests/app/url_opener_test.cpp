// Opening a page the pupil asked for on a machine without a browser to start.

#include <gtest/gtest.h>

#include "app/UrlOpener.h"
#include "platform/MessageBox.h"
#include "tests/common/ScopedEnv.h"

namespace {

// Neither $BROWSER nor the desktop's opener can be started: the pupil is
// told; an address the browser would never get is no case for a browser.
TEST(UrlOpenerTest, WithoutABrowserToStartThePupilIsTold) {
    testsupport::ScopedEnv browser("BROWSER", "/nonexistent/lexmora-browser");
    testsupport::ScopedEnv path("PATH", "/nonexistent");
    platform::ScopedMessageBoxRecorder boxes;
    EXPECT_FALSE(app::OpenUrlOrSay("http://127.0.0.1:9/help/"));
    ASSERT_EQ(boxes->Requests().size(), 1u);
    EXPECT_EQ(boxes->Requests()[0].text, app::kNoBrowser);

    boxes->Clear();
    EXPECT_FALSE(app::OpenUrlOrSay("ftp://127.0.0.1/page"));
    EXPECT_TRUE(boxes->Requests().empty());
}

}  // namespace
