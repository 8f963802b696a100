#pragma once
// Standard base64 (RFC 4648, with padding) for keys and signatures, which
// travel as text in settings and in the update list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);
// Nullopt for anything that is not exactly base64 (spaces and line ends included).
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);
