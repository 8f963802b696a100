#pragma once
// The program's sound output: the desktop's sound server through the output
// given (PulseAudio in the program), told to the pupil once when no server
// can be reached, since every pronunciation is silent then. Each failure
// still goes to the caller, who reports it as before.

#include <memory>

#include "platform/SoundOutput.h"

namespace shell {

inline constexpr const char* kNoSoundServerText =
    "无法连接电脑的声音服务，单词的发音现在不能播放。\n请检查电脑的声音设置后再试。";

// output, with the message box "Quorvel" shown the first time one of its
// plays fails for want of a sound server, and never again.
std::shared_ptr<platform::SoundOutput> WithNoServerNotice(std::shared_ptr<platform::SoundOutput> output);

}  // namespace shell
