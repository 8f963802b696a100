/*
 * Checks which path ui::MissingSkinFile reports for a skin folder, first for the configured skin
 * and then for temporary folders filled with one-byte files. An empty string means that nothing is
 * missing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/app/PathConfig.h"
#include "tests/common/TempDir.h"
#include "ui/SkinFolder.h"

namespace {

namespace fs = std::filesystem;

// The order counts: when several are missing, as in a folder that does not exist, the first entry
// here is the one expected.
constexpr const char* kEssentials[] = {"html/login.htm", "css/lexmora.css", "js/lexmora.js", "img/lexmora.png"};

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

TEST(MissingSkinFile, TheSkinBesideTheProgramIsWhole) {
    EXPECT_EQ(ui::MissingSkinFile(CPathConfig::GetInstance().GetSkinDir()), "");
}

TEST(MissingSkinFile, NamesTheFirstFileEveryWindowNeedsThatIsNotThere) {
    for (const char* left : kEssentials) {
        SCOPED_TRACE(left);
        testsupport::TempDir skin("lexmora-skin-check");
        for (const char* name : kEssentials) {
            if (std::string(name) != left) Touch(skin.Path() / name);
        }
        // This folder ends in a slash and those of the next test do not; both must join to the
        // same path.
        EXPECT_EQ(ui::MissingSkinFile(skin.Path().string() + "/"), (skin.Path() / left).string());
    }
}

TEST(MissingSkinFile, AFolderInPlaceOfAFileOrNoFolderAtAllIsMissing) {
    testsupport::TempDir skin("lexmora-skin-check");
    for (const char* name : kEssentials) Touch(skin.Path() / name);
    EXPECT_EQ(ui::MissingSkinFile(skin.Path().string()), "");
    fs::remove(skin.Path() / "js/lexmora.js");
    fs::create_directories(skin.Path() / "js/lexmora.js");
    EXPECT_EQ(ui::MissingSkinFile(skin.Path().string()), (skin.Path() / "js/lexmora.js").string());
    EXPECT_EQ(ui::MissingSkinFile((skin.Path() / "gone").string()), (skin.Path() / "gone/html/login.htm").string());
}

}  // namespace
