#pragma once
// Message boxes as GTK dialogs. Shown on the UI thread (the message-box
// service carries calls there) and waited for in a nested loop of the UI
// loop, so posts and other threads' sends go on being handled meanwhile.

#include "platform/MessageBox.h"

namespace platform::gtk {

class GtkMessageBox final : public MessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override;
};

}  // namespace platform::gtk
