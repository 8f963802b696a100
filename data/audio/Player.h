#pragma once
// The pronunciation player. Its owners (the study, test and textbook pages)
// call the three steps in order on the window thread: SaveMp3 with the
// word's sound bytes, Mp3ToWav, PlayWav. The two files live in this
// process's own sound folder (SoundFolder), so copies of the program never
// share them. PlayWav hands the sound to the installed sound output and
// returns without waiting for a sound server; it plays on from there, and
// the next sound of any player stops it.
//
// Every step throws PlayerError when it cannot do its part, and then leaves
// nothing that a later PlayWav could play by mistake: a word without sound,
// bytes that are not MP3 or a missing sound server each give their own
// PlayerFailure, never a crash, a hang or some other sound.

#include <cstdint>
#include <filesystem>

#include "data/audio/PlayerError.h"

inline constexpr const char* kMp3FileName = "tmp.mp3";
inline constexpr const char* kWavFileName = "wavfile.wav";

class CPlayer {
public:
    CPlayer() = default;
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;

    // Replaces "tmp.mp3" with size bytes from data (a word's sound and
    // soundlen); no bytes make an empty file. Throws PlayerError(File).
    void SaveMp3(const std::uint8_t* data, std::int64_t size);

    // Replaces "wavfile.wav" with the decoded "tmp.mp3". Throws NoSound for an
    // empty "tmp.mp3", NotMp3 for bytes without MP3 audio and File when a file
    // cannot be read, written or deleted; "wavfile.wav" is gone then.
    void Mp3ToWav();

    // Starts playing "wavfile.wav" and returns at once. Throws NoWav when
    // there is no decoded sound, NoOutput when the sound output refuses it
    // at once (a clip it cannot play, a server known to be missing). What the
    // output finds later (a server that never answers) goes to the output's
    // failure handler: in the program, its notice and report.
    void PlayWav();

    // Where the step's file is: the process's sound folder.
    static std::filesystem::path Mp3Path();
    static std::filesystem::path WavPath();
};
