#pragma once
// RIFF WAVE files of 16-bit PCM: the decoded pronunciation on its way from
// the decoder to the sound output.

#include <filesystem>

#include "platform/SoundOutput.h"

// Replaces path with clip as a 44-byte-header WAVE file (the clip's rate and
// channels, 16-bit little-endian PCM). Throws PlayerError(File) when it
// cannot be written (no partial file stays) or would not fit the format's
// 32-bit sizes.
void WriteWavFile(const std::filesystem::path& path, const platform::SoundClip& clip);

// Reads a WAVE file of 16-bit PCM. Throws PlayerError(NoWav) when there is
// no such file or it is not one, PlayerError(File) when it cannot be read.
platform::SoundClip ReadWavFile(const std::filesystem::path& path);
