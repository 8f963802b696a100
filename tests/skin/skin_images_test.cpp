// The skin's images as the frames rely on them: every one there at the size
// its frame's geometry gives it, parts with three distinct states, frames
// with round corners and a soft shadow, and texts that the program draws on
// the images readable on them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>

#include "data/app/PathConfig.h"
#include "platform/Image.h"
#include "platform/Window.h"
#include "tests/skin/skin_catalogue.h"

namespace {

namespace fs = std::filesystem;
using lexmora_test::FilesOf;
using lexmora_test::RealSkinImages;
using lexmora_test::SkinImages;

platform::Image Load(const std::string& file) {
    return platform::Image::LoadPng(RealSkinImages() + file);
}

double Luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto channel = [](std::uint8_t value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

double Contrast(std::uint32_t opaque, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    const double a = Luminance((opaque >> 16) & 0xFF, (opaque >> 8) & 0xFF, opaque & 0xFF);
    const double t = Luminance(r, g, b);
    return (std::max(a, t) + 0.05) / (std::min(a, t) + 0.05);
}

TEST(SkinFolder, TheProgramFindsTheSkinBesideItselfWithThePagesSharedFiles) {
    CPathConfig& paths = CPathConfig::GetInstance();
    const std::string skin = paths.GetSkinDir();
    EXPECT_EQ(skin, paths.GetExeDir() + "skin/default/");
    for (const char* file : {"css/lexmora.css", "js/lexmora.js", "img/bg1.png"}) {
        EXPECT_TRUE(fs::is_regular_file(skin + file)) << skin + file;
    }
}

TEST(SkinImages, EveryImageIsThereAtTheSizeOfItsPlace) {
    for (const auto& entry : SkinImages()) {
        for (const std::string& file : FilesOf(entry)) {
            const platform::Image image = Load(file);
            ASSERT_FALSE(image.IsEmpty()) << file << " is missing or not a PNG";
            EXPECT_EQ(image.Width(), entry.width) << file;
            EXPECT_EQ(image.Height(), entry.height) << file;
        }
    }
}

TEST(SkinImages, APartsNormalPressedAndHoverImagesDiffer) {
    for (const auto& entry : SkinImages()) {
        if (!entry.part) continue;
        const platform::Image normal = Load(entry.name + "1.png");
        const platform::Image pressed = Load(entry.name + "2.png");
        const platform::Image hover = Load(entry.name + "3.png");
        EXPECT_FALSE(normal == pressed) << entry.name;
        EXPECT_FALSE(normal == hover) << entry.name;
        EXPECT_FALSE(pressed == hover) << entry.name;
    }
}

// A part takes the mouse only on pixels that are not fully transparent: a
// line icon on a clear ground would let a click between its lines drag the
// frame instead. Every pixel of every part's three images takes the mouse.
TEST(SkinImages, EveryPixelOfAPartTakesTheMouse) {
    for (const auto& entry : SkinImages()) {
        if (!entry.part) continue;
        for (const std::string& file : FilesOf(entry)) {
            const platform::Image image = Load(file);
            int clear = 0;
            for (int y = 0; y < image.Height(); ++y) {
                for (int x = 0; x < image.Width(); ++x) clear += image.AlphaAt(x, y) == 0;
            }
            EXPECT_EQ(clear, 0) << file;
        }
    }
}

// Rounded corners: the window's very corner is clear and the curve is soft;
// the shadow: the edge is neither clear nor solid; the body is solid.
TEST(SkinImages, FramesHaveRoundCornersASoftShadowAndASolidBody) {
    struct Frame {
        const char* file;
        int visibleWidth;  // the review preview shows one pixel less than its image
    };
    const Frame frames[] = {{"bg1.png", 802},          {"bg2.png", 382},         {"register_bg.png", 667},
                            {"study_scheme.png", 512}, {"download_bg.png", 802}, {"TodaywordsTip_bg.png", 375}};
    for (const Frame& f : frames) {
        const platform::Image image = Load(f.file);
        ASSERT_FALSE(image.IsEmpty()) << f.file;
        const int w = f.visibleWidth;
        const int h = image.Height();
        for (const auto& [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
            EXPECT_EQ(image.AlphaAt(x, y), 0) << f.file << " corner " << x << "," << y;
        }
        EXPECT_LT(image.AlphaAt(4, 4), 255) << f.file << ": the corner is rounded";
        EXPECT_EQ(image.AlphaAt(12, 12), 255) << f.file;
        EXPECT_EQ(image.AlphaAt(w / 2, h / 2), 255) << f.file;
        for (const auto& [x, y] : {std::pair{1, h / 2}, {w - 2, h / 2}, {w / 2, h - 2}}) {
            const int alpha = image.AlphaAt(x, y);
            EXPECT_GT(alpha, 0) << f.file << " shadow at " << x << "," << y;
            EXPECT_LT(alpha, 255) << f.file << " shadow at " << x << "," << y;
        }
    }
}

// Where the program draws a text (its colour fixed by the windows) or where
// a part's white label or icon lies on a frame, every pixel of the ground is
// solid and gives the text a contrast of at least 4.5:1.
TEST(SkinImages, TextsTheWindowsDrawOnTheImagesKeepTheirContrast) {
    struct Ground {
        const char* file;
        platform::Rect box;
        std::uint8_t r, g, b;  // the text's colour
        const char* what;
    };
    const Ground grounds[] = {
        {"downloadbook_png/bg_userinfo.png", {5, 3, 133, 14}, 249, 240, 175, "user line"},
        {"disp_statusinfo2.png", {5, 3, 155, 14}, 255, 255, 255, "status line"},
        {"disp_verinfo.png", {5, 3, 210, 14}, 255, 255, 255, "contact line"},
        {"bg1.png", {200, 10, 318, 64}, 255, 255, 255, "tab labels and icons"},
        {"bg1.png", {7, 22, 156, 36}, 255, 255, 255, "logo"},
        {"bg1.png", {651, 3, 137, 17}, 255, 255, 255, "title-bar parts"},
        {"bg1.png", {10, 480, 165, 18}, 255, 255, 255, "status line's band"},
        {"bg1.png", {562, 480, 220, 18}, 255, 255, 255, "contact line's band"},
        {"bg2.png", {307, 3, 60, 14}, 255, 255, 255, "login title-bar parts"},
        {"register_bg.png", {10, 5, 160, 20}, 255, 255, 255, "title 注册"},
        {"register_bg.png", {617, 3, 36, 17}, 255, 255, 255, "close part"},
        {"study_scheme.png", {5, 10, 160, 19}, 255, 255, 255, "plan editor title"},
        {"study_scheme.png", {462, 3, 36, 17}, 255, 255, 255, "close part"},
        {"download_bg.png", {5, 8, 160, 20}, 255, 255, 255, "title 下载教材"},
        {"download_bg.png", {752, 3, 36, 17}, 255, 255, 255, "close part"},
        {"TodaywordsTip_bg.png", {10, 5, 120, 20}, 255, 255, 255, "See you later"},
        {"TodaywordsTip_bg.png", {325, 3, 36, 16}, 255, 255, 255, "close part"},
        {"TodaywordsTip_bg.png", {57, 40, 90, 20}, 15, 109, 205, "任务预告"},
        {"TodaywordsTip_bg.png", {175, 75, 150, 40}, 255, 255, 255, "day and count line"},
        {"TodaywordsTip_bg.png", {190, 95, 20, 20}, 255, 136, 32, "the count"},
    };
    for (const Ground& ground : grounds) {
        const platform::Image image = Load(ground.file);
        ASSERT_FALSE(image.IsEmpty()) << ground.file;
        double worst = 100;
        int clear = 0;
        for (int y = ground.box.y; y < ground.box.y + ground.box.height; ++y) {
            for (int x = ground.box.x; x < ground.box.x + ground.box.width; ++x) {
                const std::uint32_t pixel = image.PixelAt(x, y);
                if ((pixel >> 24) != 0xFF) ++clear;
                worst = std::min(worst, Contrast(pixel, ground.r, ground.g, ground.b));
            }
        }
        EXPECT_EQ(clear, 0) << ground.file << ", " << ground.what << ": see-through ground";
        EXPECT_GE(worst, 4.5) << ground.file << ", " << ground.what;
    }
}

}  // namespace
