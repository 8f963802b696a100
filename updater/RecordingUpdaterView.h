#pragma once
// A view without a display: keeps what the dialog shows, and every status
// text in the order it was shown, for tests and for a run without windows.
// The recorded state is read on the UI thread, or from another thread
// through the accessors, which lock.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "updater/UpdaterView.h"

namespace updater {

class RecordingUpdaterView final : public UpdaterView {
public:
    void SetControlText(int id, const std::string& text) override;
    void EnableControl(int id, bool enabled) override;
    void SetProgressRange(int low, int high) override;
    void SetProgressPos(int position) override;
    void SetTitle(const std::string& title) override;

    std::string Text(int id) const;
    bool IsEnabled(int id) const;  // true until disabled
    int ProgressPos() const;
    std::pair<int, int> ProgressRange() const;
    std::string Title() const;
    // Every text the status line showed, empty ones left out.
    std::vector<std::string> StatusHistory() const;
    // Every position the bar took.
    std::vector<int> ProgressHistory() const;
    bool EverShowedStatus(const std::string& text) const;
    // Every state the update button went through: its text and enabled flag.
    std::vector<std::pair<std::string, bool>> ButtonHistory() const;

private:
    mutable std::mutex mutex_;
    std::map<int, std::string> texts_;
    std::map<int, bool> enabled_;
    int position_ = 0;
    std::pair<int, int> range_{0, 100};
    std::string title_ = kDialogTitle;
    std::vector<std::string> statusHistory_;
    std::vector<int> progressHistory_;
    std::vector<std::pair<std::string, bool>> buttonHistory_;
};

}  // namespace updater
