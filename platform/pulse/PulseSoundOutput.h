#pragma once
// Sound output through a PulseAudio server (PipeWire's pulse server too).
// Play asks for the connection and the stream and returns without waiting
// for the server; PulseAudio's own loop thread (started here, joined in the
// destructor) hears the server's answers, starts the stream and feeds it.
// The connection is made on the first Play and kept; a stream lives while
// its clip plays, so the server can idle between sounds. A missing server
// shows at once (Play throws SoundServerUnreachable); a server that has not
// started the sound within startTimeout (SoundServerUnreachable), refuses
// it (SoundError) or goes away while it plays (SoundServerUnreachable) is
// told to the failure handler on the loop thread. Any thread may call Play;
// the sounds start in the order of the calls.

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
    void SetFailureHandler(SoundFailureHandler handler) override;

    // True from Play until the server has played the clip to its end (or it
    // failed): while it waits for the server, too.
    bool IsPlaying() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::pulse
