/*
 * Moves a word's sound to the output through two files: the MP3 bytes are saved, decoded into a
 * WAVE file, then read back as samples and handed over. The player has no fields, so those files
 * are the only link between the steps, and each step works on what it finds there.
 */
#include "data/audio/Player.h"

#include <span>
#include <string>
#include <utility>

#include "data/audio/Mp3Decoder.h"
#include "data/audio/SoundFiles.h"
#include "data/audio/SoundFolder.h"
#include "data/audio/WavFile.h"
#include "platform/SoundOutput.h"

std::filesystem::path CPlayer::Mp3Path() {
    return SoundFolder() / kMp3FileName;
}

std::filesystem::path CPlayer::WavPath() {
    return SoundFolder() / kWavFileName;
}

void CPlayer::SaveMp3(const std::uint8_t* data, std::int64_t size) {
    // The sign is tested before the cast below, which would turn -1 into a huge length.
    if (size < 0 || (size > 0 && data == nullptr)) {
        throw PlayerError(PlayerFailure::NoSound, "the word's sound length " + std::to_string(size) + " is wrong");
    }
    WriteSoundFile(Mp3Path(), data, static_cast<std::size_t>(size));
}

void CPlayer::Mp3ToWav() {
    const std::filesystem::path wav = WavPath();
    DeleteSoundFile(wav);  // a sound that fails to decode must not leave the last one to play
    const auto mp3 = ReadSoundFile(Mp3Path());
    if (!mp3) throw PlayerError(PlayerFailure::File, std::string("there is no ") + kMp3FileName + " to decode");
    // DecodeMp3 gives nullopt for no bytes too, so without this test an empty file would count as
    // NotMp3.
    if (mp3->empty()) throw PlayerError(PlayerFailure::NoSound, "the word has no sound");
    auto sound = DecodeMp3(std::span<const std::uint8_t>(*mp3));
    if (!sound) throw PlayerError(PlayerFailure::NotMp3, "the word's sound is not MP3 audio");
    WriteWavFile(wav, *sound);
}

void CPlayer::PlayWav() {
    platform::SoundClip clip = ReadWavFile(WavPath());
    if (clip.samples.empty()) throw PlayerError(PlayerFailure::NoWav, "the decoded sound is empty");
    try {
        platform::PlaySound(std::move(clip));
    } catch (const platform::SoundError& error) {
        throw PlayerError(PlayerFailure::NoOutput, std::string("cannot play the sound: ") + error.what());
    }
}
