#pragma once
// An image in memory with per-pixel alpha: 32-bit premultiplied ARGB pixels,
// row after row (the layout cairo uses, so the backends draw it as it is).
// An image of size 0 is empty; every failure to read a PNG gives one.
// A plain value: copyable, no thread affinity.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Image {
public:
    Image() = default;
    // Fully transparent; a size below 1 gives an empty image.
    Image(int width, int height);

    // The PNG file as it is (no colour management), or an empty image when
    // the file is missing or not a readable PNG.
    static Image LoadPng(const std::string& path);
    // False when the file cannot be written (an empty image is not written).
    bool SavePng(const std::string& path) const;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool IsEmpty() const { return width_ <= 0 || height_ <= 0; }

    // Premultiplied 0xAARRGGBB; 0 (transparent) outside the image.
    std::uint32_t PixelAt(int x, int y) const;
    std::uint8_t AlphaAt(int x, int y) const { return static_cast<std::uint8_t>(PixelAt(x, y) >> 24); }

    std::uint32_t* Pixels() { return pixels_.data(); }
    const std::uint32_t* Pixels() const { return pixels_.data(); }
    int StrideBytes() const { return width_ * 4; }

    bool operator==(const Image&) const = default;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace platform
