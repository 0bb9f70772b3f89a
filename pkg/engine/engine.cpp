#include "engine.hpp"

#include <algorithm>
#include <cstring>

#include "hex.hpp"
#include "hkdf.hpp"
#include "primitives.hpp"
#include "seal.hpp"
#include "secret.hpp"

namespace engine {
namespace {

using primitives::SharedSecret;
using MessageKey = internal::SecretBytes<kKeySize>;

// Why a text that is not 64 characters long is no key text: not hexadecimal
// at all, or hexadecimal of the wrong length.
ErrorCode WrongLengthError(std::string_view text) {
  return IsHexText(text) ? ErrorCode::kInvalidSize : ErrorCode::kInvalidHex;
}

std::span<const std::uint8_t> LabelBytes() {
  return {reinterpret_cast<const std::uint8_t*>(kKeyDerivationLabel.data()),
          kKeyDerivationLabel.size()};
}

// The message key from both shared secrets; sealing and opening share it.
MessageKey DeriveMessageKey(const SharedSecret& ss1, const SharedSecret& ss2,
                            std::span<const std::uint8_t, kNonceSize> nonce) {
  internal::SecretBytes<2 * kKeySize> ikm;
  std::copy(ss1.begin(), ss1.end(), ikm.begin());
  std::copy(ss2.begin(), ss2.end(), ikm.begin() + kKeySize);
  MessageKey symmetricKey;
  // 32 bytes are far below HKDF's limit, so this cannot fail.
  [[maybe_unused]] const auto derived = HkdfSha256(ikm, nonce, LabelBytes(), symmetricKey);
  return symmetricKey;
}

// The deterministic core of sealing, with the one-time key and the nonce
// given, into `sealed` of exactly the sealed size, which may overlap
// `plaintext` in any way: the plaintext is moved to its place first and
// sealed there, and the header written last. Only Engine::EncryptInto, which
// draws both afresh, and the tests' build reach it: sealing twice with the
// same one-time key and nonce would give the message key away.
std::expected<void, ErrorCode> SealInto(const X25519PrivateKey& senderPriv,
                                        const X25519PublicKey& recipientPub,
                                        const X25519PrivateKey& ephemeralPriv,
                                        std::span<const std::uint8_t, kNonceSize> nonce,
                                        std::span<const std::uint8_t> plaintext,
                                        std::span<std::uint8_t> sealed) {
  // Both secrets are of the recipient's key: X25519 gives zero exactly for a
  // point of small order, whatever the (clamped) scalar, so ss2 fails only
  // when ss1 has.
  auto ss1 = primitives::X25519(ephemeralPriv.Bytes(), recipientPub.Bytes(),
                                ErrorCode::kLowOrderRecipientKey);
  if (!ss1) return std::unexpected(ss1.error());
  auto ss2 = primitives::X25519(senderPriv.Bytes(), recipientPub.Bytes(),
                                ErrorCode::kLowOrderRecipientKey);
  if (!ss2) return std::unexpected(ss2.error());
  const MessageKey symmetricKey = DeriveMessageKey(*ss1, *ss2, nonce);

  std::array<std::uint8_t, kHeaderSize> header;
  const KeyBytes ephemeralPub = ephemeralPriv.PublicKey().Bytes();
  std::copy(ephemeralPub.begin(), ephemeralPub.end(), header.begin());
  std::copy(nonce.begin(), nonce.end(), header.begin() + kKeySize);
  const auto text = sealed.subspan(kHeaderSize, plaintext.size());
  if (!plaintext.empty()) std::memmove(text.data(), plaintext.data(), plaintext.size());
  auto done = primitives::AeadSealInPlace(symmetricKey, nonce, {}, text, sealed.last<kTagSize>());
  if (!done) return done;
  std::copy(header.begin(), header.end(), sealed.begin());
  return {};
}

// The core of opening a message of at least kHeaderSize bytes into
// `plaintext` of exactly its opened size, which may overlap the message in
// any way: the header and the tag are copied out before anything is written,
// the ciphertext moved to the plaintext's place, and opened there.
std::expected<void, ErrorCode> OpenInto(const X25519PrivateKey& recipientPriv,
                                        const X25519PublicKey& senderPub,
                                        std::span<const std::uint8_t> encryptedMsg,
                                        std::span<std::uint8_t> plaintext) {
  KeyBytes ephemeralPub;
  std::array<std::uint8_t, kNonceSize> nonce;
  std::copy_n(encryptedMsg.begin(), kKeySize, ephemeralPub.begin());
  std::copy_n(encryptedMsg.begin() + kKeySize, kNonceSize, nonce.begin());

  auto ss1 =
      primitives::X25519(recipientPriv.Bytes(), ephemeralPub, ErrorCode::kLowOrderOneTimeKey);
  if (!ss1) return std::unexpected(ss1.error());
  auto ss2 =
      primitives::X25519(recipientPriv.Bytes(), senderPub.Bytes(), ErrorCode::kLowOrderSenderKey);
  if (!ss2) return std::unexpected(ss2.error());
  const MessageKey symmetricKey = DeriveMessageKey(*ss1, *ss2, nonce);
  if (encryptedMsg.size() < kSealOverhead) return std::unexpected(ErrorCode::kAuthenticationFailed);
  std::array<std::uint8_t, kTagSize> tag;
  std::copy_n(encryptedMsg.end() - kTagSize, kTagSize, tag.begin());
  if (!plaintext.empty()) {
    std::memmove(plaintext.data(), encryptedMsg.data() + kHeaderSize, plaintext.size());
  }
  return primitives::AeadOpenInPlace(symmetricKey, nonce, {}, plaintext, tag);
}

std::expected<X25519PrivateKey, ErrorCode> DrawPrivateKey() {
  internal::SecretBytes<kKeySize> bytes;
  if (auto filled = primitives::FillRandom(bytes); !filled) return std::unexpected(filled.error());
  return X25519PrivateKey::FromBytes(bytes);
}

}  // namespace

std::expected<X25519PublicKey, ErrorCode> X25519PublicKey::FromBytes(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kKeySize) return std::unexpected(ErrorCode::kInvalidSize);
  KeyBytes copy;
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return X25519PublicKey(copy);
}

