// Opening web addresses in the browser: the address reaches the launcher as
// one argument whatever it holds, nothing but http(s) is ever started, the
// launchers are tried in order, and the browser is not waited for. The
// launcher is a stand-in script that records its argument vector.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/app/BrowserLaunch.h"
#include "tests/common/ScopedEnv.h"
#include "tests/data/service_fixture.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ScopedEnv;

// Each run of the stand-in leaves one file "call.<pid>" beside it holding
// its argv, NUL-separated; written under another name first, so a file that
// is there is complete.
constexpr const char* kRecorder =
    "dir=$(dirname \"$0\")\n"
    "printf '%s\\0' \"$0\" \"$@\" > \"$dir/part.$$\"\n"
    "mv \"$dir/part.$$\" \"$dir/call.$$\"\n";

class BrowserLaunchTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The overload with an error code keeps a failed removal from throwing out of TearDown;
        // the result is dropped.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // A stand-in launcher: the lines before the recorder, then the recorder.
    std::string WriteLauncher(const std::string& name, const std::string& before = "") {
        const fs::path path = folder_ / name;
        // The temporary stream is closed at the end of this statement. That matters because Linux
        // refuses to execute a file that is still open for writing. What stands in `before` has
        // run by the time the call file appears.
        std::ofstream(path) << "#!/bin/sh\n" << before << kRecorder;
        ::chmod(path.c_str(), 0755);
        return path.string();
    }

    std::vector<fs::path> Calls() const {
        std::vector<fs::path> calls;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            // rfind at position 0 matches the start of the name only: "call.812" counts, while
            // "part.812", which may still be half written, and the scripts themselves do not.
            if (entry.path().filename().string().rfind("call.", 0) == 0) calls.push_back(entry.path());
        }
        return calls;
    }

    // Waits for the stand-in's runs to be recorded; false after the limit.
    bool WaitForCalls(std::size_t count, std::chrono::seconds limit = std::chrono::seconds(20)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        // Asks for at least this many, so surplus runs have to be caught by the caller. The folder
        // is looked at before the clock, and runs already recorded return at once.
        while (Calls().size() < count) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static std::vector<std::string> ArgvOf(const fs::path& call) {
        std::ifstream in(call, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<std::string> argv;
        std::string::size_type start = 0;
        // Each argument ends with a NUL, so "a\0\0b\0" gives "a", an empty string and "b". An
        // empty argument is kept and would show up in a comparison.
        for (auto end = bytes.find('\0'); end != std::string::npos; end = bytes.find('\0', start)) {
            argv.push_back(bytes.substr(start, end - start));
            start = end + 1;
        }
        return argv;
    }

    // The argv of the only run so far.
    std::vector<std::string> OnlyCall() const {
        // EXPECT and not ASSERT, because gtest's ASSERT can only leave a function that returns
        // void. After a time-out the empty list below makes the caller's comparison fail instead
        // of reading the front of an empty vector.
        EXPECT_TRUE(WaitForCalls(1));
        const auto calls = Calls();
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? std::vector<std::string>{} : ArgvOf(calls.front());
    }

    fs::path folder_ = lexmora_test::TestService::NewFolder();
};

TEST_F(BrowserLaunchTest, AddressArrivesAsExactlyOneArgumentWhateverItHolds) {
    // The file that the commands hidden in some addresses would create if a shell ever interpreted
    // them. It is looked for once, after every address has been opened and its run recorded.
    const fs::path planted = folder_ / "planted";
    const std::vector<std::string> urls = {
        "https://127.0.0.1/help/",
        "https://127.0.0.1/a b  c/",
        "https://127.0.0.1/q?say=\"hi\"&it's='x'",
        "https://127.0.0.1/;touch " + planted.string() + ";",
        "https://127.0.0.1/$(touch " + planted.string() + ")`touch " + planted.string() + "`",
        "https://127.0.0.1/x|y>" + planted.string() + "&&z\\*",
        "HTTP://127.0.0.1/upper/case/scheme",
        "https://127.0.0.1/学习?词=苹果",
    };
    const std::string launcher = WriteLauncher("standin");
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        // Clears the run of the previous address, which OnlyCall has already waited for, so that
        // the count of one holds for this address alone.
        for (const auto& call : Calls()) fs::remove(call);
        const BrowserOpenResult result = CBrowserPath({launcher}).Open(url);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(result.launcher, launcher);
        EXPECT_EQ(OnlyCall(), (std::vector<std::string>{launcher, url}));
    }
    EXPECT_FALSE(fs::exists(planted)) << "a shell read the address";
}

