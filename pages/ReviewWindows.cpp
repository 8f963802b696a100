#include "pages/ReviewWindows.h"

#include <optional>
#include <utility>

namespace pages {

namespace {

// The study and test windows of the program.
ReviewWindows ProgramWindows() {
    return {};
}

std::optional<ReviewWindows>& Override() {
    static std::optional<ReviewWindows> windows;  // UI thread only
    return windows;
}

}  // namespace

const ReviewWindows& CurrentReviewWindows() {
    static const ReviewWindows program = ProgramWindows();
    return Override() ? *Override() : program;
}

ScopedReviewWindows::ScopedReviewWindows(ReviewWindows windows) : previous_(Override()) {
    Override() = std::move(windows);
}

ScopedReviewWindows::~ScopedReviewWindows() { Override() = std::move(previous_); }

}  // namespace pages
