#pragma once
// What went wrong when a pronunciation could not be played. The player's
// callers report it from their catch-all blocks; the kind lets a caller
// (and a test) tell a word without sound from a missing sound server.

#include <stdexcept>
#include <string>

enum class PlayerFailure {
    File,      // a temporary sound file could not be made, written, read or deleted
    NoSound,   // the word has no sound bytes
    NotMp3,    // the bytes hold no MP3 audio
    NoWav,     // there is no decoded sound to play (no wavfile.wav, or a damaged one)
    NoOutput,  // no sound server, one that does not answer, or one that refused the sound
};

class PlayerError : public std::runtime_error {
public:
    PlayerError(PlayerFailure failure, const std::string& message) : std::runtime_error(message), failure_(failure) {}
    PlayerFailure Failure() const { return failure_; }

private:
    PlayerFailure failure_;
};
