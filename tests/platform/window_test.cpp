/*
 * Checks the bookkeeping of windows without a display: handles, lookup by title, the foreground
 * window, tool tips and the state passed on to a peer. A window keeps its state itself, so it
 * works with no peer attached. When a peer is attached it is told the whole state at once, and
 * from then on single changes as they happen. RecordingPeer turns those calls into strings, so a
 * test can compare both their content and their order.
 */
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::HWND;
using platform::MessageWindow;
using platform::Rect;

// The window dies at the end of each round, so a scheme that recycled freed handles would fail on
// the second insert. Messages and lookups may hold a handle longer than its window lives, and must
// then find nothing rather than a stranger.
TEST(Window, HandlesAreNeverGivenOutTwice) {
    std::set<HWND> seen;
    for (int i = 0; i < 100; ++i) {
        MessageWindow window;
        EXPECT_NE(window.Handle(), 0u);
        EXPECT_TRUE(seen.insert(window.Handle()).second) << "reused " << window.Handle();
        EXPECT_TRUE(platform::IsWindow(window.Handle()));
    }
    // The set outlives the windows, so these are handles of windows that are gone. 0 is no window
    // either, which lets it stand for none.
    for (HWND handle : seen) EXPECT_FALSE(platform::IsWindow(handle));
    EXPECT_FALSE(platform::IsWindow(0));
    EXPECT_EQ(platform::WindowFromHandle(*seen.begin()), nullptr);
}

TEST(Window, FindWindowLooksUpTheCurrentTitle) {
    MessageWindow main("Quorvel");
    MessageWindow untitled;
    HWND bookPage = 0;
    {
        MessageWindow book("BookDialog");
        bookPage = book.Handle();
        // Found by the title given at construction; once the block ends, the same title finds
        // nothing.
        EXPECT_EQ(platform::FindWindow("BookDialog"), bookPage);
    }
    EXPECT_EQ(platform::FindWindow("BookDialog"), 0u);
    EXPECT_EQ(platform::FindWindow("Quorvel"), main.Handle());
    EXPECT_EQ(platform::FindWindow("TodayWordsDlg"), 0u);

    untitled.SetWindowText("TodayWordsDlg");
    // The lookup follows the title as it is now, so a window that was created without one is found
    // as soon as it gets it.
    EXPECT_EQ(platform::FindWindow("TodayWordsDlg"), untitled.Handle());

    MessageWindow second("Quorvel");
    EXPECT_EQ(platform::FindWindow("Quorvel"), main.Handle()) << "the first one wins";
    // The later window with the same title is hidden from the search by title but can still be
    // reached by its handle.
    EXPECT_EQ(platform::WindowFromHandle(second.Handle()), &second);
}

// Notes what a display would be told.
class RecordingPeer final : public platform::WindowPeer {
public:
    explicit RecordingPeer(std::vector<std::string>& log) : log_(log) {}
    void ShowChanged(bool visible) override { log_.push_back(visible ? "show" : "hide"); }
    void EnableChanged(bool enabled) override { log_.push_back(enabled ? "enable" : "disable"); }
    void TextChanged(const std::string& text) override { log_.push_back("text " + text); }
    // The format is position, then size: x 10, y 20, width 300 and height 200 become "move 10,20
    // 300x200".
    void GeometryChanged(const Rect& r) override {
        log_.push_back("move " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                       std::to_string(r.height));
    }
    void ToolTipsChanged(const std::vector<platform::ToolTip>& tips) override {
        log_.push_back("tips " + std::to_string(tips.size()));
    }
    void OwnerChanged(HWND owner) override { log_.push_back("owner " + std::to_string(owner)); }
    void BringToFront() override { log_.push_back("front"); }
    void TaskbarChanged(bool shown) override { log_.push_back(shown ? "taskbar" : "no taskbar"); }
    void OpacityChanged(std::uint8_t alpha) override { log_.push_back("opacity " + std::to_string(alpha)); }
    // The width stands for the whole icon, so "icon 0" in a log means that none has been set.
    void IconChanged(const platform::Image& icon) override { log_.push_back("icon " + std::to_string(icon.Width())); }

private:
    std::vector<std::string>& log_;
};

TEST(Window, StateIsRecordedAndMirroredToItsPeer) {
    MessageWindow window("Quorvel");
    EXPECT_FALSE(window.IsWindowVisible());
    EXPECT_TRUE(window.IsWindowEnabled());
    EXPECT_EQ(window.GetWindowRect(), Rect{});

    window.MoveWindow(10, 20, 300, 200);
    std::vector<std::string> log;
    window.AttachPeer(std::make_unique<RecordingPeer>(log));
    // The peer hears the state as it is on attaching, including the move made before. Visibility
    // comes last, so a display has the text, place and look before it has to show the window.
    EXPECT_EQ(log, (std::vector<std::string>{"text Quorvel", "move 10,20 300x200", "enable", "tips 0", "owner 0",
                                             "taskbar", "opacity 255", "icon 0", "hide"}));

    log.clear();
    window.ShowWindow(true);
    window.EnableWindow(false);
    window.SetWindowText("学习");
    window.MoveWindow(1, 2, 3, 4);
    // After attaching, a change brings just its own call, and the full state isn't sent again.
    EXPECT_EQ(log, (std::vector<std::string>{"show", "disable", "text 学习", "move 1,2 3x4"}));
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_FALSE(window.IsWindowEnabled());
    EXPECT_EQ(window.GetWindowText(), "学习");
    EXPECT_EQ(window.GetWindowRect(), (Rect{1, 2, 3, 4}));
}

