/*
 * Keeps one process-wide sound output behind a mutex and hands out shared ownership of it, so that
 * playing happens outside the lock.
 */
#include "platform/SoundOutput.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {

class NoSoundOutput final : public SoundOutput {
public:
    void Play(SoundClip) override { throw SoundError("no sound output is set up"); }
};

std::mutex& OutputMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SoundOutput>& Installed() {
    static std::shared_ptr<SoundOutput> output;
    return output;
}

}  // namespace

std::shared_ptr<SoundOutput> CurrentSoundOutput() {
    std::lock_guard lock(OutputMutex());
    // Made for this call and not installed, so SetSoundOutput still returns null as the previous
    // output and a scope can restore that state.
    if (!Installed()) return std::make_shared<NoSoundOutput>();
    return Installed();
}

std::shared_ptr<SoundOutput> SetSoundOutput(std::shared_ptr<SoundOutput> output) {
    std::lock_guard lock(OutputMutex());
    return std::exchange(Installed(), std::move(output));
}

void PlaySound(SoundClip clip) {
    // The output is held for the call, so one replaced meanwhile stays alive.
    CurrentSoundOutput()->Play(std::move(clip));
}

}  // namespace platform
