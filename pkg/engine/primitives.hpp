// Thin wrappers over the libsodium calls the engine makes, each turning a
// refusal into an ErrorCode. Internal to the engine and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>

#include "error.hpp"
#include "secret.hpp"

namespace engine::primitives {

inline constexpr std::size_t kX25519Size = 32;
inline constexpr std::size_t kAeadKeySize = 32;
inline constexpr std::size_t kAeadNonceSize = 24;
inline constexpr std::size_t kAeadTagSize = 16;

using X25519Bytes = std::array<std::uint8_t, kX25519Size>;
using SharedSecret = internal::SecretBytes<kX25519Size>;

// Initialises libsodium on the first call; every later call returns that
// first outcome.
std::expected<void, ErrorCode> Ready();

// Fills `out` from the operating system's secure random source.
std::expected<void, ErrorCode> FillRandom(std::span<std::uint8_t> out);

// X25519(scalar, 9). The scalar is clamped inside, not in place. Needs a
// successful Ready() first; it cannot fail then.
X25519Bytes X25519Base(std::span<const std::uint8_t, kX25519Size> scalar);

// X25519(scalar, point), a secret wiped when it goes. Refuses an all-zero
// result, which a low-order point gives, with `lowOrder`: the code that says
// which key it was.
std::expected<SharedSecret, ErrorCode> X25519(std::span<const std::uint8_t, kX25519Size> scalar,
                                              std::span<const std::uint8_t, kX25519Size> point,
                                              ErrorCode lowOrder);

// XChaCha20-Poly1305 sealing in place: encrypts `text` where it lies and
// writes its tag to `tag`. A nonce that is not 24 bytes is refused
// (kInvalidSize) before anything is written.
std::expected<void, ErrorCode> AeadSealInPlace(std::span<const std::uint8_t, kAeadKeySize> key,
                                           std::span<const std::uint8_t> nonce,
                                           std::span<const std::uint8_t> associatedData,
                                           std::span<std::uint8_t> text,
                                           std::span<std::uint8_t, kAeadTagSize> tag);

// XChaCha20-Poly1305 opening in place: decrypts `text` where it lies once
// `tag` verifies over it; when it does not, libsodium zeroes `text`
// (kAuthenticationFailed). A nonce that is not 24 bytes is refused
// (kInvalidSize) before anything is written.
std::expected<void, ErrorCode> AeadOpenInPlace(std::span<const std::uint8_t, kAeadKeySize> key,
                                           std::span<const std::uint8_t> nonce,
                                           std::span<const std::uint8_t> associatedData,
                                           std::span<std::uint8_t> text,
                                           std::span<const std::uint8_t, kAeadTagSize> tag);

}  // namespace engine::primitives
