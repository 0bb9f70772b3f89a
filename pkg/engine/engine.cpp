#include "engine.hpp"

#include <algorithm>

#include "hex.hpp"
#include "hkdf.hpp"
#include "primitives.hpp"
#include "seal.hpp"
#include "secret.hpp"

namespace engine {
namespace {

using primitives::SharedSecret;
using MessageKey = internal::SecretBytes<kKeySize>;

Error SizeError(std::string_view what, std::size_t size) {
  return Error(ErrorCode::kInvalidSize, std::string(what) + " must be " + std::to_string(kKeySize) +
                                            " bytes, got " + std::to_string(size));
}

std::span<const std::uint8_t> LabelBytes() {
  return {reinterpret_cast<const std::uint8_t*>(kKeyDerivationLabel.data()),
          kKeyDerivationLabel.size()};
}

// The message key from both shared secrets; sealing and opening share it.
std::expected<MessageKey, Error> DeriveMessageKey(const SharedSecret& ss1, const SharedSecret& ss2,
                                                  std::span<const std::uint8_t, kNonceSize> nonce) {
  internal::SecretBytes<2 * kKeySize> ikm;
  std::copy(ss1.begin(), ss1.end(), ikm.begin());
  std::copy(ss2.begin(), ss2.end(), ikm.begin() + kKeySize);
  MessageKey symmetricKey;
  if (auto derived = HkdfSha256(ikm, nonce, LabelBytes(), symmetricKey); !derived) {
    return std::unexpected(Error::Wrap("key derivation failed", derived.error()));
  }
  return symmetricKey;
}

std::expected<X25519PrivateKey, Error> DrawPrivateKey() {
  internal::SecretBytes<kKeySize> bytes;
  if (auto filled = primitives::FillRandom(bytes); !filled) return std::unexpected(filled.error());
  return X25519PrivateKey::FromBytes(bytes);
}

}  // namespace

std::expected<X25519PublicKey, Error> X25519PublicKey::FromBytes(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kKeySize) return std::unexpected(SizeError("public key", bytes.size()));
  KeyBytes copy;
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return X25519PublicKey(copy);
}

std::expected<X25519PrivateKey, Error> X25519PrivateKey::FromBytes(
    std::span<const std::uint8_t> bytes) {
  if (bytes.size() != kKeySize) return std::unexpected(SizeError("private key", bytes.size()));
  if (auto ready = primitives::Ready(); !ready) return std::unexpected(ready.error());
  internal::SecretBytes<kKeySize> copy;
  std::copy(bytes.begin(), bytes.end(), copy.begin());
  return X25519PrivateKey(copy);
}

X25519PrivateKey::~X25519PrivateKey() { internal::Wipe(bytes_); }

X25519PublicKey X25519PrivateKey::PublicKey() const {
  return X25519PublicKey(primitives::X25519Base(bytes_));
}

std::string KeyPair::EncodePrivateKey() const { return HexEncode(PrivateKey.Bytes()); }

std::string KeyPair::EncodePublicKey() const { return HexEncode(PublicKey.Bytes()); }

std::expected<KeyPair, Error> Engine::GenerateKeyPair() const {
  auto priv = DrawPrivateKey();
  if (!priv) return std::unexpected(Error::Wrap("failed to generate private key", priv.error()));
  return KeyPair{*priv, priv->PublicKey()};
}

std::expected<X25519PrivateKey, Error> Engine::DecodePrivateKey(std::string_view hexKey) const {
  auto bytes = HexDecode(hexKey);
  if (!bytes) return std::unexpected(bytes.error());
  auto key = X25519PrivateKey::FromBytes(*bytes);
  internal::Wipe(*bytes);
  return key;
}

std::expected<X25519PublicKey, Error> Engine::DecodePublicKey(std::string_view hexKey) const {
  auto bytes = HexDecode(hexKey);
  if (!bytes) return std::unexpected(bytes.error());
  return X25519PublicKey::FromBytes(*bytes);
}