TEST_F(BrowserLaunchTest, OnlyWebAddressesAreStarted) {
    const std::string launcher = WriteLauncher("standin");
    // Besides foreign schemes the list has addresses that are nearly right: no host, one slash too
    // few, a leading space, an option in front, and a line break or tab inside an otherwise good
    // address.
    const std::vector<std::string> refused = {
        "",
        "file:///etc/passwd",
        "javascript:alert(1)",
        "JavaScript://%0aalert(1)",
        "ftp://127.0.0.1/",
        "mailto:someone@127.0.0.1",
        "data:text/html,<script>alert(1)</script>",
        "https://",
        "http:///etc/passwd",
        "https:/127.0.0.1/",
        " https://127.0.0.1/",
        "--help https://127.0.0.1/",
        "https://127.0.0.1/a\nfile:///etc/passwd",
        "https://127.0.0.1/a\tb",
        "/usr/bin/anything",
    };
    const CBrowserPath browser({launcher});
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        const BrowserOpenResult result = browser.Open(url);
        EXPECT_FALSE(result);
        EXPECT_FALSE(result.error.empty());
        EXPECT_TRUE(result.launcher.empty());
    }
    // One open that is let through, so the refused ones had time to show up.
    ASSERT_TRUE(browser.Open("http://127.0.0.1/after"));
    // Had a refused address been started, its call file would be a second one here and the count
    // in OnlyCall would fail.
    EXPECT_EQ(OnlyCall(), (std::vector<std::string>{launcher, "http://127.0.0.1/after"}));
}

TEST_F(BrowserLaunchTest, RefusalNamesTheRuleAndNotTheAddress) {
    const BrowserOpenResult result = CBrowserPath({WriteLauncher("standin")}).Open("file:///secret-token-123");
    // The two checks belong together: a message that quoted the whole address would name the
    // scheme rule and still fail on the token.
    EXPECT_NE(result.error.find("http"), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("secret-token-123"), std::string::npos) << result.error;
}

TEST_F(BrowserLaunchTest, NextLauncherIsTriedWhenOneCannotStart) {
    // Never created, so starting it must fail. The result then has to name the launcher that did
    // start, not the first one tried.
    const std::string missing = (folder_ / "no-such-browser").string();
    const std::string launcher = WriteLauncher("standin");
    const BrowserOpenResult result = CBrowserPath({missing, launcher}).Open("https://127.0.0.1/faq/");
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.launcher, launcher);
    EXPECT_EQ(OnlyCall(), (std::vector<std::string>{launcher, "https://127.0.0.1/faq/"}));
}

