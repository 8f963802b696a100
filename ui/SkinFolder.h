#pragma once
// The skin folder the windows draw from and load their pages from: the path
// configuration's, unless a test has put one of its own in place.

#include <string>

namespace ui {

// Ends in "/"; its "img/" holds the images, its "html/" the pages.
std::string SkinFolder();

// The first of the files every window needs (the login page, the shared
// stylesheet and script, the program's icon) that folder lacks, as a path;
// empty when the skin is whole. A program started without its skin says so
// instead of opening empty windows.
std::string MissingSkinFile(const std::string& folder);

// Uses folder as the skin folder for this object's lifetime (tests).
class ScopedSkinFolder {
public:
    explicit ScopedSkinFolder(std::string folder);
    ~ScopedSkinFolder();
    ScopedSkinFolder(const ScopedSkinFolder&) = delete;
    ScopedSkinFolder& operator=(const ScopedSkinFolder&) = delete;

private:
    std::string previous_;
};

}  // namespace ui
