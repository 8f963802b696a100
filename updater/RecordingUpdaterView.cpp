/*
 * Stores each call to the view in maps and plain fields for the current state, and appends to
 * history vectors for what was shown over time. Setters and accessors take the same mutex, which
 * is not recursive, so a method here must not call another while it holds the lock. Accessors
 * return copies, which the caller can go through without the lock while setters keep running.
 */
#include "updater/RecordingUpdaterView.h"

#include <algorithm>

namespace updater {

void RecordingUpdaterView::SetControlText(int id, const std::string& text) {
    std::lock_guard lock(mutex_);
    texts_[id] = text;
    if (id == kIdStatus && !text.empty()) statusHistory_.push_back(text);
    // A control without an entry counts as enabled, as in IsEnabled. The contains test comes first
    // because enabled_[id] alone would insert false and so turn the control off.
    if (id == kIdUpdateButton) buttonHistory_.emplace_back(text, !enabled_.contains(id) || enabled_[id]);
}

void RecordingUpdaterView::EnableControl(int id, bool enabled) {
    std::lock_guard lock(mutex_);
    enabled_[id] = enabled;
    // Records the state after the call, even when nothing changed. A button without a text yet is
    // recorded with an empty one.
    if (id == kIdUpdateButton) buttonHistory_.emplace_back(texts_[id], enabled);
}

void RecordingUpdaterView::SetProgressRange(int low, int high) {
    std::lock_guard lock(mutex_);
    range_ = {low, high};
}

void RecordingUpdaterView::SetProgressPos(int position) {
    std::lock_guard lock(mutex_);
    position_ = position;
    // The position is kept as given, not clamped to range_, and repeats are recorded too.
    progressHistory_.push_back(position);
}

void RecordingUpdaterView::SetTitle(const std::string& title) {
    std::lock_guard lock(mutex_);
    title_ = title;
}

std::string RecordingUpdaterView::Text(int id) const {
    std::lock_guard lock(mutex_);
    const auto found = texts_.find(id);
    return found == texts_.end() ? std::string() : found->second;
}

bool RecordingUpdaterView::IsEnabled(int id) const {
    std::lock_guard lock(mutex_);
    const auto found = enabled_.find(id);
    return found == enabled_.end() || found->second;
}

int RecordingUpdaterView::ProgressPos() const {
    std::lock_guard lock(mutex_);
    return position_;
}

std::pair<int, int> RecordingUpdaterView::ProgressRange() const {
    std::lock_guard lock(mutex_);
    return range_;
}

std::string RecordingUpdaterView::Title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

std::vector<std::string> RecordingUpdaterView::StatusHistory() const {
    std::lock_guard lock(mutex_);
    return statusHistory_;
}

std::vector<int> RecordingUpdaterView::ProgressHistory() const {
    std::lock_guard lock(mutex_);
    return progressHistory_;
}

// Matches a whole text, not a part of one. An empty text gives false, since SetControlText leaves
// those out of the history.
bool RecordingUpdaterView::EverShowedStatus(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return std::find(statusHistory_.begin(), statusHistory_.end(), text) != statusHistory_.end();
}

std::vector<std::pair<std::string, bool>> RecordingUpdaterView::ButtonHistory() const {
    std::lock_guard lock(mutex_);
    return buttonHistory_;
}

}  // namespace updater
