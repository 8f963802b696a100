// Stands for the program in the restart tests: writes the arguments it was
// started with, one a line, into the file LEXMORA_RESTART_RECORD names, and
// the descriptors it holds, one a line, into LEXMORA_RESTART_DESCRIPTORS.

#include <cstdlib>
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
    const char* record = std::getenv("LEXMORA_RESTART_RECORD");
    if (!record) return 2;
    if (const char* descriptors = std::getenv("LEXMORA_RESTART_DESCRIPTORS")) {
        std::ofstream list(descriptors, std::ios::binary);
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            list << entry.path().filename().string() << '\n';
        }
    }
    std::ofstream out(record, std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    return out ? 0 : 1;
}
