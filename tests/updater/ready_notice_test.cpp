// The updater's word to the main program that started it: one byte on the
// pipe named in the environment, and the name gone from the environment.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "data/app/SystemInfo.h"
#include "tests/common/ScopedEnv.h"
#include "updater/ReadyNotice.h"

namespace {

// What the read end holds once the write end is closed: the bytes, or "eof".
std::string ReadAll(int fd) {
    std::string bytes;
    char block[16];
    ssize_t read = 0;
    while ((read = ::read(fd, block, sizeof block)) > 0) bytes.append(block, static_cast<std::size_t>(read));
    return bytes;
}

TEST(ReadyNoticeTest, SendsOneByteOnceAndClosesThePipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    testsupport::ScopedEnv named(kReadyDescriptorVariable, std::to_string(fds[1]).c_str());
    {
        updater::ReadyNotice notice = updater::ReadyNotice::FromEnvironment();
        EXPECT_EQ(std::getenv(kReadyDescriptorVariable), nullptr) << "nothing started later sees it";
        EXPECT_EQ(::fcntl(fds[1], F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "nor inherits it";
        notice.Send();
        notice.Send();
    }
    EXPECT_EQ(ReadAll(fds[0]), "1");
    ::close(fds[0]);
}

TEST(ReadyNoticeTest, AnUpdaterThatEndsBeforeItsWindowClosesThePipeWithoutAWord) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    testsupport::ScopedEnv named(kReadyDescriptorVariable, std::to_string(fds[1]).c_str());
    { updater::ReadyNotice notice = updater::ReadyNotice::FromEnvironment(); }
    EXPECT_EQ(ReadAll(fds[0]), "");
    ::close(fds[0]);
}

TEST(ReadyNoticeTest, WritesToNothingButAPipe) {
    const int file = ::open("/dev/null", O_WRONLY);
    for (const std::string& value : {std::string("abc"), std::string("3x"), std::string("-1"), std::to_string(file)}) {
        testsupport::ScopedEnv named(kReadyDescriptorVariable, value.c_str());
        updater::ReadyNotice notice = updater::ReadyNotice::FromEnvironment();
        notice.Send();
    }
    EXPECT_EQ(::fcntl(file, F_GETFD), 0) << "a descriptor that is no pipe is left alone";
    ::close(file);
}

}  // namespace
