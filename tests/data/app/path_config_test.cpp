#include "data/app/PathConfig.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using testsupport::ScopedEnv;

class PathConfigTest : public ::testing::Test {
protected:
    void TearDown() override { paths.SetUserNameSource(nullptr); }
    CPathConfig& paths = CPathConfig::GetInstance();
};

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(PathConfigTest, ProgramFolderIsTheExecutablesFolder) {
    std::string dir = paths.GetExeDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir, paths.GetExeDir());
}

TEST_F(PathConfigTest, HtmlFolderEndsInTheSkinsPageFolder) {
    EXPECT_TRUE(EndsWith(paths.GetHtmlDir(), "skin/default/html/"));
}

TEST_F(PathConfigTest, DataFolderFollowsLexmoraHome) {
    ScopedEnv home("LEXMORA_HOME", "/srv/lexmora-data");
    EXPECT_EQ(paths.GetDataDir(), "/srv/lexmora-data/");
    paths.SetUserNameSource([] { return std::string("guest"); });
    EXPECT_EQ(paths.GetUserDir(), "/srv/lexmora-data/User/guest/");
    EXPECT_EQ(paths.GetUserTempDir(), "/srv/lexmora-data/temp/guest/");
}

TEST_F(PathConfigTest, UserFolderIsNamedAfterTheSignedInUser) {
    ScopedEnv home("LEXMORA_HOME", "/d");
    std::string name = "pupil01";
    paths.SetUserNameSource([&] { return name; });
    EXPECT_EQ(paths.GetUserDir(), "/d/User/pupil01/");
    name = "\xE5\xB0\x8F\xE6\x98\x8E";  // a Chinese user name is a plain name too
    EXPECT_EQ(paths.GetUserDir(), "/d/User/\xE5\xB0\x8F\xE6\x98\x8E/");
    EXPECT_EQ(paths.GetBookFile("pep7a"), "/d/User/\xE5\xB0\x8F\xE6\x98\x8E/books/pep7a.bok");
}

TEST_F(PathConfigTest, NamesThatLeaveTheirFolderAreRefused) {
    ScopedEnv home("LEXMORA_HOME", "/d");
    for (const char* bad : {"..", "../x", "a/b", ""}) {
        paths.SetUserNameSource([bad] { return std::string(bad); });
        EXPECT_THROW(paths.GetUserDir(), std::invalid_argument) << bad;
    }
    paths.SetUserNameSource([] { return std::string("ok"); });
    EXPECT_THROW(paths.GetBookFile("../../etc/passwd"), std::invalid_argument);
}

TEST_F(PathConfigTest, AppDataFolderIsKestranaUnderTheConfigFolder) {
    ScopedEnv config("XDG_CONFIG_HOME", "/home/p/.config");
    EXPECT_EQ(paths.GetAppDataDir(), "/home/p/.config/Kestrana/");
    ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
    ScopedEnv homeDir("HOME", "/home/p");
    EXPECT_EQ(paths.GetAppDataDir(), "/home/p/.config/Kestrana/");
}

}  // namespace
