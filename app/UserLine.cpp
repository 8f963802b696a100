#include "app/UserLine.h"

#include "platform/Codepage.h"

namespace app {

std::string UserLineText(const std::string& displayName, bool offline) {
    const std::size_t bytes = platform::Utf8ToCp936(displayName).size();
    const std::string padding(bytes < kUserNameBytes ? kUserNameBytes - bytes : 0, ' ');
    return "用户:" + displayName + padding + ">" + (offline ? "本地" : "联机");
}

}  // namespace app
