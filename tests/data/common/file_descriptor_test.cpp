#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "data/common/FileDescriptor.h"
#include "tests/common/TempDir.h"

namespace {

// Every byte of a buffer larger than one write usually takes comes out, in order.
TEST(FileDescriptor, WriteAllHandsOverEveryByteOfALargeBuffer) {
    testsupport::TempDir folder;
    std::string bytes(3 * 1024 * 1024 + 17, '\0');
    // Since 7 is odd, the pattern runs through all 256 byte values before it repeats, so lost or
    // swapped pieces are likely to show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    const std::string path = folder.File("whole.bin");
    {
        FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(WriteAll(file.Get(), bytes.data(), bytes.size()));
        EXPECT_TRUE(file.Close());
        EXPECT_FALSE(file.IsOpen());
        EXPECT_TRUE(file.Close()) << "closing twice closes nothing";
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST(FileDescriptor, AWriteThatCannotGoOnFails) {
    const struct {
        const char* name;
        int fd;
    } cases[] = {
        {"a full disk", ::open("/dev/full", O_WRONLY | O_CLOEXEC)},
        {"a file opened for reading", ::open("/dev/null", O_RDONLY | O_CLOEXEC)},
        {"no descriptor", -1},
    };
    for (const auto& c : cases) {
        FileDescriptor file(c.fd);
        EXPECT_FALSE(WriteAll(file.Get(), "abc", 3)) << c.name;
    }
}

TEST(FileDescriptor, TheOwnerClosesItsDescriptor) {
    int fd = -1;
    {
        FileDescriptor file(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        fd = file.Get();
        ASSERT_GE(fd, 0);
    }
    // F_GETFD fails on a closed number. Nothing may open a file between the scope's end and this
    // check, or the number could be in use again.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "closed with its owner";
}

}  // namespace
