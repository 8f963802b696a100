// The download progress window: the bar and the percent follow the
// download, 101 ends it with IDOK, a failure and its button with IDCANCEL.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/session/User.h"
#include "pages/ProgressDlg.h"
#include "pages/WindowMessages.h"
#include "platform/Control.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "tests/common/LoopScript.h"

namespace {

// Members are built in the order written and destroyed in reverse, so the loop exists before the
// script and the dialog and outlives both.
class ProgressDlgTest : public ::testing::Test {
protected:
    // Runs the window modally and plays the steps inside its run.
    std::int64_t RunWith(CProgressDlg& window, std::function<void()> steps) {
        // Queued before DoModal, which returns only once the window has ended; the steps therefore
        // have to end it themselves.
        script.Post(std::move(steps));
        return window.DoModal();
    }

    void Progress(std::int64_t percent) {
        // SendMessage returns after the window has handled the message, so the bar and the text
        // can be read straight afterwards.
        platform::SendMessage(dialog.Handle(), WM_BOOK_DOWNLOAD_PROGRESS, "pep3a_unit_00001_01", percent);
    }
    int Bar() const { return dialog.GetDlgItem(CProgressDlg::IDC_PROGRESS)->GetPos(); }
    std::string Percent() const { return dialog.GetDlgItemText(CProgressDlg::IDC_PERCENT); }

    platform::ScopedUiLoop loop;
    testsupport::LoopScript script;
    CProgressDlg dialog;
};

TEST_F(ProgressDlgTest, ThePercentFollowsTheDownloadAndOneHundredAndOneEndsItWithOk) {
    std::vector<std::pair<int, std::string>> seen;
    const std::int64_t result = RunWith(dialog, [&] {
        // Taken before any progress arrives, which is why the expected list opens with 0 and "0%"
        // twice: the fresh window, then the report of 0.
        seen.emplace_back(Bar(), Percent());
        EXPECT_EQ(dialog.GetWindowText(), "正在下载教材...");
        for (const int percent : {0, 1, 33, 66, 100}) {
            Progress(percent);
            seen.emplace_back(Bar(), Percent());
        }
        // The end mark travels in the same message as the percents, told apart by its value alone.
        Progress(kDownloadDone);
    });
    EXPECT_EQ(result, platform::IDOK);
    const std::vector<std::pair<int, std::string>> expected = {{0, "0%"},   {0, "0%"},   {1, "1%"},
                                                               {33, "33%"}, {66, "66%"}, {100, "100%"}};
    EXPECT_EQ(seen, expected);
}

TEST_F(ProgressDlgTest, AFailedDownloadEndsItWithCancel) {
    const std::int64_t result = RunWith(dialog, [&] {
        Progress(40);
        platform::SendMessage(dialog.Handle(), WM_BOOK_DOWNLOAD_FAILED);
    });
    EXPECT_EQ(result, platform::IDCANCEL);
}

TEST_F(ProgressDlgTest, ItsButtonEndsItWithCancel) {
    const std::int64_t result = RunWith(dialog, [&] {
        platform::ControlWindow* button = dialog.GetDlgItem(CProgressDlg::IDC_STOP);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetWindowText(), "取消");
        // The click goes through the button itself rather than a message made up by the test, so
        // the link from button to result is covered too.
        EXPECT_TRUE(button->Click());
    });
    EXPECT_EQ(result, platform::IDCANCEL);
}

TEST_F(ProgressDlgTest, OneHundredAndOneIsNeverShownAsAPercent) {
    RunWith(dialog, [&] {
        Progress(100);
        Progress(kDownloadDone);
        // Read after the end mark but still inside the steps: the last real percent has to stay,
        // with neither the text nor the bar moving on to 101.
        EXPECT_EQ(Percent(), "100%");
        EXPECT_EQ(Bar(), 100);
    });
}

}  // namespace
