// The local service as its own program (what scripts/run starts): two
// copies on two service ports each run their own update server, on the
// port derived from the service's unless LEXMORA_UPDATE_PORT names one; and
// its sample pupil has words due on the day it starts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "data/common/PlanDays.h"
#include "data/net/HttpRequest.h"
#include "service/UpdateServer.h"
#include "tests/common/UnusedPort.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// lexmora-service with these variables added, its output read until a line
// ends the wait; stopped with SIGTERM, as scripts/run stops it.
class ServiceProgram {
public:
    explicit ServiceProgram(const std::vector<std::string>& variables) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string(*e).rfind("LEXMORA_", 0) != 0) env.push_back(*e);
        }
        env.insert(env.end(), variables.begin(), variables.end());
        std::vector<char*> envp;
        for (std::string& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        std::string program = LEXMORA_SERVICE_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        output_ = out[0];
    }
    ~ServiceProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
    }
    ServiceProgram(const ServiceProgram&) = delete;
    ServiceProgram& operator=(const ServiceProgram&) = delete;

    // What it wrote until a line about the update server came, it ended, or 10 s passed.
    std::string OutputUntilTheUpdateServer() {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (text_.find("update server") == std::string::npos && std::chrono::steady_clock::now() < end) {
            pollfd wait{output_, POLLIN, 0};
            if (::poll(&wait, 1, 100) <= 0) continue;
            char piece[512];
            const ssize_t n = ::read(output_, piece, sizeof piece);
            if (n <= 0) break;
            text_.append(piece, static_cast<std::size_t>(n));
        }
        return text_;
    }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string text_;
};

// A free service port whose derived update port is free too.
int FreeServicePort(int derivedOffset) {
    for (;;) {
        const int port = lexmora_test::UnusedLoopbackPort();
        const int update = port - derivedOffset;
        if (update < 1024) continue;
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(update));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(probe);
        if (free) return port;
    }
}

bool UpdateServerAnswers(int port) {
    return HttpGet("http://127.0.0.1:" + std::to_string(port) + service::kUpdateListPath + "?product=kestrana&ver=1")
        .Ok();
}

TEST(ServiceProgram, TwoCopiesOnTwoServicePortsRunAnUpdateServerEach) {
    const int first = FreeServicePort(2370);
    int second = FreeServicePort(2370);
    while (second == first) second = FreeServicePort(2370);
    ServiceProgram a({"LEXMORA_SERVICE_PORT=" + std::to_string(first)});
    ServiceProgram b({"LEXMORA_SERVICE_PORT=" + std::to_string(second)});
    for (auto [program, port] : {std::pair{&a, first}, std::pair{&b, second}}) {
        const std::string said = program->OutputUntilTheUpdateServer();
        const std::string expected = "update server on http://127.0.0.1:" + std::to_string(port - 2370);
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        EXPECT_TRUE(UpdateServerAnswers(port - 2370)) << port;
    }
}

TEST(ServiceProgram, TheUpdatePortNamedIsTaken) {
    const int service = FreeServicePort(2370);
    const int update = lexmora_test::UnusedLoopbackPort();
    ServiceProgram program(
        {"LEXMORA_SERVICE_PORT=" + std::to_string(service), "LEXMORA_UPDATE_PORT=" + std::to_string(update)});
    const std::string said = program.OutputUntilTheUpdateServer();
    EXPECT_NE(said.find("update server on http://127.0.0.1:" + std::to_string(update)), std::string::npos) << said;
    EXPECT_TRUE(UpdateServerAnswers(update));
}

// The sample was written for a day when one word was due the day before
// and two that day: started any day, the service's pupil has them so.
TEST(ServiceProgram, TheSamplePupilsWordsAreDueOnTheDayItStarts) {
    const std::time_t before = std::time(nullptr);
    const int port = FreeServicePort(2370);
    ServiceProgram program({"LEXMORA_SERVICE_PORT=" + std::to_string(port), "LEXMORA_UPDATE_PORT=0"});
    (void)program.OutputUntilTheUpdateServer();
    const std::string reply = CHttpRequest()
                                  .Get(BuildUrl("http://127.0.0.1:" + std::to_string(port), "/login/",
                                                {{"user", "pupil"}, {"pwd", "lexmora"}, {"has_word", "1"}}))
                                  .value;
    ASSERT_FALSE(reply.empty());
    bool found = false;
    for (const std::time_t day : {before, std::time(nullptr)}) {  // the service may have started after midnight
        const plandays::DayNumber today = plandays::LocalDay(day);
        found = found ||
                (reply.find("tNextReviewDate=\"" + plandays::DayText(today - 1) + " 19:05:00\"") != std::string::npos &&
                 reply.find("tNextReviewDate=\"" + plandays::DayText(today) + " 08:00:00\"") != std::string::npos);
    }
    EXPECT_TRUE(found) << reply;
}

}  // namespace
