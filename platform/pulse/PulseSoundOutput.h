#pragma once
// Sound output through a PulseAudio server (PipeWire's pulse server too).
// PulseAudio's own loop thread (started here, joined in the destructor)
// feeds the playing clip to the server; the caller's thread only opens the
// stream. The connection to the server is made on the first Play and kept;
// a stream lives while its clip plays, so the server can idle between
// sounds. Play waits at most startTimeout for the server: a missing server
// fails at once, one that does not answer fails after that time, never a
// hang; both are SoundServerUnreachable. Any thread may call Play; one call
// runs at a time.

#include <chrono>
#include <memory>
#include <string>

#include "platform/SoundOutput.h"

namespace platform::pulse {

class PulseSoundOutput final : public SoundOutput {
public:
    struct Options {
        std::string applicationName = "Lexmora";
        std::chrono::milliseconds startTimeout{1000};
    };

    PulseSoundOutput();
    explicit PulseSoundOutput(Options options);
    // Stops the sound, leaves the server and joins the loop thread.
    ~PulseSoundOutput() override;
    PulseSoundOutput(const PulseSoundOutput&) = delete;
    PulseSoundOutput& operator=(const PulseSoundOutput&) = delete;

    void Play(SoundClip clip) override;

    // True while a clip is being played (until the server has played it all).
    bool IsPlaying() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::pulse
