#include "platform/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::HWND;
using platform::MessageWindow;
using platform::Rect;

TEST(Window, HandlesAreNeverGivenOutTwice) {
    std::set<HWND> seen;
    for (int i = 0; i < 100; ++i) {
        MessageWindow window;
        EXPECT_NE(window.Handle(), 0u);
        EXPECT_TRUE(seen.insert(window.Handle()).second) << "reused " << window.Handle();
        EXPECT_TRUE(platform::IsWindow(window.Handle()));
    }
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
        EXPECT_EQ(platform::FindWindow("BookDialog"), bookPage);
    }
    EXPECT_EQ(platform::FindWindow("BookDialog"), 0u);
    EXPECT_EQ(platform::FindWindow("Quorvel"), main.Handle());
    EXPECT_EQ(platform::FindWindow("TodayWordsDlg"), 0u);

    untitled.SetWindowText("TodayWordsDlg");
    EXPECT_EQ(platform::FindWindow("TodayWordsDlg"), untitled.Handle());

    MessageWindow second("Quorvel");
    EXPECT_EQ(platform::FindWindow("Quorvel"), main.Handle()) << "the first one wins";
    EXPECT_EQ(platform::WindowFromHandle(second.Handle()), &second);
}

// Notes what a display would be told.
class RecordingPeer final : public platform::WindowPeer {
public:
    explicit RecordingPeer(std::vector<std::string>& log) : log_(log) {}
    void ShowChanged(bool visible) override { log_.push_back(visible ? "show" : "hide"); }
    void EnableChanged(bool enabled) override { log_.push_back(enabled ? "enable" : "disable"); }
    void TextChanged(const std::string& text) override { log_.push_back("text " + text); }
    void GeometryChanged(const Rect& r) override {
        log_.push_back("move " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) +
                       "x" + std::to_string(r.height));
    }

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
    EXPECT_EQ(log, (std::vector<std::string>{"text Quorvel", "move 10,20 300x200", "enable", "hide"}));

    log.clear();
    window.ShowWindow(true);
    window.EnableWindow(false);
    window.SetWindowText("学习");
    window.MoveWindow(1, 2, 3, 4);
    EXPECT_EQ(log, (std::vector<std::string>{"show", "disable", "text 学习", "move 1,2 3x4"}));
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_FALSE(window.IsWindowEnabled());
    EXPECT_EQ(window.GetWindowText(), "学习");
    EXPECT_EQ(window.GetWindowRect(), (Rect{1, 2, 3, 4}));
}

}  // namespace
