#pragma once
// The key that seals remembered passwords: 32 random bytes in a file that
// only its owner may read ("account.key" in the app-data folder). Made on
// first need; a file that is not a key (wrong size) is moved aside to
// "<name>.damaged" so that nothing is lost, and a new key takes its place;
// passwords sealed with the old one then simply count as not remembered.
// Any thread; two threads that make the key at once end with the same one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

using AccountKey = std::array<std::uint8_t, 32>;

// The key in the file, or nullopt when there is none or it is no key.
std::optional<AccountKey> ReadAccountKey(const std::string& path);

// The key in the file, made first (mode 0600, folder 0700) when the file
// is missing or damaged. nullopt when no key can be read or made; the
// reason is reported.
std::optional<AccountKey> LoadOrMakeAccountKey(const std::string& path);
