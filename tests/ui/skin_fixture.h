#pragma once
// A skin folder of the test's own (img/ and html/ in a fresh temporary
// folder), in force as the shell's skin folder while the object lives, and
// the small images and pages the tests draw and load.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Image.h"
#include "platform/ImagePainter.h"
#include "ui/SkinFolder.h"

namespace lexmora_test {

inline std::filesystem::path NewSkinRoot() {
    static int counter = 0;
    auto root = std::filesystem::temp_directory_path() /
                ("lexmora-skin-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(root / "img");
    std::filesystem::create_directories(root / "html");
    return root;
}

// One colour all over, 0xAARRGGBB.
inline platform::Image SolidImage(int width, int height, std::uint32_t argb) {
    platform::Image image(width, height);
    platform::FillRect(image, {0, 0, width, height}, argb);
    return image;
}

class TempSkin {
public:
    TempSkin() : root_(NewSkinRoot()), scoped_(root_.string()) {}
    ~TempSkin() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempSkin(const TempSkin&) = delete;
    TempSkin& operator=(const TempSkin&) = delete;

    std::string Folder() const { return root_.string() + "/"; }
    std::string Img(const std::string& name) const { return Folder() + "img/" + name; }
    std::string Html(const std::string& name) const { return Folder() + "html/" + name; }

    void WritePng(const std::string& name, const platform::Image& image) const { image.SavePng(Img(name)); }
    void WritePng(const std::string& name, int width, int height, std::uint32_t argb) const {
        WritePng(name, SolidImage(width, height, argb));
    }
    void WriteHtml(const std::string& name, const std::string& text) const {
        std::ofstream(Html(name), std::ios::binary) << text;
    }

private:
    std::filesystem::path root_;
    ui::ScopedSkinFolder scoped_;
};

// Premultiplied colour of an opaque pixel, as Image stores it.
inline constexpr std::uint32_t Opaque(std::uint32_t rgb) {
    return 0xFF000000u | rgb;
}

}  // namespace lexmora_test