// A peer that comes later (the window is created on the display after its
// set-up) still gets every manner set before.
TEST(Window, MannersAreRecordedAndGivenToALaterPeer) {
    MessageWindow owner("Quorvel");
    MessageWindow tip("Tip");
    EXPECT_EQ(tip.GetOwnerWindow(), 0u);
    EXPECT_TRUE(tip.IsShownInTaskbar());
    EXPECT_EQ(tip.GetWindowOpacity(), 255);

    tip.SetOwnerWindow(owner.Handle());
    tip.SetShowInTaskbar(false);
    tip.SetWindowOpacity(50);
    // A blank 16 by 16 image is enough, as the log shows nothing but its width.
    tip.SetIcon(platform::Image(16, 16));
    tip.SetToolTip(1, "关闭");
    std::vector<std::string> log;
    tip.AttachPeer(std::make_unique<RecordingPeer>(log));
    const std::string ownerText = "owner " + std::to_string(owner.Handle());
    EXPECT_EQ(log, (std::vector<std::string>{"text Tip", "move 0,0 0x0", "enable", "tips 1", ownerText, "no taskbar",
                                             "opacity 50", "icon 16", "hide"}));

    log.clear();
    tip.SetWindowOpacity(253);
    tip.BringToFront();
    // A window that owned itself would make a loop of owners, so its own handle is taken as no
    // owner: the peer hears 0, which also replaces the owner set above.
    tip.SetOwnerWindow(tip.Handle());
    EXPECT_EQ(log, (std::vector<std::string>{"opacity 253", "front", "owner 0"})) << "a window is not its own owner";
}

// The main window was in front before the editor, yet it doesn't move up when the editor goes: the
// answer is 0 until some window is brought to the front again.
TEST(Window, TheForegroundWindowIsTheLastBroughtThereThatStillExists) {
    MessageWindow main("Quorvel");
    main.BringToFront();
    EXPECT_EQ(platform::GetForegroundWindow(), main.Handle());
    {
        MessageWindow editor("StudyScheme");
        editor.BringToFront();
        EXPECT_EQ(platform::GetForegroundWindow(), editor.Handle());
    }
    EXPECT_EQ(platform::GetForegroundWindow(), 0u) << "the editor is gone";
}

TEST(Window, TheTipAtAPointIsTheLastSetWhoseAreaHoldsIt) {
    MessageWindow panel;
    EXPECT_EQ(panel.ToolTipAt({5, 5}), std::nullopt) << "no tips";
    // Without an area the tip holds for any point, even {100, 100} in a panel that has no size.
    // Being set first, it gives way to the later tips where their areas reach.
    panel.SetToolTip(9, "整个窗口");
    panel.SetToolTip(1, "apple 记住了", Rect{1, 1, 11, 11});
    panel.SetToolTip(2, "pear 没学", Rect{10, 1, 11, 11});  // overlaps the first by two columns
    // An empty text still claims its area: at {45, 5} the answer is no tip, not the one for the
    // whole window.
    panel.SetToolTip(3, "", Rect{40, 1, 11, 11});
    struct Case {
        platform::Point at;
        std::optional<std::string> tip;
    };
    // Areas include their first column and exclude the one past the end. The first covers 1 to 11
    // and the second 10 to 20, so {11, 11} lies in both and the later one wins. {9, 5} is in the
    // first alone, and {21, 1} is just past the second, which leaves the tip of the whole window.
    const std::vector<Case> cases = {
        {{1, 1}, "apple 记住了"}, {{11, 11}, "pear 没学"}, {{9, 5}, "apple 记住了"}, {{20, 11}, "pear 没学"},
        {{21, 1}, "整个窗口"},    {{45, 5}, std::nullopt}, {{0, 0}, "整个窗口"},     {{100, 100}, "整个窗口"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panel.ToolTipAt(c.at), c.tip) << c.at.x << "," << c.at.y;
    }

    // The chart moves its one tip from lump to lump under the same id.
    panel.SetToolTip(1, "desk 没记住", Rect{30, 1, 11, 11});
    // Setting id 1 again replaced its text and area, so the old place falls back to the window's
    // tip. The count stays at four, for ids 9, 1, 2 and 3.
    EXPECT_EQ(panel.ToolTipAt({1, 1}), "整个窗口");
    EXPECT_EQ(panel.ToolTipAt({30, 1}), "desk 没记住");
    EXPECT_EQ(panel.GetToolTips().size(), 4u);

    panel.RemoveToolTip(9);
    // With id 9 gone, a point outside the other areas has no tip left to fall back on.
    EXPECT_EQ(panel.ToolTipAt({100, 100}), std::nullopt);
    panel.ClearToolTips();
    EXPECT_EQ(panel.ToolTipAt({30, 1}), std::nullopt);
}

}  // namespace
