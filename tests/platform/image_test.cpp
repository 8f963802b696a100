#include "platform/Image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/ImagePainter.h"

namespace {

class ImageTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("lexmora-image-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

TEST_F(ImageTest, APngKeepsItsPixelsAndAlphaThroughAFile) {
    platform::Image image(3, 2);
    platform::FillRect(image, {0, 0, 1, 2}, 0xFFFF0000);
    platform::FillRect(image, {1, 0, 1, 2}, 0x80000000);  // half-transparent black
    ASSERT_TRUE(image.SavePng(PathOf("a.png")));
    platform::Image loaded = platform::Image::LoadPng(PathOf("a.png"));
    EXPECT_EQ(loaded, image);
    EXPECT_EQ(loaded.PixelAt(0, 1), 0xFFFF0000u);
    EXPECT_EQ(loaded.AlphaAt(1, 0), 0x80);
    EXPECT_EQ(loaded.AlphaAt(2, 0), 0) << "untouched pixels are transparent";
    EXPECT_EQ(loaded.PixelAt(3, 0), 0u) << "outside";
    EXPECT_EQ(loaded.PixelAt(-1, 0), 0u) << "outside";
}

TEST_F(ImageTest, UnreadableFilesGiveAnEmptyImage) {
    std::ofstream(PathOf("text.png")) << "plain text, not a PNG";
    std::ofstream(PathOf("empty.png"));
    for (const std::string& path : {PathOf("missing.png"), PathOf("text.png"), PathOf("empty.png"), std::string()}) {
        platform::Image image = platform::Image::LoadPng(path);
        EXPECT_TRUE(image.IsEmpty()) << path;
        EXPECT_EQ(image.Width(), 0) << path;
    }
    EXPECT_FALSE(platform::Image().SavePng(PathOf("nothing.png")));
    EXPECT_FALSE(platform::Image(2, 2).SavePng(PathOf("no/such/folder.png")));
}

TEST_F(ImageTest, ScaledDrawingFillsTheWholeDestination) {
    platform::Image source(2, 2);
    platform::FillRect(source, {0, 0, 2, 2}, 0xFF00FF00);
    platform::Image target(50, 30);
    platform::DrawImageScaled(target, source, {5, 5, 40, 20});
    EXPECT_EQ(target.PixelAt(5, 5), 0xFF00FF00u);
    EXPECT_EQ(target.PixelAt(44, 24), 0xFF00FF00u) << "the edges do not fade";
    EXPECT_EQ(target.PixelAt(4, 5), 0u);
    EXPECT_EQ(target.PixelAt(45, 24), 0u);
}

TEST_F(ImageTest, TextStaysInsideItsBox) {
    platform::Image target(100, 40);
    platform::TextStyle style;
    style.colour = {255, 255, 255};
    style.wrap = false;
    platform::DrawTextInBox(target, "WWWWWWWWWWWWWWWWWWWWWWWW 学习", {10, 10, 30, 12}, style);
    int inside = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 100; ++x) {
            bool in = x >= 10 && x < 40 && y >= 10 && y < 22;
            if (target.AlphaAt(x, y) != 0) {
                ASSERT_TRUE(in) << x << "," << y;
                ++inside;
            }
        }
    }
    EXPECT_GT(inside, 0);
}

// The columns and rows that hold ink.
struct Ink {
    int pixels = 0;
    int right = -1;  // last inked column
    std::vector<int> rowCounts;
};

Ink InkOf(const platform::Image& image) {
    Ink ink;
    ink.rowCounts.assign(static_cast<std::size_t>(image.Height()), 0);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (image.AlphaAt(x, y) < 0x80) continue;
            ++ink.pixels;
            ++ink.rowCounts[static_cast<std::size_t>(y)];
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

platform::Image Drawn(const std::string& text, const platform::TextStyle& style) {
    platform::Image target(300, 60);
    platform::DrawTextInBox(target, text, {0, 0, 300, 60}, style);
    return target;
}

TEST_F(ImageTest, APixelSizeIsInPixels) {
    platform::TextStyle style;
    for (int pixels : {12, 14, 20, 36}) {
        style.pixelSize = pixels;
        const platform::TextSize size = platform::MeasureText("学", style);
        EXPECT_NEAR(size.width, pixels, 1) << "a Chinese character is one em wide, at " << pixels << " px";
        EXPECT_GE(size.height, pixels) << pixels;
        EXPECT_LT(size.height, pixels * 2) << pixels;
    }
    style.pixelSize = 0;
    style.pointSize = 9;
    EXPECT_NEAR(platform::MeasureText("学", style).width, 12, 1) << "9 points at 96 dpi";
}

TEST_F(ImageTest, TheMeasuredWidthIsTheWidthDrawn) {
    platform::TextStyle style;
    style.wrap = false;
    for (const std::string text : {"创建计划", "修改计划", "Lexmora 1.0", "个生词需要复习"}) {
        for (bool bold : {false, true}) {
            style.bold = bold;
            const platform::TextSize size = platform::MeasureText(text, style);
            const Ink ink = InkOf(Drawn(text, style));
            EXPECT_LT(ink.right, size.width) << text << (bold ? " bold" : "");
            EXPECT_GE(ink.right, size.width - 4) << text << (bold ? " bold" : "");
        }
    }
    EXPECT_LT(platform::MeasureText("计划", style).width, platform::MeasureText("创建计划", style).width);
    EXPECT_EQ(platform::MeasureText("", style).width, 0);
}

TEST_F(ImageTest, LinesOfAMeasuredTextAreItsLineFeeds) {
    platform::TextStyle style;
    style.pixelSize = 14;
    const platform::TextSize one = platform::MeasureText("创建计划", style);
    const platform::TextSize two = platform::MeasureText("创建计划\n修改", style);
    EXPECT_EQ(two.width, one.width) << "the widest line";
    EXPECT_NEAR(two.height, 2 * one.height, 2);
}

TEST_F(ImageTest, BoldTextHasHeavierStrokes) {
    platform::TextStyle style;
    style.pixelSize = 16;
    const int regular = InkOf(Drawn("任务预告: Bold", style)).pixels;
    style.bold = true;
    const int bold = InkOf(Drawn("任务预告: Bold", style)).pixels;
    EXPECT_GT(bold, regular * 11 / 10);
}

// Spaces leave gaps in every row of plain text; only a line under it runs
// across them.
TEST_F(ImageTest, AnUnderlineRunsUnderTheWholeText) {
    platform::TextStyle style;
    style.pixelSize = 14;
    const std::string text = "a  b  c  d";
    const int width = platform::MeasureText(text, style).width;
    auto longestRow = [](const Ink& ink) { return *std::max_element(ink.rowCounts.begin(), ink.rowCounts.end()); };
    EXPECT_LT(longestRow(InkOf(Drawn(text, style))), width / 2);
    style.underline = true;
    EXPECT_GE(longestRow(InkOf(Drawn(text, style))), width * 9 / 10);
}

}  // namespace
