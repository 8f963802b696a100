// The player's three steps against a real sound server.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "app/ProgramSound.h"
#include "data/audio/Player.h"
#include "platform/MessageBox.h"
#include "platform/UiLoop.h"
#include "platform/pulse/PulseSoundOutput.h"
#include "tests/common/ReportLog.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/Watchdog.h"
#include "tests/pulse/pulse_fixture.h"

namespace {

using namespace testsupport;
using namespace std::chrono_literals;

TEST(PlayerOnPulse, AWordsSoundReachesTheSpeakers) {
    Watchdog watchdog{60s};
    PulseServer server;
    ScopedEnv address("PULSE_SERVER", server.Address());
    auto output = std::make_shared<platform::pulse::PulseSoundOutput>();
    platform::ScopedSoundOutput installed(output);
    SinkRecorder recorder(server.Address());

    const std::vector<std::uint8_t> word = SampleWord();
    CPlayer player;
    player.SaveMp3(word.data(), static_cast<std::int64_t>(word.size()));
    player.Mp3ToWav();
    player.PlayWav();
    std::string streams;
    EXPECT_TRUE(
        WaitFor([&] { return (streams = server.SinkInputDetails()).find("pronunciation") != std::string::npos; }, 5s))
        << streams;
    EXPECT_NE(streams.find("Lexmora"), std::string::npos) << streams;
    ASSERT_TRUE(WaitFor([&] { return !output->IsPlaying(); }, 5s));
    const std::string timeline = Timeline(recorder.Stop());
    EXPECT_GE(std::count(timeline.begin(), timeline.end(), '?'), 5) << timeline;  // speech, not a tone
}

TEST(PlayerOnPulse, NoSoundServerIsThePlayersOutcomeNotAHang) {
    Watchdog watchdog{30s};
    TempDir nowhere;
    // The new folder holds no socket, so connecting fails, and a sound server the user may be
    // running is not contacted.
    ScopedEnv address("PULSE_SERVER", "unix:" + nowhere.File("native"));
    platform::ScopedSoundOutput installed(std::make_shared<platform::pulse::PulseSoundOutput>());
    const std::vector<std::uint8_t> word = SampleWord();
    CPlayer player;
    player.SaveMp3(word.data(), static_cast<std::int64_t>(word.size()));
    player.Mp3ToWav();
    // Only playing is inside the try block, so saving and converting must work without a sound
    // server. An exception of another type escapes and fails the test.
    try {
        player.PlayWav();
        FAIL() << "played without a sound server";
    } catch (const PlayerError& error) {
        EXPECT_EQ(error.Failure(), PlayerFailure::NoOutput);
        EXPECT_NE(std::string(error.what()).find("no sound server"), std::string::npos) << error.what();
    }
}

// The program's sound (the notice around the PulseAudio output) on a server
// that takes the connection and never answers: the window thread gets each
// PlayWav back at once; the failure comes later, on the window thread, as
// the one box of the run and a report, and a second one as a report alone.
TEST(PlayerOnPulse, AServerThatNeverAnswersHoldsUpNoWindowAndIsToldLater) {
    constexpr auto kStartTimeout = 2000ms;
    Watchdog watchdog{60s};
    SilentServer silent;
    ScopedEnv address("PULSE_SERVER", silent.Address());
    platform::ScopedUiLoop loop;
    platform::ScopedMessageBoxRecorder boxes;
    ReportLog log;
    std::vector<std::size_t> reportsAtBox;
    std::vector<std::thread::id> boxThreads;
    boxes->SetResponder([&](const platform::MessageBoxRequest&) {
        reportsAtBox.push_back(log.Count());
        boxThreads.push_back(std::this_thread::get_id());
        return platform::IDOK;
    });
    platform::ScopedSoundOutput installed(app::WithNoServerNotice(std::make_shared<platform::pulse::PulseSoundOutput>(
        platform::pulse::PulseSoundOutput::Options{"Lexmora", kStartTimeout})));

    const std::vector<std::uint8_t> word = SampleWord();
    CPlayer player;
    player.SaveMp3(word.data(), static_cast<std::int64_t>(word.size()));
    player.Mp3ToWav();
    for (std::size_t play = 1; play <= 2; ++play) {
        SCOPED_TRACE("play " + std::to_string(play));
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(player.PlayWav());
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kStartTimeout / 2) << "the window thread was held up";
        ASSERT_TRUE(loop->RunUntil([&] { return log.Count() == play; }, 20s)) << "no report of the failure";
    }

    const auto requests = boxes->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, app::kNoSoundServerText);
    EXPECT_EQ(requests[0].flags, platform::MB_OK | platform::MB_ICONWARNING);
    EXPECT_EQ(reportsAtBox, std::vector<std::size_t>{0}) << "the box comes before its report";
    EXPECT_EQ(boxThreads, std::vector<std::thread::id>{std::this_thread::get_id()});
    const auto reports = log.Entries();
    ASSERT_EQ(reports.size(), 2u);
    for (const auto& report : reports) {
        EXPECT_EQ(report.func, "void CPlayer::PlayWav");
        EXPECT_NE(report.text.find("did not answer within 2000 ms"), std::string::npos) << report.text;
        EXPECT_EQ(report.thread, std::this_thread::get_id()) << "reported off the window thread";
    }
}

}  // namespace
