// What the updater refuses: files and lists that do not match, signatures
// of another key, paths that leave the program folder. Each refusal ends
// with nothing installed and nothing run.

#include <atomic>
#include <functional>

#include "data/common/FileDescriptor.h"
#include "tests/updater/endless_server.h"
#include "tests/updater/updater_fixture.h"
#include "updater/MainProgram.h"

namespace updater_test {
namespace {

// Gives the updater altered files, altered lists, bad paths and links, and checks that the old
// program folder survives. A test publishes files before the list, because ListBody takes each
// digest from the bytes on the server at that moment; publishing a file again afterwards makes it
// differ from its entry. StartDialog then begins the check, and ExpectNothingInstalled runs the
// loop until it settles. A list that fails its signature stops the run before a file is requested,
// while one bad entry lets other downloads go on but blocks the installation.
class UpdateTrustTest : public UpdaterTest {
protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        testsupport::WriteFile(folders_.program / "a.dll", "old library");
    }

    // Runs one check to its end and asserts that the program folder is as it was.
    void ExpectNothingInstalled() {
        ASSERT_TRUE(RunUntilSettled());
        EXPECT_FALSE(dialog_->IsClosed());
        EXPECT_EQ(FilesBelow(folders_.program), (std::vector<std::string>{"Lexmora", "a.dll"}));
        EXPECT_EQ(testsupport::ReadFile(folders_.program / "a.dll"), "old library");
        EXPECT_FALSE(fs::exists(setupRan_));
    }

    // The script writes its marker outside the program folder, so a setup that ran is noticed even
    // when that folder is unchanged.
    std::string SetupScript() const { return "#!/bin/sh\necho ran > '" + setupRan_.string() + "'\n"; }

    fs::path setupRan_ = temp_.Path() / "setup-ran";
};

TEST_F(UpdateTrustTest, AFileThatDiffersFromItsDigestIsNeitherStagedNorInstalled) {
    Publish("a.dll", "new library");
    Publish("setup/setup.exe", SetupScript());
    PublishList({"a.dll", "setup/setup.exe"});
    // Both texts are 11 bytes long, so the size still matches and the hash has to catch the
    // change. The intact setup.exe must not run either.
    Publish("a.dll", "new librarY");  // changed on the way, same size
    StartDialog();
    ExpectNothingInstalled();
    EXPECT_TRUE(view_.EverShowedStatus("当前文件校验失败，已丢弃"));
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
    EXPECT_FALSE(fs::exists(folders_.staging / "a.dll"));
}

TEST_F(UpdateTrustTest, AFileOfAnotherSizeIsRefused) {
    Publish("a.dll", "new library");
    PublishList({"a.dll"});
    // The list promises 11 bytes and the server now sends 27.
    Publish("a.dll", "new library with more bytes");
    StartDialog();
    ExpectNothingInstalled();
    EXPECT_FALSE(fs::exists(folders_.staging / "a.dll"));
}

// A server that sends a listed file without end: the transfer stops as soon
// as it passes the listed size, the partial file goes, and the file fails.
struct EndlessCase {
    const char* name;
    std::optional<std::uint64_t> announcedLength;
};

class EndlessFileTest : public UpdateTrustTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessFileTest, StopsAtTheListedSizeAndKeepsNothing) {
    const std::string check = updater::FormatFileCheck(updater::DigestOfBytes(std::string(1000, 'e')));
    EndlessServer endless(Signed("a.dll|" + check + "\n"), GetParam().announcedLength);
    serverUrl_ = endless.BaseUrl();
    StartDialog();
    ExpectNothingInstalled();
    EXPECT_TRUE(view_.EverShowedStatus("当前文件下载失败")) << Status();
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
    // What the sockets held in between is all that went beyond the size.
    EXPECT_LT(endless.BodyBytesSent(), 64u << 20);
    EXPECT_EQ(FilesBelow(folders_.download), std::vector<std::string>{}) << "no partial file is kept";
    EXPECT_FALSE(fs::exists(folders_.staging / "a.dll"));
}

