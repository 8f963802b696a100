#include "platform/Image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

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

}  // namespace
