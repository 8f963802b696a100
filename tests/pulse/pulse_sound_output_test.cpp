#include "platform/pulse/PulseSoundOutput.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <memory>

#include "tests/common/ScopedEnv.h"
#include "tests/common/Watchdog.h"
#include "tests/pulse/pulse_fixture.h"

namespace {

using namespace testsupport;
using platform::pulse::PulseSoundOutput;
using namespace std::chrono_literals;

class PulseOutputTest : public ::testing::Test {
protected:
    Watchdog watchdog{60s};
    PulseServer server;
    ScopedEnv serverAddress{"PULSE_SERVER", server.Address()};
    std::unique_ptr<PulseSoundOutput> output = std::make_unique<PulseSoundOutput>();

    bool WaitUntilSilent(std::chrono::milliseconds limit = 5s) {
        return WaitFor([&] { return !output->IsPlaying(); }, limit);
    }
};

std::size_t Count(const std::string& text, char c) { return std::count(text.begin(), text.end(), c); }

TEST_F(PulseOutputTest, AClipPlaysIntoTheSinkToItsEndAndThenLeavesIt) {
    SinkRecorder recorder(server.Address());
    output->Play(Tone(440, 1.0));
    EXPECT_TRUE(output->IsPlaying());
    EXPECT_EQ(server.SinkInputs(), 1);
    ASSERT_TRUE(WaitUntilSilent());
    std::this_thread::sleep_for(300ms);
    const std::string timeline = Timeline(recorder.Stop());

    EXPECT_GE(Count(timeline, 'A'), 20u) << timeline;  // 1 s in 40 ms windows, less the edges
    EXPECT_LE(Count(timeline, 'A'), 27u) << timeline;
    EXPECT_EQ(Count(timeline, 'B') + Count(timeline, 'M'), 0u) << timeline;
    EXPECT_LE(Count(timeline, '?'), 2u) << timeline;  // the windows where the tone starts and ends
    EXPECT_EQ(timeline.back(), '.') << timeline;
    EXPECT_EQ(server.SinkInputs(), 0);  // the server may idle between sounds
}

TEST_F(PulseOutputTest, ASecondSoundStopsTheFirst) {
    const struct {
        const char* name;
        platform::SoundClip second;
    } cases[] = {
        {"same format", Tone(880, 0.6)},
        {"another rate and channels", Tone(880, 0.6, 44100, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SinkRecorder recorder(server.Address());
        output->Play(Tone(440, 20.0));
        std::this_thread::sleep_for(600ms);
        output->Play(c.second);
        EXPECT_EQ(server.SinkInputs(), 1);
        ASSERT_TRUE(WaitUntilSilent());
        std::this_thread::sleep_for(500ms);
        const std::string timeline = Timeline(recorder.Stop());

        const std::size_t firstB = timeline.find('B');
        const std::size_t lastB = timeline.rfind('B');
        ASSERT_NE(firstB, std::string::npos) << timeline;
        EXPECT_GE(Count(timeline.substr(0, firstB), 'A'), 10u) << timeline;
        // The first tone is gone within a window of the second's start, for good.
        EXPECT_EQ(timeline.find('A', firstB + 2), std::string::npos) << timeline;
        EXPECT_GE(lastB - firstB, 12u) << timeline;
        EXPECT_EQ(timeline.find_first_not_of('.', lastB + 2), std::string::npos) << timeline;
        EXPECT_GE(timeline.size() - lastB, 8u) << timeline;
        EXPECT_EQ(server.SinkInputs(), 0);
    }
}

TEST_F(PulseOutputTest, ClipsItCannotPlayAreRefusedAndStopTheSoundPlaying) {
    platform::SoundClip ragged = Tone(440, 0.1, 22050, 2);
    ragged.samples.pop_back();
    const struct {
        const char* name;
        platform::SoundClip clip;
    } cases[] = {
        {"no samples", {22050, 1, {}}},
        {"no channels", {22050, 0, {1, 2, 3}}},
        {"a rate of zero", {0, 1, {1, 2, 3}}},
        {"too many channels", {22050, 300, std::vector<std::int16_t>(600)}},
        {"half a frame at the end", ragged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        output->Play(Tone(440, 5.0));
        try {
            output->Play(c.clip);
            ADD_FAILURE() << "played";
        } catch (const platform::SoundServerUnreachable& error) {
            ADD_FAILURE() << "a refused clip is not a missing server: " << error.what();
        } catch (const platform::SoundError&) {
        }
        EXPECT_FALSE(output->IsPlaying());
    }
    output->Play(Tone(440, 0.2));  // and the output still plays
    EXPECT_TRUE(output->IsPlaying());
}

TEST_F(PulseOutputTest, AVeryShortClipStillPlays) {
    output->Play(Tone(440, 0.005));
    EXPECT_TRUE(WaitUntilSilent(2s));
    EXPECT_EQ(server.SinkInputs(), 0);
}

TEST_F(PulseOutputTest, NoServerIsAClearErrorAndAServerLaterIsFoundAgain) {
    TempDir nowhere;
    {
        ScopedEnv gone("PULSE_SERVER", "unix:" + nowhere.File("native"));
        try {
            output->Play(Tone(440, 0.5));
            FAIL() << "played without a server";
        } catch (const platform::SoundServerUnreachable& error) {
            EXPECT_NE(std::string(error.what()).find("no sound server"), std::string::npos) << error.what();
        }
        EXPECT_FALSE(output->IsPlaying());
    }
    output->Play(Tone(440, 0.5));
    EXPECT_TRUE(output->IsPlaying());
}

TEST_F(PulseOutputTest, AServerThatDoesNotAnswerFailsAfterTheStartTimeout) {
    // A socket that takes connections into its queue and never answers them.
    TempDir folder;
    const std::string path = folder.File("silent");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);

    output = std::make_unique<PulseSoundOutput>(PulseSoundOutput::Options{"Lexmora", 300ms});
    {
        ScopedEnv silent("PULSE_SERVER", "unix:" + path);
        try {
            output->Play(Tone(440, 0.5));
            FAIL() << "played on a server that never answered";
        } catch (const platform::SoundServerUnreachable& error) {
            EXPECT_NE(std::string(error.what()).find("did not answer within 300 ms"), std::string::npos)
                << error.what();
        }
    }
    output->Play(Tone(440, 0.5));  // a fresh connection to a server that answers
    EXPECT_TRUE(output->IsPlaying());
    ::close(listener);
}

TEST_F(PulseOutputTest, AServerThatGoesAwayEndsTheSoundAndTheNextPlaySaysSo) {
    output->Play(Tone(440, 20.0));
    server.Kill();
    EXPECT_TRUE(WaitUntilSilent());
    EXPECT_THROW(output->Play(Tone(440, 0.5)), platform::SoundServerUnreachable);
}

TEST_F(PulseOutputTest, DestroyingTheOutputStopsItsSound) {
    output->Play(Tone(440, 20.0));
    ASSERT_EQ(server.SinkInputs(), 1);
    output.reset();  // joins the sound loop's thread
    EXPECT_TRUE(WaitFor([&] { return server.SinkInputs() == 0; }, 2s));
}

}  // namespace
