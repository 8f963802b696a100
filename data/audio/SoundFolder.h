#pragma once
// The folder of this process's temporary sound files. Two copies of the
// program must not share "tmp.mp3" and "wavfile.wav", so each process makes
// its own folder on first use: under $XDG_RUNTIME_DIR when it is set (the
// user's own tmpfs), else under the system's temporary folder, owner-only
// (0700), removed with its files when the process exits. A forked child
// gets a folder of its own and leaves its parent's alone. Any thread.

#include <filesystem>

// Throws PlayerError(File) when the folder cannot be made.
std::filesystem::path SoundFolder();
