// The review preview window headless, on the real skin and a fake clock.

#include "app/Tip_Dlg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/app/PathConfig.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/InputMessages.h"
#include "platform/UiLoop.h"
#include "tests/app/actor_fixture.h"
#include "ui/FrameMessages.h"
#include "ui/SkinFolder.h"

namespace {

constexpr std::uint32_t kOrange = 0xFF8820;  // (255, 136, 32)

// Columns of the image that hold the count's orange, between y0 and y1.
std::vector<int> OrangeColumns(const platform::Image& image, int y0, int y1) {
    std::vector<int> columns;
    for (int x = 0; x < image.Width(); ++x) {
        for (int y = y0; y < y1; ++y) {
            const std::uint32_t p = image.PixelAt(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (r > 200 && g > 90 && g < 180 && b < 90) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

class TipDlgTest : public ::testing::Test {
protected:
    // The modal run; act runs in it once the window is up.
    void Run(std::function<void()> act) {
        actor.Later(std::move(act));
        tip.DoModal();
    }
    void Tick() {
        clock->AdvanceMs(CTip_Dlg::kFadeIntervalMs);
        loop->RunPending();
    }
    platform::Rect Centred() const {
        const platform::Rect area = platform::CurrentDisplay().WorkArea();
        return {(area.width - 375) / 2, (area.height - 240) / 2, 375, 240};
    }

    std::shared_ptr<platform::FakeClock> clock = std::make_shared<platform::FakeClock>(1'700'000'000);
    platform::ScopedClock scopedClock{clock};
    platform::ScopedUiLoop loop;
    ui::ScopedSkinFolder skin{CPathConfig::GetInstance().GetSkinDir()};
    lexmora_test::Actor actor;
    CTip_Dlg tip;
};

// Drawn at 50 at once, then 100, 151, 202 and 253; the parts come with the
// fifth tick, about a second after the window opened. After every drawing
// the window is 375 x 240 and centred, even when it was dragged meanwhile.
TEST_F(TipDlgTest, FadesInAndThenShowsItsParts) {
    tip.SetTip("明天(2013.5.8)", 12);
    Run([&] {
        EXPECT_EQ(tip.DrawnAlphas(), std::vector<int>{50});
        EXPECT_EQ(tip.GetWindowRect(), Centred());
        EXPECT_EQ(tip.GetWindowOpacity(), 50);
        EXPECT_EQ(tip.GetLayeredContent().Width(), 375);
        for (int tick = 1; tick <= 4; ++tick) {
            tip.MoveWindow(3, 4, 375, 240);  // the pupil drags it
            Tick();
            EXPECT_EQ(tip.GetWindowRect(), Centred()) << tick;
            EXPECT_FALSE(tip.QuitPart().IsCreated()) << tick;
            EXPECT_EQ(tip.GetWindowOpacity(), tip.DrawnAlphas().back()) << tick;
        }
        EXPECT_EQ(tip.DrawnAlphas(), (std::vector<int>{50, 100, 151, 202, 253}));
        Tick();
        EXPECT_TRUE(tip.QuitPart().IsCreated());
        EXPECT_TRUE(tip.OkPart().IsCreated());
        EXPECT_EQ(tip.QuitPart().GetWindowRect().x, 325);
        EXPECT_EQ(tip.QuitPart().GetWindowRect().y, 0);
        EXPECT_EQ(tip.OkPart().GetWindowRect().x, 155);
        EXPECT_EQ(tip.OkPart().GetWindowRect().y, 202);
        Tick();  // the timer is gone: nothing more is drawn
        EXPECT_EQ(tip.DrawnAlphas().size(), 5u);
        platform::PostMessage(tip.Handle(), WM_PNGBTN_DOWN, CTip_Dlg::kPartIndex, 0);
    });
    EXPECT_FALSE(tip.IsCreated());
}

// Either part closes it: both carry the close index.
TEST_F(TipDlgTest, TheOkPartClosesIt) {
    tip.SetTip("第3天(2013.5.10)", 4);
    Run([&] {
        for (int tick = 0; tick < 5; ++tick) Tick();
        ASSERT_TRUE(tip.OkPart().IsCreated());
        platform::SendMessage(tip.OkPart().Handle(), platform::WM_LBUTTONUP);
        loop->RunPending();
    });
    EXPECT_FALSE(tip.IsCreated());
}

// Enter and Esc close it as its parts do, once they are there; while it
// fades in, and for other keys, it stays.
class TipDlgKeys : public TipDlgTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(TipDlgKeys, TheKeyClosesItOnceItsPartsShow) {
    tip.SetTip("明天(2013.5.8)", 2);
    bool openAfterEarlyKeys = false;
    bool openAfterTheKey = false;
    Run([&] {
        platform::PostMessage(tip.Handle(), platform::WM_KEYDOWN, static_cast<std::int64_t>(GetParam()));
        for (int tick = 0; tick < 5; ++tick) Tick();
        ASSERT_TRUE(tip.OkPart().IsCreated());
        platform::PostMessage(tip.Handle(), platform::WM_KEYDOWN, static_cast<std::int64_t>('A'));
        actor.Later([&] {
            openAfterEarlyKeys = true;
            platform::PostMessage(tip.Handle(), platform::WM_KEYDOWN, static_cast<std::int64_t>(GetParam()));
            // Comes only when the key left the window open; then the OK part ends the run.
            actor.Later([&] {
                openAfterTheKey = true;
                platform::PostMessage(tip.Handle(), WM_PNGBTN_DOWN, CTip_Dlg::kPartIndex, 0);
            });
        });
    });
    EXPECT_TRUE(openAfterEarlyKeys) << "not while it fades in, nor for a letter";
    EXPECT_FALSE(openAfterTheKey) << "the key closed it";
    EXPECT_FALSE(tip.IsCreated());
}

INSTANTIATE_TEST_SUITE_P(Keys, TipDlgKeys, ::testing::Values(platform::VK_RETURN, platform::VK_ESCAPE),
                         [](const auto& p) { return p.param == platform::VK_RETURN ? "Enter" : "Escape"; });

// The count is orange between "有" and "个生词需要复习。"; one of three
// digits keeps clear of the text after it.
TEST_F(TipDlgTest, TheCountStandsBetweenItsWords) {
    struct Case {
        int count;
        int maxDigitsRight;
    } cases[] = {{12, 210}, {7, 205}, {100, 240}, {888, 240}};
    for (const Case& c : cases) {
        tip.SetTip("明天(2013.5.8)", c.count);
        const CTip_Dlg::CountLayout layout = CTip_Dlg::LayoutCount(std::to_string(c.count));
        const std::vector<int> orange = OrangeColumns(tip.DrawTip(), 95, 115);
        ASSERT_FALSE(orange.empty()) << c.count;
        EXPECT_GE(orange.front(), 190) << c.count;
        EXPECT_LT(orange.back(), layout.after.x) << c.count << ": the count runs into the text after it";
        EXPECT_GE(layout.after.x, 205) << c.count;
        EXPECT_LE(layout.after.x, c.maxDigitsRight) << c.count;
    }
}

}  // namespace
