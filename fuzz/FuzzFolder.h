#pragma once
// The harnesses' scratch folder, made once per run: on a memory file system
// where one exists, so the many writes of a run stay cheap.

#include <unistd.h>

#include <cstdlib>
#include <string>

inline const std::string& FuzzFolder() {
    static const std::string folder = [] {
        std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                              std::string("/lexmora-fuzz-XXXXXX");
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return folder;
}
