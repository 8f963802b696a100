/*
 * Runs platform::TrackPopupMenu against a scripted user instead of a real display. A test queues a
 * choice or sets a responder on the recorder, opens the menu through Track, and then looks at the
 * returned id, the WM_COMMAND messages that reached the owner window and the requests the recorder
 * kept. The UI loop has to be installed first, since the command arrives as a posted message.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/Control.h"
#include "platform/PopupMenu.h"
#include "platform/UiLoop.h"

namespace {

using platform::MenuItem;

class MenuOwner : public platform::MessageWindow {
public:
    // The second parameter is kept too, because it is 0 for a command from a menu, which the first
    // test checks.
    platform::LRESULT OnMessage(unsigned msg, const platform::Param& w, const platform::Param& l) override {
        if (msg == platform::WM_COMMAND) {
            commands.push_back(w.Int());
            lParams.push_back(l.Int());
        }
        return 0;
    }
    std::vector<std::int64_t> commands;
    std::vector<std::int64_t> lParams;
};

// The main window's menu.
const platform::PopupMenu kMainMenu = {
    MenuItem::Command(32792, "我的主页"), MenuItem::Command(32791, "我的班级"), MenuItem::Separator(),
    MenuItem::Command(32794, "切换用户"), MenuItem::Command(1006, "退出"),
};

class PopupMenuTest : public ::testing::Test {
protected:
    // The menu posts its command, so the owner sees nothing until RunPending has handled the
    // queue. The id is saved first and returned unchanged, 0 standing for no command.
    unsigned Track(unsigned flags = platform::TPM_CENTERALIGN | platform::TPM_RIGHTBUTTON) {
        const unsigned chosen = platform::TrackPopupMenu(menu, flags, {702, 19}, owner.Handle());
        loop->RunPending();
        return chosen;
    }

    // Members are destroyed from the bottom up, so the owner window and the recorder go before the
    // loop they were made under.
    platform::ScopedUiLoop loop;
    platform::ScopedPopupMenuRecorder user;
    MenuOwner owner;
    platform::PopupMenu menu = kMainMenu;
};

TEST_F(PopupMenuTest, AChosenItemPostsItsCommandToTheOwner) {
    user->QueueChoice(1006u);
    EXPECT_EQ(Track(), 1006u);
    EXPECT_EQ(owner.commands, (std::vector<std::int64_t>{1006}));
    EXPECT_EQ(owner.lParams, (std::vector<std::int64_t>{0})) << "a menu, not a control";

    ASSERT_EQ(user->Requests().size(), 1u);
    const platform::PopupMenuRequest& shown = user->Requests().front();
    EXPECT_EQ(shown.items, kMainMenu);
    EXPECT_EQ(shown.at, (platform::Point{702, 19}));
    EXPECT_EQ(shown.owner, owner.Handle());
    EXPECT_EQ(shown.flags, platform::TPM_CENTERALIGN | platform::TPM_RIGHTBUTTON);
}

TEST_F(PopupMenuTest, WithReturnCommandTheCallerGetsTheIdAndNothingIsPosted) {
    user->QueueChoice(32794u);
    EXPECT_EQ(Track(platform::TPM_RETURNCMD), 32794u);
    EXPECT_TRUE(owner.commands.empty());
}

// What the user cannot have chosen is no command at all.
TEST_F(PopupMenuTest, NoCommandWithoutAChoiceOfAnEnabledItem) {
    // The fixture's menu is a copy, so kMainMenu stays as it was. Index 1 is the item with id
    // 32791, which the second case picks.
    menu[1].enabled = false;
    struct Case {
        const char* name;
        std::optional<unsigned> answer;
    };
    const std::vector<Case> cases = {
        {"dismissed", std::nullopt},
        {"disabled item", 32791u},
        {"the separator's id", 0u},
        {"an id of no item", 4242u},
    };
    for (const Case& c : cases) {
        user->QueueChoice(c.answer);
        EXPECT_EQ(Track(), 0u) << c.name;
    }
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(PopupMenuTest, NoMenuForAnOwnerThatIsGoneOrForNoItems) {
    platform::HWND gone = 0;
    {
        MenuOwner closed;
        gone = closed.Handle();
    }
    // Both calls give 0 before a request is recorded, so the recorder needs no queued choice here.
    EXPECT_EQ(platform::TrackPopupMenu(kMainMenu, 0, {0, 0}, gone), 0u);
    EXPECT_EQ(platform::TrackPopupMenu({}, 0, {0, 0}, owner.Handle()), 0u);
    EXPECT_TRUE(user->Requests().empty()) << "nothing was shown";
}

TEST_F(PopupMenuTest, TheUserMayWaitInANestedLoopBeforeChoosing) {
    MenuOwner other;
    // The responder runs inside TrackPopupMenu. Its nested loop delivers 7 to the other window
    // first; the owner's 32792 is posted after the responder has returned and is handled by the
    // RunPending in Track.
    user->SetResponder([&](const platform::PopupMenuRequest&) -> std::optional<unsigned> {
        // While the menu is open, posts to other windows go on being handled.
        platform::PostMessage(other.Handle(), platform::WM_COMMAND, 7);
        loop->RunUntil([&] { return !other.commands.empty(); });
        return 32792u;
    });
    EXPECT_EQ(Track(), 32792u);
    EXPECT_EQ(other.commands, (std::vector<std::int64_t>{7}));
    EXPECT_EQ(owner.commands, (std::vector<std::int64_t>{32792}));
}

// No recorder is installed here, so nobody can answer, and the call returns 0 at once instead of
// waiting.
TEST(PopupMenuWithoutDisplay, IsDismissed) {
    platform::ScopedUiLoop loop;
    MenuOwner owner;
    EXPECT_EQ(platform::TrackPopupMenu(kMainMenu, 0, {10, 10}, owner.Handle()), 0u);
    loop->RunPending();
    EXPECT_TRUE(owner.commands.empty());
}

}  // namespace
