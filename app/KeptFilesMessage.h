#pragma once
// What the pupil reads about local data that was found damaged and kept
// aside: for each file what it held, the name it is kept under in its
// folder, and what the program does about it (the data came back from the
// service with this sign-in, or comes back at the next online one; a
// guest's data is on no service).

#include <string>
#include <vector>

#include "data/session/DamagedFiles.h"

namespace app {

inline constexpr const char* kKeptFilesCaption = "学习数据文件损坏";

// One paragraph per file, in the order given; empty for no file.
std::string KeptFilesMessage(const std::vector<damaged::KeptFile>& files, bool guest);

}  // namespace app
