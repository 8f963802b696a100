#pragma once
// The user line of the main window: "用户:%s>%s" with the display name and
// how the user signed in. The name is padded with blanks to 11 bytes of code
// page 936, the width the line's image was laid out for, so a Chinese
// character counts two bytes, as the pupil sees it take two places.

#include <string>

namespace app {

inline constexpr std::size_t kUserNameBytes = 11;

// "联机" after an online login, "本地" after an offline one.
std::string UserLineText(const std::string& displayName, bool offline);

}  // namespace app
