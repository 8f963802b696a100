#pragma once
// The update dialog's view for a run without a dialog window: each status
// text and the title go to standard output as a line, the rest is dropped.

#include <string>

#include "updater/UpdaterView.h"

namespace updater {

class ConsoleUpdaterView final : public UpdaterView {
public:
    void SetControlText(int id, const std::string& text) override;
    void EnableControl(int, bool) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void SetTitle(const std::string& title) override;
};

}  // namespace updater
