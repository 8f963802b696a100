/*
 * Sends error reports through the installed reporter to a local service and reads back the XML
 * that arrives there, then checks the program's version text, the operating system's release text
 * and the start of the updater. The reporter tests share one fixture: a running service, the
 * reporter and an identity go in before the report is made, and the uploaded bodies are parsed
 * afterwards. The reporter and identity are process-wide, so each test that changes them has to
 * put them back. The version tests write small files with markers in them, and the updater tests
 * run shell scripts against a short wait.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <tinyxml.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <thread>

#include "data/app/SystemInfo.h"
#include "data/app/Version.h"
#include "data/common/ErrorReport.h"
#include "data/common/Settings.h"
#include "data/net/ServiceErrorReporter.h"
#include "tests/common/Files.h"
#include "tests/common/TestData.h"
#include "tests/data/service_fixture.h"

namespace {

using namespace std::chrono_literals;
using lexmora_test::ServiceTest;
using lexmora_test::TestService;

// The fields of a parsed error record; parsing fails the test when the
// record is not well-formed XML of the expected shape.
struct ParsedRecord {
    // func is read from an attribute of the error element; the other four are the text of child
    // elements.
    std::string user, func, text, ver, systemVer;
};

// A missing element fails the test but lets it run on, while an element that is present and empty
// gives "" without a failure. The tests that expect an empty user depend on that difference,
// because GetText returns null for an empty element.
std::string ChildText(const TiXmlElement& parent, const char* name) {
    const TiXmlElement* child = parent.FirstChildElement(name);
    if (!child) {
        ADD_FAILURE() << "no element " << name;
        return {};
    }
    return child->GetText() ? child->GetText() : "";
}

ParsedRecord Parse(const std::string& record) {
    TiXmlDocument document;
    document.Parse(record.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error()) {
        ADD_FAILURE() << "not well-formed: " << document.ErrorDesc() << "\n" << record;
        return {};
    }
    const TiXmlElement* root = document.RootElement();
    if (!root || std::string(root->Value()) != "xml") {
        ADD_FAILURE() << "no xml root: " << record;
        return {};
    }
    // func starts empty because it is no child element; it is filled in below, and a missing
    // attribute leaves it empty without a failure of its own.
    ParsedRecord parsed{ChildText(*root, "user"), "", ChildText(*root, "error"), ChildText(*root, "ver"),
                        ChildText(*root, "system_ver")};
    if (const TiXmlElement* error = root->FirstChildElement("error")) {
        parsed.func = error->Attribute("func") ? error->Attribute("func") : "";
    }
    return parsed;
}

// Measured on the steady clock, so a change of the system time during the call cannot distort the
// result. Fractions of a millisecond are cut off.
template <class Call>
std::chrono::milliseconds TimeOf(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

// Installs the service reporter and an identity for one test.
class ReporterTest : public ServiceTest {
protected:
    // The service is a member and so already runs with the settings pointing at it; the reporter
    // that was active before is kept for TearDown.
    void SetUp() override {
        ServiceTest::SetUp();
        previous_ = InstallServiceErrorReporter();
    }
    // Both values outlive the fixture object. Left in place, they would send a later test's
    // reports to a stopped service or under this test's user.
    void TearDown() override {
        SetErrorReporter(previous_);
        SetErrorReportIdentity({});
    }
    // The lambda holds its own copy, since the identity is asked for later, when an error is
    // reported.
    void SetIdentity(ErrorReportIdentity identity) {
        SetErrorReportIdentity([identity] { return identity; });
    }
    // Holds the uploaded records only; the reporter's probe to the same path does not show up
    // here.
    std::vector<std::string> Records() { return service_->Uploads().Bodies("/guest_test_log"); }

    ErrorReporter previous_;
};

// ---- who reports ----------------------------------------------------------------

struct IdentityCase {
    const char* name;
    // Filled in the order id, name, guest id.
    ErrorReportIdentity identity;
    std::string expectedUser;
};

class ReportUser : public ReporterTest, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(ReportUser, RecordCarriesTheRightId) {
    SetIdentity(GetParam().identity);
    ReportError("tagWord* CUserBook::UpdateWordnState()", "error=3");
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const ParsedRecord record = Parse(records[0]);
    EXPECT_EQ(record.user, GetParam().expectedUser);
    EXPECT_EQ(record.func, "tagWord* CUserBook::UpdateWordnState()");
    EXPECT_EQ(record.text, "error=3");
}

// The account id is used only if it is not empty, is not "-1" and the name is not "guest".
// Otherwise the guest id goes out, even an empty one: {"99", "guest", "g-77"} reports g-77
// although 99 looks like a real id. The lambda at the end puts the case's name into the test's
// name.
INSTANTIATE_TEST_SUITE_P(Identities, ReportUser,
                         ::testing::Values(IdentityCase{"Registered", {"1234", "pupil", "g-77"}, "1234"},
                                           IdentityCase{"Guest", {"-1", "guest", "g-77"}, "g-77"},
                                           IdentityCase{"EmptyId", {"", "pupil", "g-77"}, "g-77"},
                                           IdentityCase{"GuestIdWithOtherName", {"-1", "pupil", "g-77"}, "g-77"},
                                           IdentityCase{"GuestNameWithOtherId", {"99", "guest", "g-77"}, "g-77"},
                                           IdentityCase{"GuestWithoutGuestId", {"-1", "guest", ""}, ""}),
                         [](const auto& p) { return std::string(p.param.name); });

// An absent identity does not hold the report back: the record is sent with a user element that is
// present but empty.
TEST_F(ReporterTest, NoIdentityGivesAnEmptyUser) {
    ReportError("void f()", "x");
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Parse(Records()[0]).user, "");
}

// ---- the record ------------------------------------------------------------------

TEST_F(ReporterTest, MarkupInTheTextsStaysWellFormed) {
    SetIdentity({"1234", "pupil", ""});
    // The &amp; at the end is plain text here. Its ampersand has to be escaped once more, or the
    // parser would hand back a bare & and the comparison would fail.
    const std::string func = "std::vector<tagWord*> CBook::Get(const char* a, int& n) \"q\" 'a' &amp;";
    const std::string text = "<b>\xe8\xaf\xbb\xe5\x8f\x96 & \xe5\x87\xba\xe9\x94\x99</b>\x01";
    ReportError(func, text);
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const ParsedRecord record = Parse(records[0]);
    EXPECT_EQ(record.func, func);
    EXPECT_EQ(record.text, "<b>\xe8\xaf\xbb\xe5\x8f\x96 & \xe5\x87\xba\xe9\x94\x99</b>");  // control byte dropped
}

TEST_F(ReporterTest, RecordNamesVersionAndSystem) {
    ReportError("void f()", "x");
    ASSERT_EQ(Records().size(), 1u);
    const ParsedRecord record = Parse(Records()[0]);
    EXPECT_EQ(record.ver, GetAppVersion());
    EXPECT_EQ(record.systemVer, GetOSName() + " " + GetOSEdition());
    // The service logs both requests but counts one upload, so the sizes are 2 and 1. The probe
    // comes first, which puts the record at index 1.
    const auto posts = service_->RequestsTo("/guest_test_log");
    ASSERT_EQ(posts.size(), 2u);  // the probe and the record
    EXPECT_EQ(posts[1].body, Records()[0]);
}

// Compared as a whole string, so the order of the elements, the declaration and the absence of
// white space between elements are all fixed.
TEST(ErrorRecordTest, HasTheServicesExactShape) {
    EXPECT_EQ(BuildErrorRecord("1234", "void f()", "error=5", "1.3.0.0", "Debian 12"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?><xml><user>1234</user><error func=\"void f()\">error=5"
              "</error><ver>1.3.0.0</ver><system_ver>Debian 12</system_ver></xml>");
}

TEST(ErrorRecordTest, EscapesEveryMarkupCharacter) {
    EXPECT_EQ(EscapeXml("a<b>&\"c\"'d'"), "a&lt;b&gt;&amp;&quot;c&quot;&apos;d&apos;");
    // Tab, line feed and carriage return are the control characters that XML 1.0 allows, so they
    // pass unchanged.
    EXPECT_EQ(EscapeXml("tab\tline\ncr\r"), "tab\tline\ncr\r");
    // The length 4 is needed to get the zero byte into the string; without it the text would end
    // after x. Both control bytes are dropped and "xy" remains.
    EXPECT_EQ(EscapeXml(std::string("x\0y\x1f", 4)), "xy");
    EXPECT_EQ(EscapeXml("\xe4\xb8\xad"), "\xe4\xb8\xad");
}

// ---- a service that is down or silent ---------------------------------------------

TEST(ReportWithoutService, DownServiceCostsNoTime) {
    // Does without the fixture, which would point this setting at a running service. With no
    // listener on the port, the loopback connection is refused.
    ScopedSetting url(Setting::ServiceUrl, "http://127.0.0.1:" + std::to_string(TestService::UnusedPort()));
    const ErrorReporter previous = InstallServiceErrorReporter();
    const auto elapsed = TimeOf([] { EXPECT_NO_THROW(ReportError("void f()", "x")); });
    SetErrorReporter(previous);
    EXPECT_LT(elapsed, 2s);
}

TEST_F(ReporterTest, SilentServiceIsGivenUpWithinTheTimeOut) {
    // The answer would take 10 s. The bound of 2 s lies under the 3 s cap on transfers, so the
    // test passes only if the shorter setting of 0.3 s is obeyed.
    ScopedSetting timeout(Setting::HttpTimeout, "0.3");
    service_->SetFault("/guest_test_log", service::Fault::Delay(10s));
    const auto elapsed = TimeOf([] { EXPECT_NO_THROW(ReportError("void f()", "x")); });
    EXPECT_LT(elapsed, 2s);
    EXPECT_TRUE(Records().empty());
}

// The smaller of setting and cap wins: 10 s to connect becomes 2 s and 60 s to transfer becomes 3
// s, while 0.5 s is under the cap and stays.
TEST(ReportTimeOuts, AreCappedBelowTheSettings) {
    ScopedSetting connect(Setting::HttpConnectTimeout, "10");
    ScopedSetting transfer(Setting::HttpTimeout, "60");
    EXPECT_EQ(ErrorReportTimeouts().connect, 2s);
    EXPECT_EQ(ErrorReportTimeouts().transfer, 3s);
    ScopedSetting shorter(Setting::HttpTimeout, "0.5");
    EXPECT_EQ(ErrorReportTimeouts().transfer, 500ms);
}

// ---- program version ---------------------------------------------------------------------

// The version the build was given, read from the project file itself.
std::string ProjectVersion() {
    // A file that cannot be opened reads as empty text, so it ends in the same empty result as a
    // file without the project line.
    std::ifstream project(lexmora_test::SourceFolder() / "CMakeLists.txt");
    const std::string text((std::istreambuf_iterator<char>(project)), std::istreambuf_iterator<char>());
    std::smatch match;
    if (!std::regex_search(text, match, std::regex(R"(project\(Lexmora VERSION ([0-9.]+))"))) return {};
    return match[1];
}

// Skipped where the source folder is not at hand. The project may give fewer than four parts,
// hence the comparison with the normalised form.
TEST(VersionTest, IsTheProjectVersionInFourParts) {
    const std::string project = ProjectVersion();
    if (project.empty()) GTEST_SKIP() << "project file not found";
    EXPECT_TRUE(std::regex_match(GetAppVersion(), std::regex(R"(\d+\.\d+\.\d+\.\d+)"))) << GetAppVersion();
    EXPECT_EQ(GetAppVersion(), NormaliseVersion(project));
}

// On Linux /proc/self/exe leads to the running program, so the marker is searched for in this
// test's own binary.
TEST(VersionTest, ExecutableCarriesItsVersion) {
    EXPECT_EQ(ReadAppVersionFromFile("/proc/self/exe"), GetAppVersion());
}

class VersionFileTest : public ::testing::Test {
protected:
    std::filesystem::path folder_ = TestService::NewFolder();
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string ReadBack(const std::string& bytes) {
        const auto path = folder_ / "program";
        // The temporary stream is closed at the end of this statement, so the bytes are on file
        // before they are read. Each call replaces the previous content.
        std::ofstream(path, std::ios::binary) << bytes;
        return ReadAppVersionFromFile(path.string());
    }
    // Built at run time, so that this test program does not carry these markers.
    static std::string Marker(const std::string& version) {
        // The closing zero byte belongs to the marker. It is added as a one-character string
        // because appending the literal "\0" would add nothing.
        return std::string("LEXMORA_") + "VERSION=" + version + std::string(1, '\0');
    }
};

TEST_F(VersionFileTest, FileWithoutMarkerOrFileGivesNothing) {
    EXPECT_EQ(ReadBack(std::string(100000, 'x')), "");
    EXPECT_EQ(ReadBack(""), "");
    EXPECT_EQ(ReadAppVersionFromFile((folder_ / "missing").string()), "");
}

TEST_F(VersionFileTest, FindsAMarkerAcrossBlockBoundaries) {
    // The marker's fixed part is 16 characters long. At 65536 - 16 it ends right at the boundary
    // and the number starts behind it; at 65536 - 3 and 65530 the fixed part itself is split.
    for (std::size_t offset : {0u, 65530u, 65536u - 16u, 65536u - 3u, 65536u, 200000u}) {
        EXPECT_EQ(ReadBack(std::string(offset, 'x') + Marker("2.5.1") + "tail"), "2.5.1.0") << offset;
    }
}

TEST_F(VersionFileTest, SkipsTextThatIsNoMarker) {
    EXPECT_EQ(ReadBack(Marker("") + Marker("1.x") + Marker("1.2.3.4.5") + Marker("70000") + Marker("3.1.4.1")),
              "3.1.4.1");
    EXPECT_EQ(ReadBack(std::string("LEXMORA_") + "VERSION=1.2"), "");  // not terminated
}

TEST(NormaliseVersionTest, FourPartsOrNothing) {
    EXPECT_EQ(NormaliseVersion("1"), "1.0.0.0");
    EXPECT_EQ(NormaliseVersion("1.3"), "1.3.0.0");
    // Leading zeros go, and 65535 is the highest part accepted.
    EXPECT_EQ(NormaliseVersion("01.3.0.65535"), "1.3.0.65535");
    for (const char* bad : {"", ".", "1.", "1..2", "1.2.3.4.5", "1.65536", "a.b", "1.-2", " 1"}) {
        EXPECT_EQ(NormaliseVersion(bad), "") << bad;
    }
}

TEST(CompareVersionsTest, NumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.3.0.0", "1.2.0.0", 1},
        {"1.2.0.0", "1.3.0.0", -1},
        {"1.3", "1.3.0.0", 0},
        {"1.10.0.0", "1.9.0.0", 1},
        {"2.0.0.0", "1.65535.65535.65535", 1},
        {"1.2.0.1", "1.2.0.0", 1},
        {"", "0.0.0.0", -1},
        {"x", "", 0},
    };
    for (const Case& c : cases) {
        const int order = CompareVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, as only its sign matters.
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " against " << c.b;
    }
}

// ---- system -----------------------------------------------------------------------------------

TEST(OsReleaseTest, ReadsQuotedAndBareValues) {
    // Covers both kinds of quotes, backslash escapes inside double quotes, a comment, an empty
    // line, a line without = and one without a key. The last must not leave an entry under "".
    const auto release = ParseOsRelease(
        "# comment\nNAME=\"Debian GNU/Linux\"\nVERSION='12 (bookworm)'\nID=debian\n"
        "PRETTY_NAME=\"say \\\"hi\\\" \\\\ \"\n\nbroken line\n=novalue\n");
    EXPECT_EQ(OSNameFrom(release), "Debian GNU/Linux");
    EXPECT_EQ(OSEditionFrom(release), "12 (bookworm)");
    EXPECT_EQ(release.at("ID"), "debian");
    EXPECT_EQ(release.at("PRETTY_NAME"), "say \"hi\" \\ ");
    EXPECT_EQ(release.count(""), 0u);
}

// The edition falls back from VERSION to VERSION_ID and then to nothing; the name falls back to
// "Linux".
TEST(OsReleaseTest, MissingFieldsFallBack) {
    EXPECT_EQ(OSNameFrom(ParseOsRelease("VERSION_ID=3.19\n")), "Linux");
    EXPECT_EQ(OSEditionFrom(ParseOsRelease("VERSION_ID=3.19\n")), "3.19");
    EXPECT_EQ(OSEditionFrom(ParseOsRelease("NAME=Arch\n")), "");
}

TEST(RunUpdaterTest, AMissingUpdaterFailsAtOnce) {
    EXPECT_EQ(RunUpdater("/nonexistent/updater", 10s), UpdaterStart::Failed);
}

// The main program ends once the updater's window shows; the pipe closing
// without a word means it never will.
TEST(RunUpdaterTest, WaitsForTheUpdatersWordOrItsEnd) {
    const auto folder = TestService::NewFolder();
    // The ready word is a byte written to the descriptor whose number is in LEXMORA_READY_FD. The
    // first script then sleeps past the 500 ms wait, so Ready must come from the word and not from
    // the script's end; the last one outlasts the wait in silence.
    struct Case {
        const char* name;
        const char* script;
        UpdaterStart start;
    } cases[] = {
        {"its window shows", "printf 1 >&\"$LEXMORA_READY_FD\"\nsleep 1\n", UpdaterStart::Ready},
        {"it ends without a window", "exit 1\n", UpdaterStart::Failed},
        {"it crashes", "kill -SEGV $$\n", UpdaterStart::Failed},
        {"it is slow", "sleep 2\n", UpdaterStart::StillComing},
    };
    for (const Case& c : cases) {
        const auto program = folder / "updater";
        testsupport::WriteFile(program, std::string("#!/bin/sh\n") + c.script);
        // The owner's execute bit is needed for the script to be started at all.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(RunUpdater(program.string(), 500ms), c.start) << c.name;
        // StillComing is known only once the wait is used up, so the time is checked for the other
        // outcomes alone.
        if (c.start != UpdaterStart::StillComing) {
            EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms) << c.name << ": known at once";
        }
    }
    testsupport::WriteFile(folder / "not-a-program", "text");
    EXPECT_EQ(RunUpdater((folder / "not-a-program").string(), 500ms), UpdaterStart::Failed);
    std::filesystem::remove_all(folder);
}

}  // namespace