const EndlessCase kEndless[] = {
    {"WithoutALength", std::nullopt},
    {"WithALengthBeyondTheList", std::uint64_t{1} << 40},
};

INSTANTIATE_TEST_SUITE_P(Files, EndlessFileTest, ::testing::ValuesIn(kEndless),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(UpdateTrustTest, AnEntryWithoutCheckValuesIsRefused) {
    Publish("a.dll", "new library");
    // The signature covers this body and is valid, so the refusal comes from the entry and not
    // from the list.
    PutListBytes(Signed("a.dll|no digest here\n"));
    StartDialog();
    ExpectNothingInstalled();
    EXPECT_TRUE(view_.EverShowedStatus("当前文件校验失败，已丢弃"));
}

// Signs the bytes as they stand with the trusted key: bytes + signature line.
using Signer = std::function<std::string(const std::string& bytes)>;

struct ListCase {
    const char* name;
    std::function<std::string(const std::string& body, const Signer& sign)> bytes;
};

class RefusedListTest : public UpdateTrustTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(RefusedListTest, NoFileIsAskedForAndNothingIsInstalled) {
    Publish("a.dll", "new library");
    Publish("setup/setup.exe", SetupScript());
    const std::string body = ListBody({"a.dll", "setup/setup.exe"});
    PutListBytes(
        GetParam().bytes(body, [this](const std::string& bytes) { return bytes + SignatureLine(bytes, key_); }));
    StartDialog();
    ExpectNothingInstalled();
    EXPECT_EQ(FileRequests(), 0u);
    EXPECT_EQ(dialog_->PassesStarted(), 0);
    EXPECT_EQ(Status(), "当前文件校验失败，已丢弃");
    EXPECT_EQ(Button(), "更新") << "nothing runs: the button starts a new check";
    EXPECT_FALSE(fs::exists(folders_.staging / "update.txt"));
}

const ListCase kRefusedLists[] = {
    {"Unsigned", [](const std::string& body, const Signer&) { return body; }},
    {"BodyChangedAfterSigning",
     [](const std::string& body, const Signer& sign) {
         std::string tampered = sign(body + BindingLine(kNewVersion));
         tampered.replace(tampered.find("a.dll"), 5, "b.dll");
         return tampered;
     }},
    {"LineAddedAfterSigning",
     [](const std::string& body, const Signer& sign) {
         return "evil.so|sha256=00 size=1\n" + sign(body + BindingLine(kNewVersion));
     }},
    {"SignedWithAnotherKey",
     [](const std::string& body, const Signer&) {
         return SignUpdateList(body, kNewVersion, Ed25519PrivateKey::Generate());
     }},
    {"SignatureNotBase64", [](const std::string& body, const Signer&) { return body + "#ed25519:not*base64\n"; }},
    {"SignatureNotLast",
     [](const std::string& body, const Signer& sign) { return sign(body + BindingLine(kNewVersion)) + body; }},
    // Good signatures, bound to what this installation must not take.
    {"AnOlderListReplayed",
     [](const std::string& body, const Signer& sign) { return sign(body + BindingLine("1.1.0.0")); }},
    {"TheRunningVersion",
     [](const std::string& body, const Signer& sign) { return sign(body + BindingLine(kVersion)); }},
    {"AnotherProduct",
     [](const std::string& body, const Signer& sign) { return sign(body + BindingLine(kNewVersion, "otherproduct")); }},
    {"BoundToNothing", [](const std::string& body, const Signer& sign) { return sign(body); }},
};

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Lists, RefusedListTest, ::testing::ValuesIn(kRefusedLists),
                         [](const auto& test) { return std::string(test.param.name); });