std::expected<X25519PrivateKey, ErrorCode> X25519PrivateKey::FromBytes(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kKeySize) return std::unexpected(ErrorCode::kInvalidSize);
  if (auto ready = primitives::Ready(); !ready) return std::unexpected(ready.error());
  internal::SecretBytes<kKeySize> copy;
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return X25519PrivateKey(copy);
}

X25519PrivateKey::~X25519PrivateKey() { internal::Wipe(bytes_); }

X25519PublicKey X25519PrivateKey::PublicKey() const {
  return X25519PublicKey(primitives::X25519Base(bytes_));
}

bool X25519PrivateKey::HasPublicKeyText(std::string_view text) const {
  const auto given = Engine{}.DecodePublicKey(text);
  return given && given->Bytes() == PublicKey().Bytes();
}

std::string KeyPair::EncodePrivateKey() const { return HexEncode(PrivateKey.Bytes()); }

std::string KeyPair::EncodePublicKey() const { return HexEncode(PublicKey.Bytes()); }

std::expected<KeyPair, ErrorCode> Engine::GenerateKeyPair() const {
  auto priv = DrawPrivateKey();
  if (!priv) return std::unexpected(priv.error());
  return KeyPair{*priv, priv->PublicKey()};
}

std::expected<X25519PrivateKey, ErrorCode> Engine::DecodePrivateKey(std::string_view hexKey) const {
  if (hexKey.size() != 2 * kKeySize) return std::unexpected(WrongLengthError(hexKey));
  internal::SecretBytes<kKeySize> bytes;
  if (internal::HexDecodeDigits(hexKey, bytes) != 0xff) {
    return std::unexpected(ErrorCode::kInvalidHex);
  }
  return X25519PrivateKey::FromBytes(bytes);
}

