// How long the pronunciation player keeps the window thread: PlayWav alone
// and the whole SaveMp3, Mp3ToWav, PlayWav sequence, for a short sound (a
// sample word, about a second) and a long one (the word sixty times over,
// about a minute). Each play stops the one before, as repeated clicks do.
// Sound goes to $PULSE_SERVER when it is set, else to a PulseAudio server
// with a null sink that the benchmark starts for itself. A step that throws
// ends its benchmark with the error, so the run (and its server) end as usual.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/audio/Player.h"
#include "platform/pulse/PulseSoundOutput.h"
#include "tests/pulse/pulse_fixture.h"

namespace {

std::vector<std::uint8_t> Sound(int repeats) {
    const std::vector<std::uint8_t> word = testsupport::FileBytes(LEXMORA_BENCH_WORD);
    std::vector<std::uint8_t> sound;
    for (int i = 0; i < repeats; ++i) sound.insert(sound.end(), word.begin(), word.end());
    return sound;
}

// The server and the installed output, for the whole run.
struct Setup {
    Setup() {
        if (!std::getenv("PULSE_SERVER")) {
            server.emplace();
            ::setenv("PULSE_SERVER", server->Address().c_str(), 1);
        }
        output = std::make_shared<platform::pulse::PulseSoundOutput>();
        installed = std::make_unique<platform::ScopedSoundOutput>(output);
    }
    // Returns once the server has answered a request of a client of its
    // own: it has then taken every connection queued before that one.
    bool ServerCaughtUp() const {
        return testsupport::RunProgram({"pactl", "-s", std::getenv("PULSE_SERVER"), "info"}).exitCode == 0;
    }
    std::optional<testsupport::PulseServer> server;
    std::shared_ptr<platform::pulse::PulseSoundOutput> output;
    std::unique_ptr<platform::ScopedSoundOutput> installed;
};

Setup& Sounds() {
    static Setup setup;
    return setup;
}

void Save(CPlayer& player, const std::vector<std::uint8_t>& sound) {
    player.SaveMp3(sound.data(), static_cast<std::int64_t>(sound.size()));
}

// Runs the benchmark's body; a PlayerError ends it with the error's text.
template <typename Body>
void Guarded(benchmark::State& state, Body body) {
    try {
        body();
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
}

void BM_PlayWav(benchmark::State& state) {
    Sounds();
    const std::vector<std::uint8_t> sound = Sound(static_cast<int>(state.range(0)));
    CPlayer player;
    Guarded(state, [&] {
        Save(player, sound);
        player.Mp3ToWav();
        for (auto _ : state) player.PlayWav();
    });
    state.SetLabel(state.range(0) == 1 ? "short sound" : "long sound");
}

void BM_ThreeSteps(benchmark::State& state) {
    Sounds();
    const std::vector<std::uint8_t> sound = Sound(static_cast<int>(state.range(0)));
    CPlayer player;
    Guarded(state, [&] {
        for (auto _ : state) {
            Save(player, sound);
            player.Mp3ToWav();
            player.PlayWav();
        }
    });
    state.SetLabel(state.range(0) == 1 ? "short sound" : "long sound");
}

// The first sound of a program run also connects to the server. Each
// iteration makes a connection of its own and drops it at once; the server
// takes its connections from a short queue, and one made while that queue is
// full is refused. So before the next, the server catches up.
void BM_FirstPlayWav(benchmark::State& state) {
    const Setup& setup = Sounds();
    const std::vector<std::uint8_t> sound = Sound(1);
    CPlayer player;
    Guarded(state, [&] {
        Save(player, sound);
        player.Mp3ToWav();
        for (auto _ : state) {
            state.PauseTiming();
            auto fresh = std::make_unique<platform::ScopedSoundOutput>(
                std::make_shared<platform::pulse::PulseSoundOutput>());
            state.ResumeTiming();
            player.PlayWav();
            state.PauseTiming();
            fresh.reset();
            const bool caughtUp = setup.ServerCaughtUp();
            state.ResumeTiming();
            if (!caughtUp) {
                state.SkipWithError("the sound server does not answer");
                break;
            }
        }
    });
}

}  // namespace

// A fixed count: the server's catching up is not timed, so the library would
// run many times more iterations than the timed part needs.
BENCHMARK(BM_FirstPlayWav)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_PlayWav)->Arg(1)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_ThreeSteps)->Arg(1)->Arg(60)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2);

BENCHMARK_MAIN();