// Replayed to an installation that took it already: the same list is
// refused once the program it installed runs.
TEST_F(UpdateTrustTest, AListIsTakenOnceItsVersionRunsNoMore) {
    Publish("Lexmora", MainProgramBytes(kNewVersion, "new program"));
    PublishList({"Lexmora"});
    MainProgramRunning();
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    ASSERT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
    ASSERT_EQ(updater::GetMainProgramVersion(folders_.program), kNewVersion);
    Click();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "当前文件校验失败，已丢弃");
    EXPECT_EQ(FileRequests(), 1u) << "the program once, never again";
    EXPECT_EQ(server_.RequestsTo(service::kUpdateListPath).back().Param("ver"), kNewVersion);
}

TEST_F(UpdateTrustTest, AListCheckedWithAKeyThatIsNoKeyIsRefused) {
    Publish("a.dll", "new library");
    PublishList({"a.dll"});
    // StartDialog takes Config() as it is, so the dialog is built here with just the key replaced.
    // The list is correctly signed, which leaves the key as the reason for the refusal.
    dialog_ = std::make_unique<updater::CUpdaterDlg>(view_, [this] {
        auto config = Config();
        config.publicKey = "not a key";
        return config;
    }());
    dialog_->OnInitDialog();
    ExpectNothingInstalled();
    EXPECT_EQ(FileRequests(), 0u);
}

struct PathCase {
    const char* name;
    const char* listed;
};

class RefusedPathTest : public UpdateTrustTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(RefusedPathTest, IsNeverRequestedAndNothingIsInstalled) {
    Publish("a.dll", "new library");
    // A well-formed check value and a valid signature leave the path as the one thing to refuse.
    // The good a.dll entry before it accounts for the single file request.
    const std::string check = updater::FormatFileCheck(updater::DigestOfBytes("payload"));
    PutListBytes(Signed(ListBody({"a.dll"}) + GetParam().listed + "|" + check + "\n"));
    StartDialog();
    ExpectNothingInstalled();
    EXPECT_TRUE(view_.EverShowedStatus("当前文件路径无效，已拒绝"));
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
    EXPECT_EQ(FileRequests(), 1u);  // a.dll only
    // This is where "../escaped" leads from the program folder: temp/program/../escaped is
    // temp/escaped. "lib/../../escaped" ends there too.
    EXPECT_FALSE(fs::exists(temp_.Path() / "escaped"));
}

// "./a.dll" and "lib//a.dll" would stay inside the folder and are refused all the same: a path has
// to be in its plain form. In the last case the dot ends the hex escape, so the name holds the
// single byte 1.
const PathCase kRefusedPaths[] = {
    {"ParentFolder", "../escaped"},
    {"ParentInside", "lib/../../escaped"},
    {"BackslashParent", "..\\escaped"},
    {"Absolute", "/tmp/escaped"},
    {"DotPart", "./a.dll"},
    {"EmptyPart", "lib//a.dll"},
    {"Empty", ""},
    {"ControlCharacter", "lib/a\x01.dll"},
};

INSTANTIATE_TEST_SUITE_P(Paths, RefusedPathTest, ::testing::ValuesIn(kRefusedPaths),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(UpdateTrustTest, ALineWithoutBarIsAnEmptyPathThatFailsTheInstallation) {
    Publish("a.dll", "new library");
    // The extra line is added before signing, so the list itself is accepted and the line makes
    // the installation fail, although a.dll is good.
    PutListBytes(Signed(ListBody({"a.dll"}) + "just some text\n"));
    StartDialog();
    ExpectNothingInstalled();
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
}

TEST_F(UpdateTrustTest, AFolderLinkInTheProgramFolderIsNotFollowed) {
    const fs::path outside = temp_.Path() / "outside";
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, folders_.program / "lib");
    Publish("lib/x.so", "library");
    PublishList({"lib/x.so"});
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
    EXPECT_TRUE(fs::is_empty(outside));
    // The library did reach the staging folder, which shows that the refusal happens at
    // installation and not during the download.
    EXPECT_EQ(FilesBelow(folders_.staging), (std::vector<std::string>{"lib/x.so", "update.txt"}));
}

