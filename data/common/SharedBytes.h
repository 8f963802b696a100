#pragma once
// SharedBytes: a run of bytes that nobody changes once it is made, such as
// a word's MP3. It is either a buffer of its own or a view into a larger
// block (all the sounds of one textbook file, read in one go) that it keeps
// alive, so a file's words need no allocation and no copy each. Copies share
// the bytes; Copy() makes a buffer of its own, so that keeping one word does
// not keep a whole file's block.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

class SharedBytes {
public:
    using value_type = std::uint8_t;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using const_reference = const std::uint8_t&;
    using reference = const_reference;
    using const_pointer = const std::uint8_t*;
    using pointer = const_pointer;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    SharedBytes() = default;
    // Takes the vector's buffer as it is: no copy.
    SharedBytes(std::vector<std::uint8_t> bytes);  // NOLINT(google-explicit-constructor): stands in for a vector
    SharedBytes(std::initializer_list<std::uint8_t> bytes);
    // A view of size bytes at data, kept alive by owner (which holds them).
    SharedBytes(std::shared_ptr<const void> owner, const std::uint8_t* data, std::size_t size) noexcept;

    const std::uint8_t* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }
    const std::uint8_t& operator[](std::size_t i) const noexcept { return data_[i]; }

    // Lets go of the bytes (and of the block they were a view into).
    void clear() noexcept;
    // count times value, in a buffer of its own.
    void assign(std::size_t count, std::uint8_t value);
    // The bytes of [first, last), in a buffer of its own.
    template <std::input_iterator It>
    void assign(It first, It last) {
        *this = SharedBytes(std::vector<std::uint8_t>(first, last));
    }

    // The same bytes in a buffer of their own.
    SharedBytes Copy() const;
    std::vector<std::uint8_t> ToVector() const { return {begin(), end()}; }

    friend bool operator==(const SharedBytes& a, const SharedBytes& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const SharedBytes& a, const std::vector<std::uint8_t>& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::shared_ptr<const void> owner_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};
