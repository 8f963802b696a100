// A program that plays a word's sound (into a recording output), for the
// test of the sound folder's life. It prints its sound folder, forks a child
// that prints the child's own folder and exits, says whether its own folder
// survived the child, then waits for a line on its input and exits.
// Argument: an MP3 file.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "data/audio/Player.h"
#include "data/audio/SoundFolder.h"
#include "platform/RecordingSoundOutput.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<std::uint8_t> sound{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    platform::ScopedSoundOutput output(std::make_shared<platform::RecordingSoundOutput>());
    CPlayer player;
    player.SaveMp3(sound.data(), static_cast<std::int64_t>(sound.size()));
    player.Mp3ToWav();
    player.PlayWav();
    const std::filesystem::path folder = SoundFolder();
    std::cout << folder.string() << std::endl;

    const pid_t child = ::fork();
    if (child == 0) {
        std::cout << SoundFolder().string() << std::endl;
        std::exit(0);  // a normal exit: the child's folder goes, its parent's stays
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    std::cout << (std::filesystem::exists(folder / kWavFileName) ? "kept" : "lost") << std::endl;

    std::string line;
    std::getline(std::cin, line);
    return 0;
}
