/*
 * Checks where the program finds its skin and where it keeps user, book, settings and cache files.
 * The fixture's tests go through the one CPathConfig instance, which remembers the user name
 * between calls, while environment variables steer the folders. The lookups FindSkinDir and
 * FindDataDir are static and take the program folder as an argument, so they run against small
 * trees built in temporary folders. Every folder is expected back with a closing slash, even when
 * the input had none.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "data/app/PathConfig.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempDir.h"

namespace {

using testsupport::ScopedEnv;

// The instance outlives a single test, so a name set in one would still be set in the next.
// TearDown also runs after a failed ASSERT and returns to "nobody signed in", the state the guest
// paths depend on.
class PathConfigTest : public ::testing::Test {
protected:
    void TearDown() override { paths.SetUserName(std::nullopt); }
    CPathConfig& paths = CPathConfig::GetInstance();
};

// The length test must come first because the subtraction is unsigned: 3 characters less a tail of
// 5 wraps to a huge position, and compare throws std::out_of_range for a position past the end.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(PathConfigTest, ProgramFolderIsTheExecutablesFolder) {
    std::string dir = paths.GetExeDir();
    // back() on an empty string is undefined, so an empty folder has to end the test here.
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir, paths.GetExeDir());
}

TEST_F(PathConfigTest, HtmlFolderEndsInTheSkinsPageFolder) {
    EXPECT_TRUE(EndsWith(paths.GetHtmlDir(), "skin/default/html/"));
}

// A program folder and an installation prefix, with the skin where each case puts it.
TEST(SkinLookup, BesideTheProgramFirstThenTheInstallationsShareFolder) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        bool beside;     // <prefix>/bin/skin/default/
        bool installed;  // <prefix>/share/lexmora/skin/default/
        bool expectBeside;
    };
    const Case cases[] = {
        {"a build tree: the skin beside the program", true, false, true},
        {"an installation: the skin in the share folder", false, true, false},
        {"both: the one beside the program wins", true, true, true},
        {"neither: the place beside the program", false, false, true},
    };
    for (const Case& c : cases) {
        // A fresh prefix for each case: in a shared one, the folders made for an earlier case
        // would still stand when "neither" runs.
        testsupport::TempDir prefix("lexmora-skin-lookup");
        const fs::path bin = prefix.Path() / "bin";
        fs::create_directories(bin);
        if (c.beside) fs::create_directories(bin / "skin/default");
        if (c.installed) fs::create_directories(prefix.Path() / "share/lexmora/skin/default");
        const std::string besideDir = bin.string() + "/skin/default/";
        const std::string installedDir = prefix.Path().string() + "/share/lexmora/skin/default/";
        EXPECT_EQ(CPathConfig::FindSkinDir(bin.string() + "/"), c.expectBeside ? besideDir : installedDir) << c.what;
        EXPECT_EQ(CPathConfig::FindSkinDir(bin.string()), c.expectBeside ? besideDir : installedDir)
            << c.what << ", a folder given without its slash";
    }
}

TEST(SkinLookup, AFileNamedLikeTheSkinIsNoSkin) {
    namespace fs = std::filesystem;
    testsupport::TempDir prefix("lexmora-skin-lookup");
    fs::create_directories(prefix.Path() / "bin/skin");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the lookup runs. A lookup that asked only whether the path exists would stop at this
    // file and miss the real skin in the share folder.
    std::ofstream(prefix.Path() / "bin/skin/default") << "not a folder";
    fs::create_directories(prefix.Path() / "share/lexmora/skin/default");
    EXPECT_EQ(CPathConfig::FindSkinDir((prefix.Path() / "bin/").string()),
              prefix.Path().string() + "/share/lexmora/skin/default/");
}

TEST_F(PathConfigTest, DataFolderFollowsLexmoraHome) {
    // The fixture bound its reference before this variable was set, so the paths below come out
    // only if the getters consult the environment when called.
    ScopedEnv home("LEXMORA_HOME", "/srv/lexmora-data");
    EXPECT_EQ(paths.GetDataDir(), "/srv/lexmora-data/");
    EXPECT_EQ(paths.GetUserDir(), "/srv/lexmora-data/User/guest/") << "nobody signed in: the guest's";
    EXPECT_EQ(paths.GetUserTempDir(), "/srv/lexmora-data/temp/guest/");
}

// A build tree keeps its data beside the program; an installed program, even
// in a prefix it may write to (~/.local, or run as root), keeps it in the
// XDG data folder and never in bin/.
TEST_F(PathConfigTest, DataFolderIsTheBuildTreeOnlyWhereTheSkinIsBeside) {
    namespace fs = std::filesystem;
    testsupport::TempDir root("lexmora-data-lookup");
    // Points the XDG folder into the temporary root, so the expected path does not depend on who
    // runs the test.
    ScopedEnv data("XDG_DATA_HOME", (root.Path() / "xdg").string().c_str());
    const std::string xdg = (root.Path() / "xdg").string() + "/Lexmora/";
    const fs::path build = root.Path() / "build";
    fs::create_directories(build / "skin/default");
    const fs::path installed = root.Path() / "prefix/bin";
    fs::create_directories(installed);
    fs::create_directories(root.Path() / "prefix/share/lexmora/skin/default");
    EXPECT_EQ(CPathConfig::FindDataDir(build.string()), build.string() + "/") << "a build tree";
    EXPECT_EQ(CPathConfig::FindDataDir(installed.string() + "/"), xdg) << "an installed program in a writable prefix";
    EXPECT_EQ(CPathConfig::FindDataDir(""), xdg) << "no program folder known";
}

TEST_F(PathConfigTest, UserFolderIsNamedAfterTheSignedInUser) {
    ScopedEnv home("LEXMORA_HOME", "/d");
    paths.SetUserName("pupil01");
    EXPECT_EQ(paths.GetUserDir(), "/d/User/pupil01/");
    // Six bytes of UTF-8 for two characters. A \x escape takes in every hex digit that follows it,
    // so text starting with 0-9 or a-f could not be written directly behind the last one; the
    // slash used below is fine.
    paths.SetUserName("\xE5\xB0\x8F\xE6\x98\x8E");  // a Chinese user name is a plain name too
    EXPECT_EQ(paths.GetUserDir(), "/d/User/\xE5\xB0\x8F\xE6\x98\x8E/");
    EXPECT_EQ(paths.GetBookFile("pep7a"), "/d/User/\xE5\xB0\x8F\xE6\x98\x8E/books/pep7a.bok");
}

TEST_F(PathConfigTest, NamesThatLeaveTheirFolderAreRefused) {
    ScopedEnv home("LEXMORA_HOME", "/d");
    // The empty string counts as a name that was set and is refused, unlike std::nullopt, which
    // means the guest. SetUserName itself accepts all four; the exception comes when the folder is
    // asked for.
    for (const char* bad : {"..", "../x", "a/b", ""}) {
        paths.SetUserName(bad);
        EXPECT_THROW(paths.GetUserDir(), std::invalid_argument) << bad;
    }
    // A good user name first, so that the exception below can only come from the book's name.
    paths.SetUserName("ok");
    EXPECT_THROW(paths.GetBookFile("../../etc/passwd"), std::invalid_argument);
}

TEST_F(PathConfigTest, AppDataFolderIsKestranaUnderTheConfigFolder) {
    ScopedEnv config("XDG_CONFIG_HOME", "/home/p/.config");
    EXPECT_EQ(paths.GetAppDataDir(), "/home/p/.config/Kestrana/");
    // With the variable gone, the folder falls back to .config under HOME. The scoped objects are
    // destroyed in reverse order, so this one ends before the outer one for the same variable.
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnv homeDir("HOME", "/home/p");
    EXPECT_EQ(paths.GetAppDataDir(), "/home/p/.config/Kestrana/");
}

// What may go at any time (the updater's downloads) stays out of the
// folder that keeps the guest id and the keys.
TEST_F(PathConfigTest, CacheFolderIsKestranaUnderTheCacheFolder) {
    ScopedEnv cache("XDG_CACHE_HOME", "/home/p/.cache-elsewhere");
    EXPECT_EQ(paths.GetCacheDir(), "/home/p/.cache-elsewhere/Kestrana/");
    ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
    ScopedEnv homeDir("HOME", "/home/p");
    EXPECT_EQ(paths.GetCacheDir(), "/home/p/.cache/Kestrana/");
}

}  // namespace
