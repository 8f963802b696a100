/*
 * Fills in a shared owner plus a pointer and length into what that owner holds. New buffers are
 * written completely before they become the owner, so copies can share them unchanged. Empty input
 * leaves no owner, a null pointer and size 0.
 */
#include "data/common/SharedBytes.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// A buffer of count bytes that are not filled first: the caller writes all of them.
std::shared_ptr<std::uint8_t[]> NewBuffer(std::size_t count) {
    return std::make_shared_for_overwrite<std::uint8_t[]>(count);
}

}  // namespace

SharedBytes::SharedBytes(std::vector<std::uint8_t> bytes) {
    if (bytes.empty()) return;
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    // Moving the vector into the shared object comes first, so the pointer refers to the copy that
    // owner_ will keep alive.
    data_ = owner->data();
    size_ = owner->size();
    owner_ = std::move(owner);
}

SharedBytes::SharedBytes(std::initializer_list<std::uint8_t> bytes) {
    if (bytes.size() == 0) return;
    std::shared_ptr<std::uint8_t[]> buffer = NewBuffer(bytes.size());
    std::copy(bytes.begin(), bytes.end(), buffer.get());
    data_ = buffer.get();
    size_ = bytes.size();
    owner_ = std::move(buffer);
}

SharedBytes::SharedBytes(std::shared_ptr<const void> owner, const std::uint8_t* data, std::size_t size) noexcept {
    if (size == 0) return;  // no block is kept for nothing
    owner_ = std::move(owner);
    data_ = data;
    size_ = size;
}

void SharedBytes::clear() noexcept {
    owner_.reset();
    data_ = nullptr;
    size_ = 0;
}

void SharedBytes::assign(std::size_t count, std::uint8_t value) {
    if (count == 0) {
        clear();
        return;
    }
    std::shared_ptr<std::uint8_t[]> buffer = NewBuffer(count);
    std::memset(buffer.get(), value, count);
    // Taken before the call, since arguments may be evaluated in either order and the move could
    // already have emptied buffer.
    const std::uint8_t* at = buffer.get();
    *this = SharedBytes(std::move(buffer), at, count);
}

SharedBytes SharedBytes::Copy() const {
    // An empty object has a null data_, which must not reach memcpy.
    if (empty()) return {};
    std::shared_ptr<std::uint8_t[]> buffer = NewBuffer(size_);
    std::memcpy(buffer.get(), data_, size_);
    const std::uint8_t* at = buffer.get();
    return SharedBytes(std::move(buffer), at, size_);
}
