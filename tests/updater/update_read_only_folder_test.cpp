// A program folder the updater may not write into (a system installation,
// a read-only mount): the pass says so and moves or runs nothing, so the
// program is never half old and half new; the files and the list stay
// staged for an installation that may write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "tests/updater/updater_fixture.h"
#include "updater/FileReplace.h"

namespace updater_test {
namespace {

// Takes a folder's write permission away from this process, whoever it runs
// as: the write bits go, and for root, whom they do not stop, the folder is
// also marked immutable. Everything is given back at the end.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
        fs::permissions(folder_, static_cast<fs::perms>(0555));
        if (::geteuid() == 0) immutable_ = SetImmutable(true);
    }
    ~ReadOnlyFolder() {
        if (immutable_) SetImmutable(false);
        fs::permissions(folder_, static_cast<fs::perms>(0755));
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a file can no longer be made in it (a file system without the
    // immutable mark leaves root writing).
    bool Holds() const {
        const fs::path probe = folder_ / ".probe";
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return true;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }

private:
    bool SetImmutable(bool on) const {
        const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    fs::path folder_;
    bool immutable_ = false;
};

TEST(ReceivingFolderTest, AFolderThatRefusesWritesIsReadOnlyAndTheNearestExistingFolderCounts) {
    testsupport::TempDir temp{"lexmora-receiving"};
    const fs::path program = temp.Path() / "program";
    fs::create_directories(program / "lib");
    testsupport::WriteFile(program / "a.dll", "old");

    EXPECT_FALSE(updater::ReceivingFolderIsReadOnly(program / "a.dll"));
    EXPECT_FALSE(updater::ReceivingFolderIsReadOnly(program / "new/deeper/b.so")) << "made on the way";
    // Not a folder at all: the placing itself fails and says why.
    EXPECT_FALSE(updater::ReceivingFolderIsReadOnly(program / "a.dll/inside"));

    const ReadOnlyFolder readOnly(program / "lib");
    if (!readOnly.Holds()) {
        GTEST_SKIP() << "no folder can be made read-only for this process here";
    }
    EXPECT_TRUE(updater::ReceivingFolderIsReadOnly(program / "lib/x.so"));
    EXPECT_TRUE(updater::ReceivingFolderIsReadOnly(program / "lib/new/x.so"));
    EXPECT_FALSE(updater::ReceivingFolderIsReadOnly(program / "a.dll"));
}

struct ReadOnlyCase {
    const char* name;
    const char* readOnlyFolder;  // below the program folder; "" is the folder itself
    std::vector<std::string> listed;
    const char* status;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* out) {
    *out << c.name;
}

class ReadOnlyProgramFolderTest : public UpdaterTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyProgramFolderTest, NothingIsMovedOrRunAndEverythingStaysStaged) {
    const ReadOnlyCase& c = GetParam();
    const fs::path setupRan = temp_.Path() / "setup-ran";
    Publish("a.dll", "new library");
    Publish("lib/x.so", "new module");
    Publish("setup/setup.exe", "#!/bin/sh\necho ran > '" + setupRan.string() + "'\n");
    Publish("Skins/face.png", "skin image");
    Publish("updater", "new updater");
    PublishList(c.listed);
    testsupport::WriteFile(folders_.program / "a.dll", "old library");
    fs::create_directories(folders_.program / "lib");
    const std::vector<std::string> before = FilesBelow(folders_.program);

    const ReadOnlyFolder readOnly(folders_.program / c.readOnlyFolder);
    if (!readOnly.Holds()) {
        GTEST_SKIP() << "no folder can be made read-only for this process here";
    }
    StartDialog();
    ASSERT_TRUE(RunUntilSettled());

    EXPECT_TRUE(view_.EverShowedStatus(c.status));
    EXPECT_EQ(FilesBelow(folders_.program), before);
    EXPECT_EQ(testsupport::ReadFile(folders_.program / "a.dll"), "old library");
    EXPECT_FALSE(fs::exists(setupRan)) << "no setup program runs beside a refused file";
    for (const std::string& path : c.listed) EXPECT_TRUE(fs::exists(folders_.staging / path)) << path;
    if (std::string(c.status) == updater::kTextProgramFolderReadOnly) {
        EXPECT_TRUE(fs::exists(folders_.staging / "update.txt")) << "offered again";
    }
    EXPECT_TRUE(view_.IsEnabled(updater::kIdUpdateButton));
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ReadOnlyProgramFolderTest,
    ::testing::Values(
        ReadOnlyCase{
            "TheWholeProgramFolder", "", {"a.dll", "lib/x.so", "setup/setup.exe"}, updater::kTextProgramFolderReadOnly},
        // The file for the writable folder is not put in place either.
        ReadOnlyCase{"OneOfItsFolders", "lib", {"a.dll", "lib/x.so"}, updater::kTextProgramFolderReadOnly},
        ReadOnlyCase{"FilesThatStayStagedNeedNoPlace", "", {"Skins/face.png", "updater"}, updater::kTextInstalled}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace updater_test
