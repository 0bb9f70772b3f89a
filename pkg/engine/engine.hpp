// The sealing engine: X25519 key pairs, their key texts, and authenticated
// public-key encryption of byte strings from a sender to a recipient.
//
// Needs C++23 (std::expected): g++ 12 or newer, or clang 19 or newer, with
// -std=c++23; the CMake target quorvaline::engine and the pkg-config module
// quorvaline-engine ask for it. A program in C or any other language uses the
// C interface, quorvaline.h, instead.
//
// A sealed message of an n-byte plaintext is 72 + n bytes:
//
//   offset  length  field
//   0       32      one-time X25519 public key, drawn for this message alone
//   32      24      nonce, from the secure random source
//   56      n + 16  XChaCha20-Poly1305 ciphertext and tag, empty associated data
//
// The message key is HKDF-SHA256 with input ss1 || ss2, salt the nonce and
// info kKeyDerivationLabel, where ss1 = X25519(one-time private, recipient
// public) and ss2 = X25519(sender private, recipient public). Opening needs
// the recipient's private key and the sender's genuine public key.
//
// Every operation returns its result or an ErrorCode, a plain value: no
// failure allocates, nothing is printed or kept, and nothing is thrown but
// std::bad_alloc when memory for a result (Encrypt's, Decrypt's, a key
// text) runs out. Engine has no state: any value behaves like any other, and
// its methods may run on any number of threads at once.
//
// Secrets do not outlive their use: the engine wipes the shared secrets, the
// key derivation's input, state and output, the one-time private key and
// every buffer it drew from the random source before it returns, on every
// path; an X25519PrivateKey wipes its bytes when it is destroyed. Key texts
// of 64 characters are encoded and decoded in constant time over their
// digits; only a text of another length is read with branches, to tell
// kInvalidHex from kInvalidSize.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace engine {

inline constexpr std::size_t kKeySize = 32;
inline constexpr std::size_t kNonceSize = 24;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kHeaderSize = kKeySize + kNonceSize;
inline constexpr std::size_t kSealOverhead = kHeaderSize + kTagSize;
// The largest message the program seals and opens (64 MiB); every surface
// that seals refuses a larger one, so that what it seals the program opens.
inline constexpr std::size_t kMessageLimit = std::size_t{64} << 20;
inline constexpr std::string_view kKeyDerivationLabel = "quorvaline-v1";

using KeyBytes = std::array<std::uint8_t, kKeySize>;
using Bytes = std::vector<std::uint8_t>;

// An X25519 public key: 32 bytes, a little-endian u-coordinate. Any 32 bytes
// are held as given; a low-order point is refused only when a shared secret
// is computed with it.
class X25519PublicKey {
 public:
  explicit X25519PublicKey(const KeyBytes& bytes) : bytes_(bytes) {}

  // Fails unless `bytes` is exactly 32 bytes long.
  static std::expected<X25519PublicKey, ErrorCode> FromBytes(std::span<const std::uint8_t> bytes);

  const KeyBytes& Bytes() const { return bytes_; }

 private:
  KeyBytes bytes_;
};

// An X25519 private key: its 32 bytes exactly as drawn or imported (not
// clamped; X25519 clamps inside each multiplication). Every copy wipes its
// bytes when it is destroyed.
class X25519PrivateKey {
 public:
  // Accepts any 32 bytes; fails on any other size, or when libsodium cannot
  // be initialised.
  static std::expected<X25519PrivateKey, ErrorCode> FromBytes(std::span<const std::uint8_t> bytes);

  X25519PrivateKey(const X25519PrivateKey&) = default;
  X25519PrivateKey& operator=(const X25519PrivateKey&) = default;
  ~X25519PrivateKey();

  const KeyBytes& Bytes() const { return bytes_; }

  // The matching public key, X25519(bytes, 9). Each call costs one scalar
  // multiplication, so a key that only opens or seals never pays for it;
  // KeyPair keeps the result.
  X25519PublicKey PublicKey() const;
  // Whether `text` is the key text of PublicKey() (64 digits, either case),
  // as keygen writes it on the line after the private key's.
  bool HasPublicKeyText(std::string_view text) const;

