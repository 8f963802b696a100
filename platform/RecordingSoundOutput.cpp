/*
 * Stores clips under one mutex, using up queued failures before it stores any clip.
 */
#include "platform/RecordingSoundOutput.h"

#include <utility>

namespace platform {

void RecordingSoundOutput::Play(SoundClip clip) {
    std::lock_guard lock(mutex_);
    // Each message fails one play: after two FailNextPlay calls, two plays throw and the third is
    // recorded.
    if (!failures_.empty()) {
        std::string message = std::move(failures_.front());
        failures_.pop_front();
        throw SoundError(message);
    }
    played_.push_back(std::move(clip));
}

void RecordingSoundOutput::FailNextPlay(std::string message) {
    std::lock_guard lock(mutex_);
    failures_.push_back(std::move(message));
}

std::vector<SoundClip> RecordingSoundOutput::Played() const {
    std::lock_guard lock(mutex_);
    return played_;
}

std::size_t RecordingSoundOutput::PlayCount() const {
    std::lock_guard lock(mutex_);
    return played_.size();
}

}  // namespace platform
