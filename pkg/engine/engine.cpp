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

Error SizeError(std::string_view what, std::size_t size) {
  return Error(ErrorCode::kInvalidSize, std::string(what) + " must be " + std::to_string(kKeySize) +
                                            " bytes, got " + std::to_string(size));
}

// A key text of the wrong length, counted in the digits the user typed.
Error KeyTextSizeError(std::string_view what, std::size_t digits) {
  return Error(ErrorCode::kInvalidSize, std::string(what) + " must be " +
                                            std::to_string(2 * kKeySize) +
                                            " hexadecimal digits (" + std::to_string(kKeySize) +
                                            " bytes), got " + std::to_string(digits));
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

Error MessageTooShort() { return Error(ErrorCode::kMessageTooShort, "message too short"); }

Error BufferSizeError(std::string_view what, std::size_t wanted, std::size_t size) {
  return Error(ErrorCode::kInvalidSize, std::string(what) + " buffer must be " +
                                            std::to_string(wanted) + " bytes, got " +
                                            std::to_string(size));
}

// The deterministic core of sealing, with the one-time key and the nonce
// given, into `sealed` of exactly the sealed size, which may overlap
// `plaintext` in any way: the plaintext is moved to its place first and
// sealed there, and the header written last. Only Engine::EncryptInto, which
// draws both afresh, and the tests' build reach it: sealing twice with the
// same one-time key and nonce would give the message key away.
std::expected<void, Error> SealInto(const X25519PrivateKey& senderPriv,
                                    const X25519PublicKey& recipientPub,
                                    const X25519PrivateKey& ephemeralPriv,
                                    std::span<const std::uint8_t, kNonceSize> nonce,
                                    std::span<const std::uint8_t> plaintext,
                                    std::span<std::uint8_t> sealed) {
  auto ss1 = primitives::X25519(ephemeralPriv.Bytes(), recipientPub.Bytes());
  if (!ss1) return std::unexpected(Error::Wrap("ecdh ss1 failed", ss1.error()));
  auto ss2 = primitives::X25519(senderPriv.Bytes(), recipientPub.Bytes());
  if (!ss2) return std::unexpected(Error::Wrap("ecdh ss2 failed", ss2.error()));
  auto symmetricKey = DeriveMessageKey(*ss1, *ss2, nonce);
  if (!symmetricKey) return std::unexpected(symmetricKey.error());

  std::array<std::uint8_t, kHeaderSize> header;
  const KeyBytes ephemeralPub = ephemeralPriv.PublicKey().Bytes();
  std::copy(ephemeralPub.begin(), ephemeralPub.end(), header.begin());
  std::copy(nonce.begin(), nonce.end(), header.begin() + kKeySize);
  const auto text = sealed.subspan(kHeaderSize, plaintext.size());
  if (!plaintext.empty()) std::memmove(text.data(), plaintext.data(), plaintext.size());
  auto done = primitives::AeadSealInPlace(*symmetricKey, nonce, {}, text, sealed.last<kTagSize>());
  if (!done) return done;
  std::copy(header.begin(), header.end(), sealed.begin());
  return {};
}

// The core of opening a message of at least kHeaderSize bytes into
// `plaintext` of exactly its opened size, which may overlap the message in
// any way: the header and the tag are copied out before anything is written,
// the ciphertext moved to the plaintext's place, and opened there.
std::expected<void, Error> OpenInto(const X25519PrivateKey& recipientPriv,
                                    const X25519PublicKey& senderPub,
                                    std::span<const std::uint8_t> encryptedMsg,
                                    std::span<std::uint8_t> plaintext) {
  KeyBytes ephemeralPub;
  std::array<std::uint8_t, kNonceSize> nonce;
  std::copy_n(encryptedMsg.begin(), kKeySize, ephemeralPub.begin());
  std::copy_n(encryptedMsg.begin() + kKeySize, kNonceSize, nonce.begin());

  auto ss1 = primitives::X25519(recipientPriv.Bytes(), ephemeralPub);
  if (!ss1) return std::unexpected(Error::Wrap("ecdh ss1 failed", ss1.error()));
  auto ss2 = primitives::X25519(recipientPriv.Bytes(), senderPub.Bytes());
  if (!ss2) return std::unexpected(Error::Wrap("ecdh ss2 failed", ss2.error()));
  auto symmetricKey = DeriveMessageKey(*ss1, *ss2, nonce);
  if (!symmetricKey) return std::unexpected(symmetricKey.error());
  if (encryptedMsg.size() < kSealOverhead) return std::unexpected(primitives::AuthenticationFailure());
  std::array<std::uint8_t, kTagSize> tag;
  std::copy_n(encryptedMsg.end() - kTagSize, kTagSize, tag.begin());
  if (!plaintext.empty()) {
    std::memmove(plaintext.data(), encryptedMsg.data() + kHeaderSize, plaintext.size());
  }
  return primitives::AeadOpenInPlace(*symmetricKey, nonce, {}, plaintext, tag);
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
  if (bytes->size() != kKeySize) {
    internal::Wipe(*bytes);
    return std::unexpected(KeyTextSizeError("private key", hexKey.size()));
  }
  auto key = X25519PrivateKey::FromBytes(*bytes);
  internal::Wipe(*bytes);
  return key;
}

std::expected<X25519PublicKey, Error> Engine::DecodePublicKey(std::string_view hexKey) const {
  auto bytes = HexDecode(hexKey);
  if (!bytes) return std::unexpected(bytes.error());
  if (bytes->size() != kKeySize) return std::unexpected(KeyTextSizeError("public key", hexKey.size()));
  return X25519PublicKey::FromBytes(*bytes);
}

std::size_t Engine::OpenedSize(std::size_t sealedSize) {
  return sealedSize >= kSealOverhead ? sealedSize - kSealOverhead : 0;
}

std::expected<Bytes, Error> Engine::Encrypt(const X25519PrivateKey& senderPriv,
                                            const X25519PublicKey& recipientPub,
                                            std::span<const std::uint8_t> plaintext) const {
  // One allocation holds the whole sealed message: header, then cipher output.
  Bytes sealed(SealedSize(plaintext.size()));
  if (auto done = EncryptInto(senderPriv, recipientPub, plaintext, sealed); !done) {
    return std::unexpected(done.error());
  }
  return sealed;
}

std::expected<void, Error> Engine::EncryptInto(const X25519PrivateKey& senderPriv,
                                               const X25519PublicKey& recipientPub,
                                               std::span<const std::uint8_t> plaintext,
                                               std::span<std::uint8_t> sealed) const {
  if (sealed.size() != SealedSize(plaintext.size())) {
    return std::unexpected(
        BufferSizeError("sealed message", SealedSize(plaintext.size()), sealed.size()));
  }
  auto done = [&]() -> std::expected<void, Error> {
    auto ephemeralPriv = DrawPrivateKey();
    if (!ephemeralPriv) {
      return std::unexpected(
          Error::Wrap("failed to generate ephemeral key", ephemeralPriv.error()));
    }
    std::array<std::uint8_t, kNonceSize> nonce;
    if (auto filled = primitives::FillRandom(nonce); !filled) {
      return std::unexpected(Error::Wrap("failed to generate nonce", filled.error()));
    }
    return SealInto(senderPriv, recipientPub, *ephemeralPriv, nonce, plaintext, sealed);
  }();
  if (!done) internal::Wipe(sealed);
  return done;
}

std::expected<Bytes, Error> Engine::Decrypt(const X25519PrivateKey& recipientPriv,
                                            const X25519PublicKey& senderPub,
                                            std::span<const std::uint8_t> encryptedMsg) const {
  Bytes plaintext(OpenedSize(encryptedMsg.size()));
  if (auto opened = DecryptInto(recipientPriv, senderPub, encryptedMsg, plaintext); !opened) {
    return std::unexpected(opened.error());
  }
  return plaintext;
}

std::expected<void, Error> Engine::DecryptInto(const X25519PrivateKey& recipientPriv,
                                               const X25519PublicKey& senderPub,
                                               std::span<const std::uint8_t> encryptedMsg,
                                               std::span<std::uint8_t> plaintext) const {
  if (encryptedMsg.size() < kHeaderSize) return std::unexpected(MessageTooShort());
  if (plaintext.size() != OpenedSize(encryptedMsg.size())) {
    return std::unexpected(
        BufferSizeError("plaintext", OpenedSize(encryptedMsg.size()), plaintext.size()));
  }
  auto opened = OpenInto(recipientPriv, senderPub, encryptedMsg, plaintext);
  if (!opened) internal::Wipe(plaintext);
  return opened;
}

#ifdef QUORVALINE_TESTING
std::expected<Bytes, Error> internal::SealWith(const X25519PrivateKey& senderPriv,
                                               const X25519PublicKey& recipientPub,
                                               const X25519PrivateKey& ephemeralPriv,
                                               std::span<const std::uint8_t, kNonceSize> nonce,
                                               std::span<const std::uint8_t> plaintext) {
  Bytes sealed(Engine::SealedSize(plaintext.size()));
  if (auto done = SealInto(senderPriv, recipientPub, ephemeralPriv, nonce, plaintext, sealed);
      !done) {
    return std::unexpected(done.error());
  }
  return sealed;
}
#endif

}  // namespace engine
