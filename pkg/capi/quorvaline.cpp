// The C interface: each call checks its buffers, calls the engine and turns
// its result into a status, never letting an exception cross into C.
#include "quorvaline.h"

#include <algorithm>
#include <new>
#include <span>

#include "engine.hpp"
#include "secret.hpp"

// Built with hidden visibility: only what is marked here is exported, and the
// linker's version script keeps it to the qv_ names.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using engine::ErrorCode;

int statusOf(ErrorCode code) {
  switch (code) {
    case ErrorCode::kInvalidHex:
      return QV_ERR_INVALID_HEX;
    case ErrorCode::kInvalidSize:
      return QV_ERR_INVALID_SIZE;
    case ErrorCode::kMessageTooShort:
      return QV_ERR_MESSAGE_TOO_SHORT;
    case ErrorCode::kAuthenticationFailed:
      return QV_ERR_AUTHENTICATION;
    case ErrorCode::kLowOrderPoint:
      return QV_ERR_LOW_ORDER_POINT;
    case ErrorCode::kLibraryUnavailable:
      return QV_ERR_LIBRARY_UNAVAILABLE;
    case ErrorCode::kOutputTooLong:
      return QV_ERR_OUTPUT_TOO_LONG;
  }
  return QV_ERR_LIBRARY_UNAVAILABLE;
}

std::span<const std::uint8_t, engine::kKeySize> keyAt(const std::uint8_t* key) {
  return std::span<const std::uint8_t, engine::kKeySize>(key, engine::kKeySize);
}

// Runs `call`, which gives a status; a failure that ran out of memory while
// it built its error becomes QV_ERR_OUT_OF_MEMORY. `wipe` clears the
// outputs whenever the status is not QV_OK.
template <typename Call, typename Wipe>
int guarded(Call call, Wipe wipe) {
  int status;
  try {
    status = call();
  } catch (const std::bad_alloc&) {
    status = QV_ERR_OUT_OF_MEMORY;
  }
  if (status != QV_OK) wipe();
  return status;
}

}  // namespace

QV_EXPORT int qv_keygen(uint8_t private_key[32], uint8_t public_key[32]) {
  return guarded(
      [&]() -> int {
        auto pair = engine::Engine{}.GenerateKeyPair();
        if (!pair) return statusOf(pair.error().Code());
        std::ranges::copy(pair->PrivateKey.Bytes(), private_key);
        std::ranges::copy(pair->PublicKey.Bytes(), public_key);
        return QV_OK;
      },
      [&] {
        engine::internal::Wipe({private_key, engine::kKeySize});
        engine::internal::Wipe({public_key, engine::kKeySize});
      });
}

QV_EXPORT int qv_public_key(uint8_t public_key[32], const uint8_t private_key[32]) {
  return guarded(
      [&]() -> int {
        auto key = engine::X25519PrivateKey::FromBytes(keyAt(private_key));
        if (!key) return statusOf(key.error().Code());
        std::ranges::copy(key->PublicKey().Bytes(), public_key);
        return QV_OK;
      },
      [&] {
        engine::internal::Wipe({public_key, engine::kKeySize});
      });
}

QV_EXPORT int qv_seal(uint8_t* sealed, size_t sealed_capacity, size_t* sealed_len,
                      const uint8_t sender_private[32], const uint8_t recipient_public[32],
                      const uint8_t* plaintext, size_t plaintext_len) {
  *sealed_len = 0;
  if (plaintext_len > SIZE_MAX - QV_SEAL_OVERHEAD ||
      sealed_capacity < plaintext_len + QV_SEAL_OVERHEAD) {
    return QV_ERR_BUFFER_TOO_SMALL;
  }
  const std::size_t size = plaintext_len + QV_SEAL_OVERHEAD;
  return guarded(
      [&]() -> int {
        auto sender = engine::X25519PrivateKey::FromBytes(keyAt(sender_private));
        if (!sender) return statusOf(sender.error().Code());
        auto recipient = engine::X25519PublicKey::FromBytes(keyAt(recipient_public));
        if (!recipient) return statusOf(recipient.error().Code());
        auto done = engine::Engine{}.EncryptInto(*sender, *recipient, {plaintext, plaintext_len},
                                                 {sealed, size});
        if (!done) return statusOf(done.error().Code());
        *sealed_len = size;
        return QV_OK;
      },
      [&] {
        engine::internal::Wipe({sealed, size});
      });
}

QV_EXPORT int qv_open(uint8_t* plaintext, size_t plaintext_capacity, size_t* plaintext_len,
                      const uint8_t recipient_private[32], const uint8_t sender_public[32],
                      const uint8_t* sealed, size_t sealed_len) {
  *plaintext_len = 0;
  if (sealed_len < engine::kHeaderSize) return QV_ERR_MESSAGE_TOO_SHORT;
  const std::size_t size = engine::Engine::OpenedSize(sealed_len);
  if (plaintext_capacity < size) return QV_ERR_BUFFER_TOO_SMALL;
  return guarded(
      [&]() -> int {
        auto recipient = engine::X25519PrivateKey::FromBytes(keyAt(recipient_private));
        if (!recipient) return statusOf(recipient.error().Code());
        auto sender = engine::X25519PublicKey::FromBytes(keyAt(sender_public));
        if (!sender) return statusOf(sender.error().Code());
        auto opened = engine::Engine{}.DecryptInto(*recipient, *sender, {sealed, sealed_len},
                                                   {plaintext, size});
        if (!opened) return statusOf(opened.error().Code());
        *plaintext_len = size;
        return QV_OK;
      },
      [&] {
        engine::internal::Wipe({plaintext, size});
      });
}

QV_EXPORT const char* qv_status_text(int status) {
  switch (status) {
    case QV_OK:
      return "success";
    case QV_ERR_INVALID_HEX:
      return "invalid hexadecimal text";
    case QV_ERR_INVALID_SIZE:
      return "a key or a nonce of the wrong size";
    case QV_ERR_MESSAGE_TOO_SHORT:
      return "message too short";
    case QV_ERR_AUTHENTICATION:
      return "message could not be authenticated (wrong recipient private key, wrong sender "
             "public key, or an altered message)";
    case QV_ERR_LOW_ORDER_POINT:
      return "shared secret would be all zero (low-order public key)";
    case QV_ERR_LIBRARY_UNAVAILABLE:
      return "libsodium could not be initialised";
    case QV_ERR_OUTPUT_TOO_LONG:
      return "key derivation output too long";
    case QV_ERR_BUFFER_TOO_SMALL:
      return "output buffer too small";
    case QV_ERR_OUT_OF_MEMORY:
      return "out of memory";
    default:
      return "unknown status";
  }
}

QV_EXPORT const char* qv_version(void) { return QUORVALINE_VERSION; }