std::expected<X25519PublicKey, ErrorCode> Engine::DecodePublicKey(std::string_view hexKey) const {
  if (hexKey.size() != 2 * kKeySize) return std::unexpected(WrongLengthError(hexKey));
  KeyBytes bytes;
  if (internal::HexDecodeDigits(hexKey, bytes) != 0xff) {
    return std::unexpected(ErrorCode::kInvalidHex);
  }
  return X25519PublicKey(bytes);
}

std::size_t Engine::OpenedSize(std::size_t sealedSize) {
  return sealedSize >= kSealOverhead ? sealedSize - kSealOverhead : 0;
}

std::expected<Bytes, ErrorCode> Engine::Encrypt(const X25519PrivateKey& senderPriv,
                                                const X25519PublicKey& recipientPub,
                                                std::span<const std::uint8_t> plaintext) const {
  const auto size = SealedSize(plaintext.size());
  if (!size) return std::unexpected(size.error());
  // One allocation holds the whole sealed message: header, then cipher output.
  Bytes sealed(*size);
  if (auto done = EncryptInto(senderPriv, recipientPub, plaintext, sealed); !done) {
    return std::unexpected(done.error());
  }
  return sealed;
}

std::expected<void, ErrorCode> Engine::EncryptInto(const X25519PrivateKey& senderPriv,
                                                   const X25519PublicKey& recipientPub,
                                                   std::span<const std::uint8_t> plaintext,
                                                   std::span<std::uint8_t> sealed) const {
  if (SealedSize(plaintext.size()) != sealed.size())
    return std::unexpected(ErrorCode::kInvalidSize);
  auto done = [&]() -> std::expected<void, ErrorCode> {
    auto ephemeralPriv = DrawPrivateKey();
    if (!ephemeralPriv) return std::unexpected(ephemeralPriv.error());
    internal::SecretBytes<kNonceSize> nonce;  // wiped, as every buffer drawn is
    if (auto filled = primitives::FillRandom(nonce); !filled) return filled;
    return SealInto(senderPriv, recipientPub, *ephemeralPriv, nonce, plaintext, sealed);
  }();
  if (!done) internal::Wipe(sealed);
  return done;
}

std::expected<Bytes, ErrorCode> Engine::Decrypt(const X25519PrivateKey& recipientPriv,
                                                const X25519PublicKey& senderPub,
                                                std::span<const std::uint8_t> encryptedMsg) const {
  Bytes plaintext(OpenedSize(encryptedMsg.size()));
  if (auto opened = DecryptInto(recipientPriv, senderPub, encryptedMsg, plaintext); !opened) {
    return std::unexpected(opened.error());
  }
  return plaintext;
}

std::expected<void, ErrorCode> Engine::DecryptInto(const X25519PrivateKey& recipientPriv,
                                                   const X25519PublicKey& senderPub,
                                                   std::span<const std::uint8_t> encryptedMsg,
                                                   std::span<std::uint8_t> plaintext) const {
  if (encryptedMsg.size() < kHeaderSize) return std::unexpected(ErrorCode::kMessageTooShort);
  if (plaintext.size() != OpenedSize(encryptedMsg.size())) {
    return std::unexpected(ErrorCode::kInvalidSize);
  }
  auto opened = OpenInto(recipientPriv, senderPub, encryptedMsg, plaintext);
  if (!opened) internal::Wipe(plaintext);
  return opened;
}

#ifdef QUORVALINE_TESTING
std::expected<Bytes, ErrorCode> internal::SealWith(const X25519PrivateKey& senderPriv,
                                                   const X25519PublicKey& recipientPub,
                                                   const X25519PrivateKey& ephemeralPriv,
                                                   std::span<const std::uint8_t, kNonceSize> nonce,
                                                   std::span<const std::uint8_t> plaintext) {
  Bytes sealed(plaintext.size() + kSealOverhead);
  if (auto done = SealInto(senderPriv, recipientPub, ephemeralPriv, nonce, plaintext, sealed);
      !done) {
    return std::unexpected(done.error());
  }
  return sealed;
}
#endif

}  // namespace engine
