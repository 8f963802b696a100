/*
 * Keeps at most one fault per path, behind a mutex that each method holds throughout.
 */
#include "service/Faults.h"

namespace service {

void FaultTable::Set(const std::string& path, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[path] = std::move(fault);
}

void FaultTable::Clear(const std::string& path) {
    std::lock_guard lock(mutex_);
    faults_.erase(path);
}

void FaultTable::ClearAll() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultTable::Find(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto it = faults_.find(path);
    if (it == faults_.end()) return std::nullopt;
    // Returns a copy made under the lock, so a later Set or Clear does not affect a fault being
    // played.
    return it->second;
}

}  // namespace service