TEST_F(UpdateTrustTest, AFileLinkAtTheFinalPlaceIsNotReplaced) {
    const fs::path outside = temp_.Path() / "outside.txt";
    testsupport::WriteFile(outside, "kept");
    fs::create_symlink(outside, folders_.program / "notes.txt");
    Publish("notes.txt", "new notes");
    PublishList({"notes.txt"});
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
    // ExpectNothingInstalled would not fit here: is_regular_file follows links, so FilesBelow
    // would list notes.txt as an additional file.
    EXPECT_TRUE(fs::is_symlink(folders_.program / "notes.txt"));
    EXPECT_EQ(testsupport::ReadFile(outside), "kept");
}

// A folder of the program swapped for a link while the files go in place,
// after every check: the file goes nowhere, and surely not where the link points.
TEST_F(UpdateTrustTest, AFolderSwappedForALinkDuringTheInstallationSendsNothingOutside) {
    const fs::path outside = temp_.Path() / "outside";
    fs::create_directories(outside);
    fs::create_directories(folders_.program / "lib");
    Publish("lib/x.so", "library");
    PublishList({"lib/x.so"});
    const fs::path staged = folders_.staging / "lib/x.so";
    std::atomic<bool> swapped{false};
    // The staged file's sync comes right before its rename.
    const SyncObserver previous = SetSyncObserver([&](int fd) {
        std::error_code error;
        if (swapped || fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error) != staged) return;
        fs::rename(folders_.program / "lib", folders_.program / "lib.moved");
        fs::create_directory_symlink(outside, folders_.program / "lib");
        swapped = true;
    });
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());
    SetSyncObserver(previous);
    ASSERT_TRUE(swapped);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_FALSE(fs::exists(folders_.program / "lib.moved/x.so")) << "nor into the folder that was moved away";
    EXPECT_EQ(Status(), "部分文件安装失败，此次自动更新失败！");
    EXPECT_TRUE(fs::exists(staged)) << "it waits staged for another try";
}

TEST_F(UpdateTrustTest, FilesStagedByAnEarlierRunCountOnlyWhenTheyMatchThisList) {
    Publish("a.dll", "new library");
    Publish("b.dll", "b library");
    PublishList({"a.dll", "b.dll"});
    // An earlier run left a b.dll of another version staged; this run's b.dll fails.
    testsupport::WriteFile(folders_.staging / "b.dll", "b library of an older list");
    // The download of b.dll fails while a file of that name is already staged. Its presence must
    // not count, because its bytes do not match the digest in this list.
    server_.SetFault("/kestrana/b.dll", service::Fault::Answer(500, "down"));
    StartDialog();
    ExpectNothingInstalled();
    EXPECT_TRUE(view_.EverShowedStatus("Download Error, status code : 500"));
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");

    // Once it downloads, the same staging folder installs.
    server_.ClearFaults();
    Click();
    ASSERT_TRUE(RunUntilSettled());
    EXPECT_EQ(Status(), "所有文件下载完毕，此次升级成功！");
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "b.dll"), "b library");
}

TEST_F(UpdateTrustTest, AStagedFileChangedBeforeTheInstallationIsNotInstalled) {
    Publish("a.dll", "new library");
    Publish("z.dll", std::string(100000, 'z'));
    PublishList({"a.dll", "z.dll"});
    server_.HoldAfter("/kestrana/z.dll", 10);
    StartDialog();
    // Holding z.dll after 10 of its 100000 bytes keeps the pass open while a.dll is already
    // staged. The second request shows that the updater has moved on to z.dll, so the swap falls
    // between the download of a.dll and the installation.
    ASSERT_TRUE(RunUntil([this] { return fs::exists(folders_.staging / "a.dll") && FileRequests() == 2; }));
    testsupport::WriteFile(folders_.staging / "a.dll", "swapped while waiting");
    server_.Release("/kestrana/z.dll");
    ExpectNothingInstalled();
    EXPECT_EQ(Status(), "部分文件没有下载成功，此次自动更新失败！");
}

}  // namespace
}  // namespace updater_test
