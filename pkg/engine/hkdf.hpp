// HKDF with HMAC-SHA256 (RFC 5869), over libsodium's HMAC-SHA256.
#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "error.hpp"

namespace engine {

// The most bytes one HKDF-SHA256 call may produce: 255 blocks of 32 bytes.
inline constexpr std::size_t kHkdfMaxOutput = 255 * 32;

// Fills `out` with HKDF-Expand(HKDF-Extract(salt, ikm), info, out.size()).
// An empty salt stands for 32 zero bytes, as RFC 5869 says. Fails with
// kInvalidSize, writing nothing, when out.size() exceeds kHkdfMaxOutput.
std::expected<void, ErrorCode> HkdfSha256(std::span<const std::uint8_t> ikm,
                                          std::span<const std::uint8_t> salt,
                                          std::span<const std::uint8_t> info,
                                          std::span<std::uint8_t> out);

}  // namespace engine
