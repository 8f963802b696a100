#pragma once
// Every image of the skin that the frames load, with the size their
// geometry gives it; and where the real skin is (beside the test program,
// as the programs find theirs).

#include <string>
#include <vector>

#include "data/app/PathConfig.h"

namespace lexmora_test {

struct SkinImage {
    std::string name;  // file name under img/; for a part its base name
    int width;
    int height;
    bool part;  // a part: three files, name + "1.png" / "2.png" / "3.png"
};

inline const std::vector<SkinImage>& SkinImages() {
    static const std::vector<SkinImage> images = {
        // frame backgrounds
        {"bg1.png", 802, 502, false},
        {"bg2.png", 382, 290, false},
        {"register_bg.png", 667, 581, false},
        {"study_scheme.png", 512, 290, false},
        {"download_bg.png", 802, 502, false},
        {"TodaywordsTip_bg.png", 376, 240, false},
        // the program's icon on its windows
        {"lexmora.png", 48, 48, false},
        // main window
        {"books", 64, 64, true},
        {"todayWords", 64, 64, true},
        {"unWords", 64, 64, true},
        {"log", 66, 64, true},
        {"logo1.png", 156, 36, false},
        {"help", 45, 20, true},
        {"menu", 25, 20, true},
        {"min", 25, 20, true},
        {"quit", 44, 20, true},
        {"downloadbook_png/bg_userinfo.png", 146, 18, false},
        {"disp_statusinfo2.png", 165, 18, false},
        {"disp_verinfo.png", 220, 18, false},
        // login frame, review preview
        {"login_min", 25, 17, true},
        {"login_quit", 35, 17, true},
        {"ok", 66, 28, true},
        // plan chart
        {"blue.png", 11, 11, false},
        {"yellow.png", 11, 11, false},
        {"red.png", 11, 11, false},
        {"green.png", 11, 11, false},
        {"noColorLump.png", 202, 178, false},
        {"rightBg_top.png", 2, 178, false},
        {"rihtBg_botom.png", 202, 2, false},
    };
    return images;
}

// The files of an entry: one, or a part's three (normal, pressed, hover).
inline std::vector<std::string> FilesOf(const SkinImage& image) {
    if (!image.part) return {image.name};
    return {image.name + "1.png", image.name + "2.png", image.name + "3.png"};
}

// The image folder of the skin the program finds at run time.
inline std::string RealSkinImages() {
    return CPathConfig::GetInstance().GetSkinDir() + "img/";
}

}  // namespace lexmora_test
