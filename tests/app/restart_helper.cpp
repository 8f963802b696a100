// Stands for the program in the restart tests: writes the arguments it was
// started with, one a line, into the file LEXMORA_RESTART_RECORD names.

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv) {
    const char* record = std::getenv("LEXMORA_RESTART_RECORD");
    if (!record) return 2;
    std::ofstream out(record, std::ios::binary);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    return out ? 0 : 1;
}
