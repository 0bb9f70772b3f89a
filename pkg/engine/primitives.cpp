/*
 * Puts libsodium's random source, X25519 and XChaCha20-Poly1305 behind functions that report
 * failure as an ErrorCode. Those that can fail go through Ready before they reach the library, so
 * a failed initialisation comes back as kLibraryUnavailable; X25519Base has no error to return and
 * leaves that call to its caller. The two AEAD functions mirror each other: both work on the text
 * where it lies and keep the tag apart from it.
 */
#include "primitives.hpp"

#include <sodium.h>


namespace engine::primitives {
namespace {

// libsodium's cipher calls take their text's address even when it holds no
// byte, and an empty span may have none.
std::uint8_t* addressOf(std::span<std::uint8_t> text, std::uint8_t& none) {
  return text.empty() ? &none : text.data();
}

}  // namespace

std::expected<void, ErrorCode> Ready() {
  // The static is set once, even when threads race to the first call, and a failure is kept, not
  // retried. sodium_init gives 0 the first time and 1 when already initialised, so both count as
  // success.
  static const bool initialised = sodium_init() >= 0;
  if (!initialised) return std::unexpected(ErrorCode::kLibraryUnavailable);
  return {};
}

std::expected<void, ErrorCode> FillRandom(std::span<std::uint8_t> out) {
  if (auto ready = Ready(); !ready) return ready;
  randombytes_buf(out.data(), out.size());
  return {};
}

X25519Bytes X25519Base(std::span<const std::uint8_t, kX25519Size> scalar) {
  X25519Bytes result;
  // A clamped scalar is 8m with 2^251 <= m < 2^252. The base point has prime
  // order l, just above 2^252, so l divides neither m nor 8m: the result is
  // never the identity and the call never refuses.
  [[maybe_unused]] const int refused = crypto_scalarmult_base(result.data(), scalar.data());
  return result;
}

std::expected<SharedSecret, ErrorCode> X25519(std::span<const std::uint8_t, kX25519Size> scalar,
                                              std::span<const std::uint8_t, kX25519Size> point,
                                              ErrorCode lowOrder) {
  if (auto ready = Ready(); !ready) return std::unexpected(ready.error());
  SharedSecret result;
  if (crypto_scalarmult(result.data(), scalar.data(), point.data()) != 0) {
    // The refused result is wiped as it leaves scope; the caller gets only the code it passed in.
    return std::unexpected(lowOrder);
  }
  return result;
}

std::expected<void, ErrorCode> AeadSealInPlace(std::span<const std::uint8_t, kAeadKeySize> key,
                                               std::span<const std::uint8_t> nonce,
                                               std::span<const std::uint8_t> associatedData,
                                               std::span<std::uint8_t> text,
                                               std::span<std::uint8_t, kAeadTagSize> tag) {
  // The nonce's length is checked here because its span, unlike the key's and the tag's, carries
  // no size in its type.
  if (nonce.size() != kAeadNonceSize) return std::unexpected(ErrorCode::kInvalidSize);
  if (auto ready = Ready(); !ready) return ready;
  // Lives in this frame so that the address outlasts the library call; with a text size of 0 it
  // serves only as an address.
  std::uint8_t none = 0;
  std::uint8_t* const at = addressOf(text, none);
  // Input and output are the same address, and the ciphertext is as long as the text, so no second
  // buffer is needed.
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(at, tag.data(), nullptr, at, text.size(),
                                                      associatedData.data(), associatedData.size(),
                                                      nullptr, nonce.data(), key.data());
  return {};
}

std::expected<void, ErrorCode> AeadOpenInPlace(std::span<const std::uint8_t, kAeadKeySize> key,
                                               std::span<const std::uint8_t> nonce,
                                               std::span<const std::uint8_t> associatedData,
                                               std::span<std::uint8_t> text,
                                               std::span<const std::uint8_t, kAeadTagSize> tag) {
  if (nonce.size() != kAeadNonceSize) return std::unexpected(ErrorCode::kInvalidSize);
  if (auto ready = Ready(); !ready) return ready;
  std::uint8_t none = 0;
  std::uint8_t* const at = addressOf(text, none);
  // An empty text is still authenticated: the tag must match the associated data, nonce and key.
  // After a failure the ciphertext is gone from `text`, so a caller that wants to try another key
  // needs its own copy.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(at, nullptr, at, text.size(), tag.data(),
                                                          associatedData.data(),
                                                          associatedData.size(), nonce.data(),
                                                          key.data()) != 0) {
    return std::unexpected(ErrorCode::kAuthenticationFailed);
  }
  return {};
}

}  // namespace engine::primitives
