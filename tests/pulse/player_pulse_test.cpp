// The player's three steps against a real sound server.

#include <gtest/gtest.h>

#include "data/audio/Player.h"
#include "platform/pulse/PulseSoundOutput.h"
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
    // The output is shared with the installed slot, so the test can poll the same object that the
    // player plays through.
    auto output = std::make_shared<platform::pulse::PulseSoundOutput>();
    platform::ScopedSoundOutput installed(output);
    // The recorder has to be running before playback begins, or the start of the word would be
    // missing from the timeline.
    SinkRecorder recorder(server.Address());

    const std::vector<std::uint8_t> word = SampleWord();
    CPlayer player;
    player.SaveMp3(word.data(), static_cast<std::int64_t>(word.size()));
    player.Mp3ToWav();
    player.PlayWav();
    // The stream list is read while the word is still playing; after it ends, the server would no
    // longer list the stream whose names are checked.
    const std::string streams = server.SinkInputDetails();
    EXPECT_NE(streams.find("pronunciation"), std::string::npos) << streams;
    EXPECT_NE(streams.find("Lexmora"), std::string::npos) << streams;
    ASSERT_TRUE(WaitFor([&] { return !output->IsPlaying(); }, 5s));
    const std::string timeline = Timeline(recorder.Stop());
    // Five windows of 40 ms make 200 ms of sound that is neither silence nor one of the two test
    // tones.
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

}  // namespace
