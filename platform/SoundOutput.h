#pragma once
// Sound output as a process-wide service: one sound plays at a time, and
// starting a new one stops the one playing, whichever player asked for it.
// Play hands the sound on and returns without waiting for a sound server;
// the sound starts and goes on playing after the call returns, and sounds
// start in the order of their calls. What goes wrong later (a server that
// never answers, refuses the sound or goes away) reaches the output's
// failure handler instead of the caller. Until an output is installed,
// every Play fails with SoundError, so nothing ever plays by surprise. The
// program installs the PulseAudio backend (platform/pulse/) at its start;
// headless tests install a RecordingSoundOutput.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// 16-bit signed PCM in memory, channels interleaved.
struct SoundClip {
    unsigned rate = 0;      // frames per second
    unsigned channels = 0;  // samples per frame
    std::vector<std::int16_t> samples;

    std::size_t Frames() const { return channels == 0 ? 0 : samples.size() / channels; }
    double Seconds() const { return rate == 0 ? 0.0 : static_cast<double>(Frames()) / rate; }
};

// The sound could not be started: no sound server, one that does not answer,
// a clip it cannot play. The message says which.
class SoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No sound server could be reached: none is there, or it did not answer in
// time. Unlike a clip the server refuses, no sound at all can play then.
class SoundServerUnreachable : public SoundError {
public:
    using SoundError::SoundError;
};

// Told of a sound that failed after its Play had returned.
using SoundFailureHandler = std::function<void(const SoundError& failure)>;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Stops the sound playing, if any, and starts clip without waiting for
    // the server. Throws SoundError for what shows at once: a clip it cannot
    // play, a server known to be missing.
    virtual void Play(SoundClip clip) = 0;
    // Where the failures that come after Play returned go, once per sound
    // (none: they are dropped). The handler runs on the output's own thread,
    // with the output locked: it must only hand the failure on (a post to
    // the UI loop), never wait, show anything or call the output. Outputs
    // whose failures all show in Play never call it.
    virtual void SetFailureHandler(SoundFailureHandler handler) { (void)handler; }
};

// Plays through the installed output. Safe to call from any thread.
void PlaySound(SoundClip clip);

// The installed output; the default one refuses every clip.
std::shared_ptr<SoundOutput> CurrentSoundOutput();

// Installs an output and returns the previous one; nullptr restores the default.
std::shared_ptr<SoundOutput> SetSoundOutput(std::shared_ptr<SoundOutput> output);

// Installs an output for one scope (a test, the program's run) and restores
// the previous one afterwards.
class ScopedSoundOutput {
public:
    explicit ScopedSoundOutput(std::shared_ptr<SoundOutput> output) : previous_(SetSoundOutput(std::move(output))) {}
    ~ScopedSoundOutput() { SetSoundOutput(std::move(previous_)); }
    ScopedSoundOutput(const ScopedSoundOutput&) = delete;
    ScopedSoundOutput& operator=(const ScopedSoundOutput&) = delete;

private:
    std::shared_ptr<SoundOutput> previous_;
};

}  // namespace platform
