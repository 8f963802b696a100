#pragma once
// The skin folder the windows draw from and load their pages from: the path
// configuration's, unless a test has put one of its own in place.

#include <string>

namespace shell {

// Ends in "/"; its "img/" holds the images, its "html/" the pages.
std::string SkinFolder();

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

}  // namespace shell
