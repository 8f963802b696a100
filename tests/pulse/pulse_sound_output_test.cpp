#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/pulse/PulseSoundOutput.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/Watchdog.h"
#include "tests/pulse/pulse_fixture.h"

namespace {

using namespace testsupport;
using platform::pulse::PulseSoundOutput;
using namespace std::chrono_literals;

// What an output told its failure handler, in order.
class FailureLog {
public:
    struct Failure {
        bool unreachable;
        std::string message;
    };

    void Listen(platform::SoundOutput& output) {
        output.SetFailureHandler([this](const platform::SoundError& failure) {
            std::lock_guard lock(mutex_);
            failures_.push_back(
                {dynamic_cast<const platform::SoundServerUnreachable*>(&failure) != nullptr, failure.what()});
        });
    }
    std::vector<Failure> Failures() const {
        std::lock_guard lock(mutex_);
        return failures_;
    }
    std::size_t Count() const { return Failures().size(); }

private:
    mutable std::mutex mutex_;
    std::vector<Failure> failures_;
};

class PulseOutputTest : public ::testing::Test {
protected:
    PulseOutputTest() { failures.Listen(*output); }

    // Every test that expects no failure says so: the output speaks up for
    // nothing but what went wrong with a sound.
    void ExpectNoFailure() {
        for (const auto& failure : failures.Failures()) ADD_FAILURE() << "told of a failure: " << failure.message;
    }

    // A new output, its failures told to the same log.
    void Replace(std::unique_ptr<PulseSoundOutput> next) {
        output = std::move(next);
        failures.Listen(*output);
    }

    bool WaitUntilSilent(std::chrono::milliseconds limit = 5s) {
        return WaitFor([&] { return !output->IsPlaying(); }, limit);
    }
    // Play hands the clip over without waiting: the stream reaches the
    // server a moment later.
    bool WaitForStreams(int count, std::chrono::milliseconds limit = 5s) {
        return WaitFor([&] { return server.SinkInputs() == count; }, limit);
    }

    Watchdog watchdog{60s};
    PulseServer server;
    ScopedEnv serverAddress{"PULSE_SERVER", server.Address()};
    FailureLog failures;
    std::unique_ptr<PulseSoundOutput> output = std::make_unique<PulseSoundOutput>();
};

std::size_t Count(const std::string& text, char c) {
    return std::count(text.begin(), text.end(), c);
}

TEST_F(PulseOutputTest, AClipPlaysIntoTheSinkToItsEndAndThenLeavesIt) {
    SinkRecorder recorder(server.Address());
    output->Play(Tone(440, 1.0));
    EXPECT_TRUE(output->IsPlaying());
    EXPECT_TRUE(WaitForStreams(1));
    ASSERT_TRUE(WaitUntilSilent());
    std::this_thread::sleep_for(300ms);
    const std::string timeline = Timeline(recorder.Stop());

    EXPECT_GE(Count(timeline, 'A'), 20u) << timeline;  // 1 s in 40 ms windows, less the edges
    EXPECT_LE(Count(timeline, 'A'), 27u) << timeline;
    EXPECT_EQ(Count(timeline, 'B') + Count(timeline, 'M'), 0u) << timeline;
    EXPECT_LE(Count(timeline, '?'), 2u) << timeline;  // the windows where the tone starts and ends
    EXPECT_EQ(timeline.back(), '.') << timeline;
    EXPECT_EQ(server.SinkInputs(), 0);  // the server may idle between sounds
    ExpectNoFailure();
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
        EXPECT_TRUE(WaitForStreams(1));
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
    ExpectNoFailure();  // a sound stopped by the next is no failure
}

TEST_F(PulseOutputTest, OfSoundsAskedForFasterThanTheServerAnswersOnlyTheLastIsHeard) {
    const struct {
        const char* name;
        bool connected;  // else the clips wait for the connection; with it, their streams are still starting
    } cases[] = {{"while the output connects", false}, {"on a ready connection", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replace(std::make_unique<PulseSoundOutput>());
        if (c.connected) {
            output->Play(Tone(440, 0.05));
            ASSERT_TRUE(WaitUntilSilent());
            std::this_thread::sleep_for(300ms);  // the sink's monitor has passed it on
        }
        // Made first: making a long tone takes long enough for the server to answer.
        const platform::SoundClip clips[] = {Tone(440, 20.0), Tone(440, 20.0, 44100, 2), Tone(880, 0.6)};
        SinkRecorder recorder(server.Address());
        for (const auto& clip : clips) output->Play(clip);
        ASSERT_TRUE(WaitUntilSilent());
        std::this_thread::sleep_for(300ms);
        const std::string timeline = Timeline(recorder.Stop());
        // A first one may sound for a moment when this thread is held up
        // between the calls; none goes on once the last has started.
        const std::size_t firstB = timeline.find('B');
        ASSERT_NE(firstB, std::string::npos) << timeline;
        EXPECT_EQ(timeline.find_first_of("AM", firstB + 1), std::string::npos) << timeline;
        EXPECT_GE(Count(timeline, 'B'), 12u) << timeline;
        EXPECT_EQ(server.SinkInputs(), 0) << "a stream stopped while it started was left on the server";
    }
    ExpectNoFailure();
}

TEST_F(PulseOutputTest, ClipsItCannotPlayAreRefusedAndStopTheSoundPlaying) {
    platform::SoundClip ragged = Tone(440, 0.1, 22050, 2);
    ragged.samples.pop_back();
    const struct {
        const char* name;
        platform::SoundClip clip;
    } cases[] = {
        {"no samples", {22050, 1, {}}},        {"no channels", {22050, 0, {1, 2, 3}}},
        {"a rate of zero", {0, 1, {1, 2, 3}}}, {"too many channels", {22050, 300, std::vector<std::int16_t>(600)}},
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
        } catch (const platform::SoundError&) {}
        EXPECT_FALSE(output->IsPlaying());
    }
    output->Play(Tone(440, 0.2));  // and the output still plays
    EXPECT_TRUE(output->IsPlaying());
    EXPECT_TRUE(WaitUntilSilent());
    ExpectNoFailure();
}

TEST_F(PulseOutputTest, AVeryShortClipStillPlays) {
    output->Play(Tone(440, 0.005));
    EXPECT_TRUE(WaitUntilSilent(2s));
    EXPECT_EQ(server.SinkInputs(), 0);
    ExpectNoFailure();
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

TEST_F(PulseOutputTest, AServerThatDoesNotAnswerHoldsNoCallerUpAndFailsLaterOnce) {
    constexpr auto kStartTimeout = 2000ms;
    SilentServer silent;
    Replace(std::make_unique<PulseSoundOutput>(PulseSoundOutput::Options{"Lexmora", kStartTimeout}));
    {
        ScopedEnv address("PULSE_SERVER", silent.Address());
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(output->Play(Tone(440, 0.5)));
        EXPECT_LT(std::chrono::steady_clock::now() - asked, kStartTimeout / 2) << "Play waited for the server";
        EXPECT_TRUE(output->IsPlaying()) << "the sound waits for the server";
        ASSERT_TRUE(WaitFor([&] { return failures.Count() > 0; }, 20s)) << "the failure never came";
        EXPECT_FALSE(output->IsPlaying());
    }
    std::this_thread::sleep_for(300ms);  // nothing more is coming
    const auto told = failures.Failures();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].unreachable);
    EXPECT_NE(told[0].message.find("did not answer within 2000 ms"), std::string::npos) << told[0].message;

