#pragma once
// The sound output of headless runs: keeps every clip it is asked to play,
// and fails the next plays with a given message when a test says so (a
// sound server that is gone). Any thread.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SoundOutput.h"

namespace platform {

class RecordingSoundOutput final : public SoundOutput {
public:
    void Play(SoundClip clip) override;

    // The next play throws SoundError(message) instead of playing.
    void FailNextPlay(std::string message);

    // Every clip played, oldest first; the last one is the one "playing".
    std::vector<SoundClip> Played() const;
    std::size_t PlayCount() const;

private:
    mutable std::mutex mutex_;
    std::vector<SoundClip> played_;
    std::deque<std::string> failures_;
};

}  // namespace platform
