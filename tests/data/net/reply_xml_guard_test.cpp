// No text from outside reaches the XML reader but through ReplyXml.h: the
// reader crashes on a text nested deep enough and takes quadratic time on
// one with enough attributes, so one parse that goes round the check is one
// reply that can kill the program. The programs' sources are searched:
//   - only the sources named below may see the reader's header, each for
//     the reason given;
//   - none of them but the guard itself calls the reader's parsing entries
//     (Parse, LoadFile, the stream operator), whichever header brought them.
// Tests, fuzz harnesses and benchmarks are not the programs: they parse what
// they check.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kGuard = "data/net/ReplyXml.cpp";

// They walk the elements of a document that ParseReplyXml or CheckedXml made.
constexpr const char* kReader = "reads a document the guard parsed";
// They build a document and print it (TiXmlPrinter, EncodeString): the
// program's own cache files and the local service's replies.
constexpr const char* kWriter = "builds and prints a document";
constexpr const char* kBoth = "reads a document the guard parsed, and prints documents";

const std::map<std::string, const char*>& AllowedSources() {
    static const std::map<std::string, const char*> allowed = {
        {kGuard, "the guard: checks a text, then hands it to the reader"},
        {"data/net/ReplyFields.cpp", kReader},
        {"data/book/BookContentReply.cpp", kReader},
        {"data/userbook/UserBookStateReply.cpp", kReader},
        {"data/session/LoginReply.cpp", kReader},
        {"data/session/User_Guest.cpp", kReader},
        {"pages/WordMemo.cpp", kReader},
        {"pages/WordDeletion.cpp", kReader},
        {"data/common/XmlFile.cpp", kWriter},
        {"data/userbook/UserBook_CacheFile.cpp", kWriter},
        {"service/AccountEndpoints.cpp", kWriter},
        {"data/wordbook/HardCountReply.cpp", kBoth},
        {"data/wordbook/WordBookCacheFile.cpp", kBoth},
        {"pages/StudyLogCache.cpp", kBoth},
        {"service/BookEndpoints.cpp", kBoth},
        {"service/ReviewEndpoints.cpp", kBoth},
        {"service/WordBookEndpoints.cpp", kBoth},
        // Its textbooks keep their content as the element the guard parsed
        // (and so every source that includes it sees the reader's header).
        {"service/SampleData.h", kReader},
    };
    return allowed;
}

// The folders of the source tree that hold no program source.
bool IsOutsideThePrograms(const fs::path& relative) {
    const std::string top = relative.begin()->string();
    return top == "tests" || top == "fuzz" || top == "bench" || top.rfind("build", 0) == 0 || top.front() == '.';
}

struct Source {
    std::string path;  // relative to the source tree, with "/"
    std::string text;
};

std::vector<Source> ProgramSources() {
    const fs::path root = LEXMORA_SOURCE_DIR;
    std::vector<Source> sources;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = fs::relative(it->path(), root);
        if (it->is_directory() && IsOutsideThePrograms(relative)) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string extension = it->path().extension().string();
        if (!it->is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
        std::ifstream in(it->path(), std::ios::binary);
        sources.push_back({relative.generic_string(), {std::istreambuf_iterator<char>(in), {}}});
    }
    return sources;
}

const std::regex kReaderHeader(R"(#\s*include\s*[<"]tinyxml2?\.h[>"])");
// Parse and LoadFile called on an object, the stream operator from a stream
// into a document.
const std::regex kParsingEntry(
    R"((\.|->)\s*(Parse|LoadFile)\s*\(|\bStreamIn\s*\(|\boperator\s*>>|\b(\w*[sS]tream\w*|in|cin)\s*>>\s*\*?\s*\w*([dD]oc|[xX]ml)\w*)");

TEST(ReplyXmlGuard, TheProgramsSourcesAreFound) {
    std::set<std::string> paths;
    for (const Source& source : ProgramSources()) paths.insert(source.path);
    for (const char* expected : {kGuard, "pages/WordMemo.cpp", "service/main.cpp", "app/LoginDlg_Login.cpp"}) {
        EXPECT_EQ(paths.count(expected), 1u) << expected;
    }
    EXPECT_EQ(paths.count("tests/data/net/reply_xml_guard_test.cpp"), 0u);
}

TEST(ReplyXmlGuard, OnlyTheNamedSourcesSeeTheReadersHeader) {
    std::set<std::string> including;
    for (const Source& source : ProgramSources()) {
        if (!std::regex_search(source.text, kReaderHeader)) continue;
        including.insert(source.path);
        EXPECT_EQ(AllowedSources().count(source.path), 1u)
            << source.path << " includes the XML reader's header: read outside text through data/net/ReplyXml.h "
            << "(ParseReplyXml, CheckedXml), and name the file here only if it reads what they parsed or "
            << "prints documents";
    }
    for (const auto& [path, why] : AllowedSources()) {
        EXPECT_EQ(including.count(path), 1u) << path << " (" << why << ") no longer includes the header: take it "
                                             << "off the list";
    }
}

TEST(ReplyXmlGuard, NoSourceButTheGuardCallsTheReadersParsingEntries) {
    for (const Source& source : ProgramSources()) {
        if (source.path == kGuard) continue;
        std::smatch found;
        if (std::regex_search(source.text, found, kParsingEntry)) {
            ADD_FAILURE() << source.path << " parses XML itself (\"" << found.str()
                          << "\"): give the text to ParseReplyXml or CheckedXml of data/net/ReplyXml.h";
        }
    }
}

}  // namespace