    output->Play(Tone(440, 0.5));  // a fresh connection to a server that answers
    EXPECT_TRUE(WaitForStreams(1));
    EXPECT_TRUE(WaitUntilSilent());
    EXPECT_EQ(failures.Count(), 1u);
}

TEST_F(PulseOutputTest, AServerThatGoesAwayEndsTheSoundSaysSoAndTheNextPlayToo) {
    output->Play(Tone(440, 20.0));
    ASSERT_TRUE(WaitForStreams(1));
    server.Kill();
    EXPECT_TRUE(WaitUntilSilent());
    ASSERT_TRUE(WaitFor([&] { return failures.Count() > 0; }, 5s));
    const auto told = failures.Failures();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told[0].unreachable);
    EXPECT_NE(told[0].message.find("went away"), std::string::npos) << told[0].message;
    EXPECT_THROW(output->Play(Tone(440, 0.5)), platform::SoundServerUnreachable);
    EXPECT_EQ(failures.Count(), 1u) << "a failure the caller hears of is not told again";
}

TEST_F(PulseOutputTest, ASoundTheServerEndsOrRefusesIsToldAsAFailureOfThatSoundAlone) {
    output->Play(Tone(440, 20.0));
    ASSERT_TRUE(WaitForStreams(1));
    server.RemoveSink();
    EXPECT_TRUE(WaitUntilSilent());
    ASSERT_TRUE(WaitFor([&] { return failures.Count() == 1; }, 5s));
    EXPECT_NO_THROW(output->Play(Tone(440, 0.3)));  // nowhere to play it
    ASSERT_TRUE(WaitFor([&] { return failures.Count() == 2; }, 5s));
    EXPECT_FALSE(output->IsPlaying());

    const auto told = failures.Failures();
    ASSERT_EQ(told.size(), 2u);
    for (const auto& failure : told) EXPECT_FALSE(failure.unreachable) << "the server is there: " << failure.message;
    EXPECT_NE(told[0].message.find("ended the sound"), std::string::npos) << told[0].message;
    EXPECT_NE(told[1].message.find("refused the sound"), std::string::npos) << told[1].message;

    server.AddSink();
    output->Play(Tone(440, 0.3));  // the connection still serves
    EXPECT_TRUE(WaitForStreams(1));
    EXPECT_TRUE(WaitUntilSilent());
    EXPECT_EQ(failures.Count(), 2u);
}

TEST_F(PulseOutputTest, DestroyingTheOutputStopsItsSound) {
    output->Play(Tone(440, 20.0));
    ASSERT_TRUE(WaitForStreams(1));
    output.reset();  // joins the sound loop's thread
    EXPECT_TRUE(WaitFor([&] { return server.SinkInputs() == 0; }, 2s));
}

}  // namespace