std::expected<Bytes, Error> Engine::Encrypt(const X25519PrivateKey& senderPriv,
                                            const X25519PublicKey& recipientPub,
                                            std::span<const std::uint8_t> plaintext) const {
  auto ephemeralPriv = DrawPrivateKey();
  if (!ephemeralPriv) {
    return std::unexpected(Error::Wrap("failed to generate ephemeral key", ephemeralPriv.error()));
  }
  std::array<std::uint8_t, kNonceSize> nonce;
  if (auto filled = primitives::FillRandom(nonce); !filled) {
    return std::unexpected(Error::Wrap("failed to generate nonce", filled.error()));
  }
  return internal::SealWith(senderPriv, recipientPub, *ephemeralPriv, nonce, plaintext);
}

std::expected<Bytes, Error> Engine::Decrypt(const X25519PrivateKey& recipientPriv,
                                            const X25519PublicKey& senderPub,
                                            std::span<const std::uint8_t> encryptedMsg) const {
  if (encryptedMsg.size() < kHeaderSize)
    return std::unexpected(Error(ErrorCode::kMessageTooShort, "message too short"));
  const auto ephemeralPubBytes = encryptedMsg.first<kKeySize>();
  const auto nonce = encryptedMsg.subspan<kKeySize, kNonceSize>();
  const auto ciphertext = encryptedMsg.subspan(kHeaderSize);

  auto ephemeralPub = X25519PublicKey::FromBytes(ephemeralPubBytes);
  if (!ephemeralPub) {
    return std::unexpected(Error::Wrap("invalid ephemeral public key", ephemeralPub.error()));
  }
  auto ss1 = primitives::X25519(recipientPriv.Bytes(), ephemeralPub->Bytes());
  if (!ss1) return std::unexpected(Error::Wrap("ecdh ss1 failed", ss1.error()));
  auto ss2 = primitives::X25519(recipientPriv.Bytes(), senderPub.Bytes());
  if (!ss2) return std::unexpected(Error::Wrap("ecdh ss2 failed", ss2.error()));
  auto symmetricKey = DeriveMessageKey(*ss1, *ss2, nonce);
  if (!symmetricKey) return std::unexpected(symmetricKey.error());

  // A ciphertext shorter than its tag is refused by AeadOpen; size the buffer
  // only for one that can hold a tag.
  Bytes plaintext(ciphertext.size() >= kTagSize ? ciphertext.size() - kTagSize : 0);
  if (auto opened = primitives::AeadOpen(*symmetricKey, nonce, {}, ciphertext, plaintext.data());
      !opened) {
    return std::unexpected(opened.error());
  }
  return plaintext;
}

namespace internal {

std::expected<Bytes, Error> SealWith(const X25519PrivateKey& senderPriv,
                                     const X25519PublicKey& recipientPub,
                                     const X25519PrivateKey& ephemeralPriv,
                                     std::span<const std::uint8_t, kNonceSize> nonce,
                                     std::span<const std::uint8_t> plaintext) {
  auto ss1 = primitives::X25519(ephemeralPriv.Bytes(), recipientPub.Bytes());
  if (!ss1) return std::unexpected(Error::Wrap("ecdh ss1 failed", ss1.error()));
  auto ss2 = primitives::X25519(senderPriv.Bytes(), recipientPub.Bytes());
  if (!ss2) return std::unexpected(Error::Wrap("ecdh ss2 failed", ss2.error()));
  auto symmetricKey = DeriveMessageKey(*ss1, *ss2, nonce);
  if (!symmetricKey) return std::unexpected(symmetricKey.error());

  // One allocation holds the whole sealed message: header, then cipher output.
  Bytes sealed(kSealOverhead + plaintext.size());
  const KeyBytes ephemeralPub = ephemeralPriv.PublicKey().Bytes();
  std::copy(ephemeralPub.begin(), ephemeralPub.end(), sealed.begin());
  std::copy(nonce.begin(), nonce.end(), sealed.begin() + kKeySize);
  if (auto cipher =
          primitives::AeadSeal(*symmetricKey, nonce, {}, plaintext, sealed.data() + kHeaderSize);
      !cipher) {
    return std::unexpected(cipher.error());
  }
  return sealed;
}

}  // namespace internal
}  // namespace engine