 private:
  explicit X25519PrivateKey(const KeyBytes& bytes) : bytes_(bytes) {}

  KeyBytes bytes_;
};

struct KeyPair {
  X25519PrivateKey PrivateKey;
  X25519PublicKey PublicKey;

  // The key texts: 64 lower-case hexadecimal digits of the stored bytes.
  std::string EncodePrivateKey() const;
  std::string EncodePublicKey() const;
};

class Engine {
 public:
  // A new key pair whose private bytes come from the secure random source.
  std::expected<KeyPair, ErrorCode> GenerateKeyPair() const;

  // Reads a key text (64 hexadecimal digits, either case): kInvalidHex for a
  // text that is not an even number of hexadecimal digits, kInvalidSize for
  // one of the wrong length. Allocates nothing; a text of 64 characters is
  // decoded in constant time, and only one of another length is read with
  // branches.
  std::expected<X25519PrivateKey, ErrorCode> DecodePrivateKey(std::string_view hexKey) const;
  std::expected<X25519PublicKey, ErrorCode> DecodePublicKey(std::string_view hexKey) const;

  // The size of the sealed message of an n-byte plaintext, n + 72, or
  // kInvalidSize when that does not fit in a size_t; and the size of the
  // plaintext a sealed message of n bytes opens to, n - 72 (0 for a message
  // too short to open).
  static constexpr std::expected<std::size_t, ErrorCode> SealedSize(std::size_t plaintextSize) {
    if (plaintextSize > SIZE_MAX - kSealOverhead) return std::unexpected(ErrorCode::kInvalidSize);
    return plaintextSize + kSealOverhead;
  }
  static std::size_t OpenedSize(std::size_t sealedSize);

  // Seals `plaintext` (any bytes, possibly none) from the holder of
  // `senderPriv` to the holder of the private key of `recipientPub`;
  // kLowOrderRecipientKey for a recipient key of small order.
  std::expected<Bytes, ErrorCode> Encrypt(const X25519PrivateKey& senderPriv,
                                      const X25519PublicKey& recipientPub,
                                      std::span<const std::uint8_t> plaintext) const;

  // Encrypt into the caller's `sealed`, which must be exactly
  // SealedSize(plaintext.size()) bytes: otherwise kInvalidSize, and nothing
  // is written. `sealed` may overlap `plaintext` in any way, the same address
  // included (the plaintext at sealed.data() + kHeaderSize seals in place).
  // On any other failure `sealed` is zeroed; plaintext bytes that lay in it
  // are then gone. Allocates nothing unless it fails.
  std::expected<void, ErrorCode> EncryptInto(const X25519PrivateKey& senderPriv,
                                         const X25519PublicKey& recipientPub,
                                         std::span<const std::uint8_t> plaintext,
                                         std::span<std::uint8_t> sealed) const;

  // Opens a sealed message; gives the plaintext only when the message is
  // unaltered, addressed to `recipientPriv` and sealed by the private key of
  // `senderPub`. kMessageTooShort under 56 bytes; kLowOrderOneTimeKey or
  // kLowOrderSenderKey for a key of small order; kAuthenticationFailed for
  // every other message that does not open.
  std::expected<Bytes, ErrorCode> Decrypt(const X25519PrivateKey& recipientPriv,
                                      const X25519PublicKey& senderPub,
                                      std::span<const std::uint8_t> encryptedMsg) const;

  // Decrypt into the caller's `plaintext`, which must be exactly
  // OpenedSize(encryptedMsg.size()) bytes: otherwise kInvalidSize, after a
  // message too short has been refused, and nothing is written. `plaintext`
  // may overlap `encryptedMsg` in any way, the same address included (at
  // encryptedMsg.data() + kHeaderSize the message opens in place). On any
  // other failure `plaintext` is zeroed; bytes of the sealed message that lay
  // in it are then gone. Allocates nothing unless it fails.
  std::expected<void, ErrorCode> DecryptInto(const X25519PrivateKey& recipientPriv,
                                         const X25519PublicKey& senderPub,
                                         std::span<const std::uint8_t> encryptedMsg,
                                         std::span<std::uint8_t> plaintext) const;
};

}  // namespace engine
