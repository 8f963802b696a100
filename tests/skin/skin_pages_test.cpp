// What the skin's pages tell the pupil to do names what the pupil sees: the
// textbook choice's error page names the buttons that open the choice, as
// the textbook page and the new user's page label them.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "data/app/PathConfig.h"

namespace {

std::string Page(const std::string& name) {
    std::ifstream in(CPathConfig::GetInstance().GetSkinDir() + "html/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The text of the button with that id.
std::string ButtonLabel(const std::string& page, const std::string& id) {
    std::smatch label;
    const std::regex button("<button id=\"" + id + "\"[^>]*>([^<]+)</button>");
    return std::regex_search(page, label, button) ? label[1].str() : std::string();
}

TEST(SkinPages, TheTextbookChoicesErrorPageNamesTheButtonsThatOpenIt) {
    const std::string error = Page("DownloadBookError.htm");
    ASSERT_FALSE(error.empty());
    struct Opener {
        const char* page;
        const char* button;
    };
    for (const Opener& opener : {Opener{"BookPage.htm", "CHANGEBOOK"}, Opener{"newuser_main.htm", "DOWNLOAD"}}) {
        const std::string label = ButtonLabel(Page(opener.page), opener.button);
        ASSERT_FALSE(label.empty()) << opener.page << " has no button " << opener.button;
        EXPECT_NE(error.find("“" + label + "”"), std::string::npos) << "the error page does not name " << label;
    }
}

}  // namespace