TEST_F(BrowserLaunchTest, NoLauncherThatStartsGivesAClearError) {
    const fs::path notExecutable = folder_ / "not-executable";
    // The same script as a working launcher but without the chmod, so it exists and has no execute
    // permission. That is another way to fail than the missing file, and the error has to name
    // both.
    std::ofstream(notExecutable) << "#!/bin/sh\n" << kRecorder;
    const std::string missing = (folder_ / "no-such-browser").string();

    const BrowserOpenResult result =
        CBrowserPath({missing, notExecutable.string()}).Open("https://127.0.0.1/help/?token=abc123");
    EXPECT_FALSE(result);
    EXPECT_TRUE(result.launcher.empty());
    EXPECT_NE(result.error.find("no-such-browser"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("not-executable"), std::string::npos) << result.error;
    EXPECT_EQ(result.error.find("abc123"), std::string::npos) << result.error;
    EXPECT_TRUE(Calls().empty());

    // Spelling out the vector type picks the constructor that takes a list, here an empty one, and
    // not the default constructor, which looks at BROWSER.
    EXPECT_FALSE(CBrowserPath(std::vector<std::string>{}).Open("https://127.0.0.1/"));
}

TEST_F(BrowserLaunchTest, BrowserIsNotWaitedFor) {
    // The sleep comes before the recorder, so an Open that waited for the script would need at
    // least 3 seconds and break the limit of 2.
    const std::string launcher = WriteLauncher("slow", "sleep 3\n");
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(CBrowserPath({launcher}).Open("https://127.0.0.1/slow"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // No call file yet means the script was still asleep when Open came back. The next line waits
    // until it has finished, which also proves that it ran at all.
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(OnlyCall(), (std::vector<std::string>{launcher, "https://127.0.0.1/slow"}));
}

TEST_F(BrowserLaunchTest, LaunchersComeFromBrowserVariableThenDesktopOpener) {
    struct Case {
        const char* browser;  // null: unset
        std::vector<std::string> launchers;
    };
    // Only the entry before the first colon counts: "/opt/b/browser:chromium" gives
    // "/opt/b/browser" and drops chromium. An empty first entry, as in ":chromium", is treated
    // like an unset variable. The desktop opener comes last in each case.
    const std::vector<Case> cases = {
        {nullptr, {"xdg-open"}},
        {"", {"xdg-open"}},
        {"firefox", {"firefox", "xdg-open"}},
        {"/opt/b/browser:chromium", {"/opt/b/browser", "xdg-open"}},
        {":chromium", {"xdg-open"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.browser ? c.browser : "(unset)");
        // Lives for one pass, so the variable is restored before the next case. A null clears it
        // and "" sets it to nothing, which are two separate cases.
        const ScopedEnv env("BROWSER", c.browser);
        EXPECT_EQ(CBrowserPath().Launchers(), c.launchers);
    }
}

TEST_F(BrowserLaunchTest, BrowserVariableChoosesTheProgram) {
    const std::string launcher = WriteLauncher("standin");
    const ScopedEnv env("BROWSER", launcher.c_str());
    // Constructed after the variable is set, since the default constructor takes its launchers
    // from it.
    const BrowserOpenResult result = CBrowserPath().Open("https://127.0.0.1/jump/?url=/class/");
    ASSERT_TRUE(result) << result.error;
    EXPECT_EQ(result.launcher, launcher);
    EXPECT_EQ(OnlyCall(), (std::vector<std::string>{launcher, "https://127.0.0.1/jump/?url=/class/"}));
}

TEST_F(BrowserLaunchTest, LauncherInheritsNoOpenFileOfTheProgram) {
    // A descriptor without close-on-exec, as a library might leave one.
    const fs::path file = folder_ / "private.db";
    std::ofstream(file) << "x";
    const int fd = ::open(file.c_str(), O_RDONLY);
    // A number below 3 would be a standard stream, which a launcher may rightly have open.
    ASSERT_GE(fd, 3);
    // In the script $$ is the shell's own process, so the listing shows what the launcher was
    // given and not what ls has open.
    const std::string launcher = WriteLauncher("fds", "ls -l /proc/$$/fd > \"$(dirname \"$0\")/fds.txt\"\n");
    ASSERT_TRUE(CBrowserPath({launcher}).Open("https://127.0.0.1/"));
    // The listing is written ahead of the call file, so once the call is there fds.txt is
    // complete. The descriptor is closed only after this, so it was open during the launch.
    ASSERT_TRUE(WaitForCalls(1));
    ::close(fd);
    std::ifstream in(folder_ / "fds.txt");
    const std::string listing{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_NE(listing.find("fds.txt"), std::string::npos) << "the listing is missing";
    // ls -l prints the target of each descriptor, so an inherited one would appear with its path.
    EXPECT_EQ(listing.find("private.db"), std::string::npos) << listing;
}

}  // namespace
