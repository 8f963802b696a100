#include "platform/Control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/UiLoop.h"

namespace {

using platform::ControlKind;
using platform::ControlWindow;
using platform::Rect;

// Stands in for the dialog: it keeps the commands in order of arrival and answers other messages
// with 0.
class CommandLog : public platform::MessageWindow {
public:
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == platform::WM_COMMAND) commands.push_back({w.Int(), static_cast<platform::HWND>(l.Int())});
        return 0;
    }
    struct Command {
        std::int64_t wParam;
        platform::HWND from;
        bool operator==(const Command&) const = default;
    };
    std::vector<Command> commands;
};

class ControlTest : public ::testing::Test {
protected:
    // A click is refused while the dialog is hidden, so each test starts with it shown.
    void SetUp() override { dialog.ShowWindow(true); }

    // Declared before the dialog, so the loop is there first and goes last.
    platform::ScopedUiLoop loop;
    CommandLog dialog;
};

TEST_F(ControlTest, AClickOnAButtonPostsItsIdToTheDialog) {
    ControlWindow update(dialog.Handle(), 1001, ControlKind::Button, "更新");
    update.ShowWindow(true);
    EXPECT_TRUE(update.Click());
    EXPECT_TRUE(dialog.commands.empty()) << "posted, not sent";
    loop->RunPending();
    EXPECT_EQ(dialog.commands, (std::vector<CommandLog::Command>{{1001, update.Handle()}}));
}

// Every state in which a real button could not have been clicked.
TEST_F(ControlTest, NothingIsPostedForAClickThatCouldNotHappen) {
    struct Case {
        const char* name;
        ControlKind kind;
        bool enabled;
        bool visible;
        bool dialogEnabled;
        bool dialogVisible;
    };
    // Each row breaks a single condition and leaves the rest in order, so a failure points to the
    // one that was not checked.
    const std::vector<Case> cases = {
        {"disabled button", ControlKind::Button, false, true, true, true},
        {"hidden button", ControlKind::Button, true, false, true, true},
        {"disabled dialog (a modal run over it)", ControlKind::Button, true, true, false, true},
        {"hidden dialog", ControlKind::Button, true, true, true, false},
        {"label", ControlKind::Label, true, true, true, true},
        {"progress bar", ControlKind::ProgressBar, true, true, true, true},
    };
    for (const Case& c : cases) {
        CommandLog owner;
        owner.ShowWindow(c.dialogVisible);
        owner.EnableWindow(c.dialogEnabled);
        ControlWindow control(owner.Handle(), 1010, c.kind, "取消");
        control.ShowWindow(c.visible);
        control.EnableWindow(c.enabled);
        EXPECT_FALSE(control.Click()) << c.name;
        // A command posted by mistake would still be in the queue, so it is delivered before the
        // log is checked.
        loop->RunPending();
        EXPECT_TRUE(owner.commands.empty()) << c.name;
    }
    // The owner's handle belongs to no window here.
    ControlWindow orphan(987654321, 1, ControlKind::Button, "OK");
    orphan.ShowWindow(true);
    EXPECT_FALSE(orphan.Click()) << "no dialog";
}

TEST_F(ControlTest, AProgressBarKeepsItsPositionInsideItsRange) {
    ControlWindow bar(dialog.Handle(), 1013, ControlKind::ProgressBar, "");
    EXPECT_EQ(bar.RangeLower(), 0);
    EXPECT_EQ(bar.RangeUpper(), 100);
    struct Case {
        int set;
        int expected;
    };
    // Values past either end stop at it: 101 becomes 100 and -5 becomes 0.
    for (const Case& c : {Case{42, 42}, Case{100, 100}, Case{101, 100}, Case{-5, 0}, Case{0, 0}}) {
        bar.SetPos(c.set);
        EXPECT_EQ(bar.GetPos(), c.expected) << c.set;
    }
    bar.SetPos(80);
    bar.SetRange(0, 50);
    EXPECT_EQ(bar.GetPos(), 50) << "a narrower range pulls the position in";
    bar.SetRange(10, 10);
    EXPECT_EQ(bar.RangeUpper(), 50) << "an empty range is ignored";
}

// The peer hears of the bar whenever it changes, and at once when it comes.
TEST_F(ControlTest, TheBarsPeerIsToldItsState) {
    struct BarPeer final : platform::ControlPeer {
        explicit BarPeer(std::vector<int>& seen) : seen_(seen) {}
        void ShowChanged(bool) override {}
        void EnableChanged(bool) override {}
        void TextChanged(const std::string&) override {}
        void GeometryChanged(const Rect&) override {}
        void ProgressChanged(int lower, int upper, int position) override {
            seen_.insert(seen_.end(), {lower, upper, position});
        }
        std::vector<int>& seen_;
    };
    ControlWindow bar(dialog.Handle(), 1002, ControlKind::ProgressBar, "");
    // Set before the peer is attached, so the first report below, 0 to 100 at 30, can only come
    // from attaching.
    bar.SetPos(30);
    std::vector<int> seen;
    bar.AttachControlPeer(std::make_unique<BarPeer>(seen));
    bar.SetPos(31);
    EXPECT_EQ(seen, (std::vector<int>{0, 100, 30, 0, 100, 31}));
}

TEST(DialogUnits, BecomePixelsOfTheDialogFont) {
    struct Case {
        Rect units;
        Rect pixels;
    };
    const std::vector<Case> cases = {
        {{0, 0, 266, 144}, {0, 0, 399, 216}},      // the updater dialog
        {{101, 117, 44, 13}, {152, 176, 66, 20}},  // its button (rounded)
        {{27, 34, 206, 15}, {41, 51, 309, 23}},    // its progress bar
        {{-2, -3, 1, 1}, {-3, -5, 2, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::DialogUnitsToPixels(c.units), c.pixels) << c.units.x << "," << c.units.y;
    }
    EXPECT_EQ(platform::DialogUnitsToPixels({4, 8, 4, 8}, {7, 13}), (Rect{7, 13, 7, 13}));
}

}  // namespace
