#pragma once
// Sound output as a process-wide service: one sound plays at a time, and
// starting a new one stops the one playing, whichever player asked for it.
// Play returns as soon as the sound has started; it goes on playing after
// the call returns. Until an output is installed, every Play fails with
// SoundError, so nothing ever plays by surprise. The program installs the
// PulseAudio backend (platform/pulse/) at its start; headless tests install
// a RecordingSoundOutput.

#include <cstdint>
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

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Stops the sound playing, if any, and starts clip; returns once it plays.
    // Throws SoundError when it cannot be started.
    virtual void Play(SoundClip clip) = 0;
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
