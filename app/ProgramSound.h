#pragma once
// The program's sound output: the desktop's sound server through the output
// given (PulseAudio in the program), told to the pupil once when no server
// can be reached, since every pronunciation is silent then. A failure that
// shows in Play still goes to the caller, who reports it as before; one the
// output finds after Play returned (a server that never answers, refuses
// the sound or goes away) is reported here, on the UI thread.

#include <memory>

#include "platform/SoundOutput.h"

namespace app {

inline constexpr const char* kNoSoundServerText =
    "无法连接电脑的声音服务，单词的发音现在不能播放。\n请检查电脑的声音设置后再试。";

// The function text of the report of a sound that failed after it was asked
// for: the pronunciation player's step that asked.
inline constexpr const char* kLateSoundFailureFunc = "void CPlayer::PlayWav";

// output, with the message box "Quorvel" shown the first time one of its
// sounds fails for want of a sound server, and never again. Its later
// failures are posted to the UI loop active then, each shown (the box) and
// reported there; with no loop active they are dropped.
std::shared_ptr<platform::SoundOutput> WithNoServerNotice(std::shared_ptr<platform::SoundOutput> output);

}  // namespace app
