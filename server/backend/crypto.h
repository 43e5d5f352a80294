// Secrets of the service: tickets from the operating system's random source, kept only as hashes.
#pragma once

#include <string>
#include <string_view>

namespace ironrace::backend {

// `bytes` random bytes as lowercase hex; throws std::runtime_error when the random source fails.
std::string RandomHex(std::size_t bytes);
// SHA-256 as lowercase hex.
std::string Sha256Hex(std::string_view data);
// HMAC-SHA-256 as lowercase hex.
std::string HmacSha256Hex(std::string_view key, std::string_view data);
// Compares two texts in time that does not depend on where they differ.
bool SameSecret(std::string_view a, std::string_view b);

}  // namespace ironrace::backend
