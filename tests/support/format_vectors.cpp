/*
 * Builds the JSON document of format vectors without any randomness: keys and nonces are SHA-256
 * digests of fixed names or fixed fills, so each run gives the same document. Every input is
 * sealed with SealWith, and its shared secrets and message key are computed beside it from the
 * primitives. One of the inputs also serves as the base for altered messages, refused recipients
 * and equivalent encodings. The outcomes of those are written down by hand, as nothing here opens
 * a message; that is left to the readers of the document.
 */
#include "format_vectors.hpp"

#include <sodium.h>

#include <string>
#include <vector>

#include "engine.hpp"
#include "hex.hpp"
#include "hkdf.hpp"
#include "primitives.hpp"
#include "seal.hpp"

namespace {

using engine::Bytes;

// 32 bytes that look random but follow from `name` alone: SHA-256 of it.
engine::KeyBytes derivedBytes(const std::string& name) {
  // Changing a name changes the key made from it and each vector that uses it, so the committed
  // file would no longer match.
  engine::KeyBytes bytes;
  crypto_hash_sha256(bytes.data(), reinterpret_cast<const unsigned char*>(name.data()),
                     name.size());
  return bytes;
}

engine::KeyBytes filledBytes(std::uint8_t value) {
  engine::KeyBytes bytes;
  bytes.fill(value);
  return bytes;
}

// The bytes are kept as given, without clamping. value() throws if they are not accepted, so a bad
// input stops the generator.
engine::X25519PrivateKey privateKey(const engine::KeyBytes& bytes) {
  return engine::X25519PrivateKey::FromBytes(bytes).value();
}

// The three keys are private keys; public keys are derived where needed. The comment is more than
// a description: the nonce is derived from it, so rewording it changes the nonce and the sealed
// message too.
struct SealInput {
  std::string comment;
  engine::KeyBytes sender;
  engine::KeyBytes recipient;
  engine::KeyBytes ephemeral;
  Bytes plaintext;
};

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes patternBytes(std::size_t size) {
  Bytes bytes(size);
  // The cast keeps the low 8 bits: the bytes run 3, 10, 17 and so on, reach 255 at i = 36 and wrap
  // to 6 at i = 37. As 7 is odd, all 256 values occur before the pattern repeats.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

std::vector<SealInput> sealInputs() {
  // One name gives three unrelated keys, because each role adds its own suffix before hashing.
  auto keys = [](const std::string& name, Bytes plaintext, std::string comment) {
    return SealInput{std::move(comment), derivedBytes(name + " sender"),
                     derivedBytes(name + " recipient"), derivedBytes(name + " ephemeral"),
                     std::move(plaintext)};
  };
  // The order matters: makeFormatVectors picks the line of text by its index, 2, so a new input
  // belongs after it. 64 bytes fill exactly one ChaCha20 block.
  std::vector<SealInput> inputs = {
      keys("empty", {}, "empty plaintext: header and tag only"),
      keys("one byte", textBytes("x"), "one-byte plaintext"),
      keys("text", textBytes("see you at noon"), "a line of text"),
      keys("64 bytes", patternBytes(64), "64-byte plaintext"),
      keys("4 KiB", patternBytes(4096), "4 KiB plaintext"),
      keys("binary", Bytes{'a', 0x00, 'b', 0xff, 0xfe, 0xc3, 0x28, 0x00, '\n'},
           "plaintext with NUL bytes, a line break and bytes that are not UTF-8"),
  };
  // Clamping turns byte 0 from 0xff into 0xf8 and byte 31 into 0x7f. All three roles share one key
  // here, so both shared secrets come out equal.
  inputs.push_back({"every private key all 0xff: clamping changes the first and last byte",
                    filledBytes(0xff), filledBytes(0xff), filledBytes(0xff), textBytes("clamped")});
  engine::KeyBytes lowBitsAndTopBit = derivedBytes("unclamped");
  // These two lines set each clamped bit to the opposite of what clamping makes it. A last byte of
  // 0xd2 is masked to 0x12 and becomes 0x92, which X25519 would then use as 0x52.
  lowBitsAndTopBit[0] |= 0x07;
  lowBitsAndTopBit[31] = static_cast<std::uint8_t>((lowBitsAndTopBit[31] & 0x3f) | 0x80);
  // Sender and one-time key are the same, so this input too has equal shared secrets.
  inputs.push_back(
      {"private keys with the three low bits and bit 255 set and bit 254 clear: "
       "the key text keeps them, X25519 clamps them",
       lowBitsAndTopBit, derivedBytes("unclamped recipient"), lowBitsAndTopBit,
       textBytes("unclamped keys")});
  return inputs;
}

std::string hexOf(std::span<const std::uint8_t> bytes) { return engine::HexEncode(bytes); }

// The nonce is the front part of a 32-byte digest. The suffix keeps it apart from a key derived
// from the same words.
std::array<std::uint8_t, engine::kNonceSize> nonceFor(const std::string& comment) {
  const engine::KeyBytes digest = derivedBytes(comment + " nonce");
  std::array<std::uint8_t, engine::kNonceSize> nonce;
  std::copy_n(digest.begin(), nonce.size(), nonce.begin());
  return nonce;
}

// The first key is the recipient's private key and the second the sender's public key. Both have
// the same type, so the compiler does not notice them swapped.
nlohmann::ordered_json failure(const std::string& comment, const engine::KeyBytes& recipient,
                               const engine::KeyBytes& senderPublic, const Bytes& sealed,
                               const std::string& error) {
  return {{"comment", comment},
          {"recipient_private", hexOf(recipient)},
          {"sender_public", hexOf(senderPublic)},
          {"sealed", hexOf(sealed)},
          {"error", error}};
}

// Works on its own copy, so the caller's message stays whole for the next case. The mask must not
// be zero, or the message would not change.
Bytes flipped(Bytes sealed, std::size_t index, std::uint8_t mask) {
  sealed[index] ^= mask;
  return sealed;
}

// The header starts with the one-time public key, so a 32-byte point replaces just that and leaves
// the nonce, ciphertext and tag as they were.
Bytes withHeaderKey(Bytes sealed, const std::string& pointHex) {
  const Bytes point = engine::HexDecode(pointHex).value();
  std::copy(point.begin(), point.end(), sealed.begin());
  return sealed;
}

nlohmann::ordered_json openFailures(const SealInput& base, const Bytes& sealed) {
  const engine::KeyBytes senderPublic = privateKey(base.sender).PublicKey().Bytes();
  // Needed for the case with swapped roles. There the second secret, from the sender's private and
  // the recipient's public key, is the same as in sealing; only the first differs, and that alone
  // must make opening fail.
  const engine::KeyBytes recipientPublic = privateKey(base.recipient).PublicKey().Bytes();
  const engine::KeyBytes otherPublic = privateKey(derivedBytes("someone else")).PublicKey().Bytes();
  // A clamped scalar is a multiple of 8, so its product with a point of order 8 is zero and gets
  // refused. Placed in the header the point spoils the first secret, and as the sender's key the
  // second.
  const std::string lowOrder8 = "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800";
  const std::size_t last = sealed.size() - 1;
  // For cases in which only the message is wrong: both keys are the right ones. Cases with a wrong
  // key call failure directly.
  auto from = [&](const std::string& comment, const Bytes& altered, const std::string& error) {
    return failure(comment, base.recipient, senderPublic, altered, error);
  };
  // The base is "see you at noon", 15 bytes, so the sealed message has 87: the one-time key at 0
  // to 31, the nonce at 32 to 55, ciphertext at 56 to 70 and the tag at 71 to 86. The flipped
  // bytes 0, 40, 56 and 86 thus hit each part once. Up to 55 bytes the error is about length; from
  // 56 on it is about authentication, even where no tag fits.
  return nlohmann::ordered_json::array({
      from("55 bytes: shorter than the header", Bytes(sealed.begin(), sealed.begin() + 55),
           "message too short"),
      from("empty", {}, "message too short"),
      from("the 56-byte header alone", Bytes(sealed.begin(), sealed.begin() + 56),
           "authentication"),
      from(
          "header and a 16-byte tag of zeros, no ciphertext",
          [&] {
            // The header is genuine and only the 16 bytes after it are zeros, so both secrets can
            // be computed and the tag is what fails.
            Bytes tagOnly(72, 0);
            std::copy_n(sealed.begin(), 56, tagOnly.begin());
            return tagOnly;
          }(),
          "authentication"),
      from("one-time public key altered (bit 0 of byte 0)", flipped(sealed, 0, 0x01),
           "authentication"),
      from("nonce altered (bit 3 of byte 40)", flipped(sealed, 40, 0x08), "authentication"),
      from("ciphertext altered (first byte)", flipped(sealed, 56, 0x80), "authentication"),
      from("tag altered (last byte)", flipped(sealed, last, 0x01), "authentication"),
      from("last byte removed", Bytes(sealed.begin(), sealed.end() - 1), "authentication"),
      from(
          "one byte appended",
          [&] {
            // The tag is the last 16 bytes, so one more byte moves the first byte of the real tag
            // into the ciphertext.
            Bytes longer = sealed;
            longer.push_back(0);
            return longer;
          }(),
          "authentication"),
      failure("opened with another sender's public key", base.recipient, otherPublic, sealed,
              "authentication"),
      failure("roles swapped: the sender's private key and the recipient's public key", base.sender,
              recipientPublic, sealed, "authentication"),
      from("one-time public key of 32 zero bytes (low order)",
           withHeaderKey(sealed, std::string(64, '0')), "ecdh ss1"),
      from("one-time public key a point of order 8", withHeaderKey(sealed, lowOrder8), "ecdh ss1"),
      failure("sender public key of 32 zero bytes (low order)", base.recipient, {}, sealed,
              "ecdh ss2"),
      failure(
          "sender public key a point of order 8", base.recipient,
          engine::X25519PublicKey::FromBytes(engine::HexDecode(lowOrder8).value()).value().Bytes(),
          sealed, "ecdh ss2"),
  });
}

struct KeySchedule {
  engine::KeyBytes ss1, ss2, messageKey;
};

// The sealing side's key schedule, for the vectors to show each step.
KeySchedule scheduleOf(const SealInput& input, std::span<const std::uint8_t> nonce) {
  // Both secrets use the recipient's public key: the first with the one-time private key, the
  // second with the sender's.
  const engine::KeyBytes recipientPublic = privateKey(input.recipient).PublicKey().Bytes();
  KeySchedule schedule;
  const auto ss1 = engine::primitives::X25519(input.ephemeral, recipientPublic,
                                              engine::ErrorCode::kLowOrderRecipientKey)
                       .value();
  const auto ss2 = engine::primitives::X25519(input.sender, recipientPublic,
                                              engine::ErrorCode::kLowOrderRecipientKey)
                       .value();
  std::copy(ss1.begin(), ss1.end(), schedule.ss1.begin());
  std::copy(ss2.begin(), ss2.end(), schedule.ss2.begin());
  // The input keying material is ss1 followed by ss2, 64 bytes. The order is part of the format,
  // and reversing it would give another message key.
  Bytes ikm(ss1.begin(), ss1.end());
  ikm.insert(ikm.end(), ss2.begin(), ss2.end());
  const std::string_view label = engine::kKeyDerivationLabel;
  // The nonce serves as the HKDF salt and the label as its info, and the size of messageKey sets
  // the output length. value() throws on failure, so an unfilled key is never recorded.
  engine::HkdfSha256(ikm, nonce, textBytes(std::string(label)), schedule.messageKey).value();
  return schedule;
}

// Sealing to a low-order recipient key fails at the first shared secret.
nlohmann::ordered_json sealFailures(const SealInput& base) {
  struct LowOrderKey {
    std::string comment;
    std::string hex;
  };
  // These points are written as hex because no private key yields them. The bytes are
  // little-endian and p is 2^255 - 19, which is why p itself starts with ed and ends with 7f.
  // X25519 ignores the top bit of byte 31, so the last two keys act as 0 and as the first point of
  // order 8.
  const LowOrderKey keys[] = {
      {"recipient public key 0: the point of order 2",
       "0000000000000000000000000000000000000000000000000000000000000000"},
      {"recipient public key 1: a point of order 4",
       "0100000000000000000000000000000000000000000000000000000000000000"},
      {"recipient public key a point of order 8",
       "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800"},
      {"recipient public key another point of order 8",
       "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157"},
      {"recipient public key p - 1, of low order",
       "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
      {"recipient public key p: 0 written unreduced",
       "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
      {"recipient public key p + 1: 1 written unreduced",
       "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
      {"recipient public key 0 with the top bit of byte 31 set",
       "0000000000000000000000000000000000000000000000000000000000000080"},
      {"recipient public key a point of order 8 with the top bit of byte 31 set",
       "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b880"},
  };
  // The same comment gives the same nonce as the base's own seal, so these entries differ from it
  // only in the recipient.
  const auto nonce = nonceFor(base.comment);
  nlohmann::ordered_json failures = nlohmann::ordered_json::array();
  for (const LowOrderKey& key : keys) {
    // No sealed message is recorded, since sealing must fail. Either secret would be refused with
    // such a recipient; the error names ss1 because that one is computed first.
    failures.push_back({{"comment", key.comment},
                        {"sender_private", hexOf(base.sender)},
                        {"recipient_public", key.hex},
                        {"ephemeral_private", hexOf(base.ephemeral)},
                        {"nonce", hexOf(nonce)},
                        {"plaintext", hexOf(base.plaintext)},
                        {"error", "ecdh ss1"}});
  }
  return failures;
}

Bytes withOneTimeKey(Bytes sealed, const std::string& keyHex) {
  const Bytes key = engine::HexDecode(keyHex).value();
  std::copy(key.begin(), key.end(), sealed.begin());
  return sealed;
}

// Sets bit 255, which X25519 masks off: a last byte of 0x1f becomes 0x9f and still stands for the
// same point.
std::string withTopBit(const engine::KeyBytes& key) {
  engine::KeyBytes set = key;
  set[31] |= 0x80;
  return hexOf(set);
}

// Other encodings of the same message and of the sender's key that open to
// the same plaintext. X25519 ignores bit 255 of a point, and a clamped scalar
// is a multiple of 8, so adding a point of order 2, 4 or 8 to a point does
// not change its product with a private key. The sums below are the
// Montgomery u = (1 + y) / (1 - y) of the Edwards sum of the key and the
// point of small order (Edwards encodings ecff..7f of order 2, 00..80 of
// order 4 and c7176a70..037a of order 8); tests/engine/format_independent.py
// computes them again.
nlohmann::ordered_json equivalentEncodings(const SealInput& base, const Bytes& sealed) {
  // Such encodings can open because the message key depends on the two shared secrets, the nonce
  // and the label, as in scheduleOf, and not on the public keys as written.
  const engine::KeyBytes senderPublic = privateKey(base.sender).PublicKey().Bytes();
  const engine::KeyBytes oneTimePublic = privateKey(base.ephemeral).PublicKey().Bytes();
  // Takes the sender's key as hex because some entries pass a literal sum. The plaintext is always
  // that of the base, since each entry must open to it.
  auto entry = [&](const std::string& comment, const std::string& sender, const Bytes& message) {
    return nlohmann::ordered_json{{"comment", comment},
                                  {"recipient_private", hexOf(base.recipient)},
                                  {"sender_public", sender},
                                  {"sealed", hexOf(message)},
                                  {"plaintext", hexOf(base.plaintext)}};
  };
  const std::string sender = hexOf(senderPublic);
  // The top-bit entries follow the base's keys, but the literal sums hold only for the keys
  // derived from the name "text". If that name or the chosen base changes, they have to be
  // computed again.
  return nlohmann::ordered_json::array({
      entry("one-time public key with the top bit of byte 31 set", sender,
            withOneTimeKey(sealed, withTopBit(oneTimePublic))),
      entry("one-time public key plus the point of order 2", sender,
            withOneTimeKey(sealed,
                           "af742244289f9fce21f17f1886ecf65c133a2d697eac72708f34920800c1af7c")),
      entry("one-time public key plus a point of order 4", sender,
            withOneTimeKey(sealed,
                           "cd5ca9905353588e3cb8ee02705298278fe72c6e4edc73de95a9b51d7920e378")),
      entry("one-time public key plus a point of order 8", sender,
            withOneTimeKey(sealed,
                           "4a89889704df66a97d4b22fe83aabcf282f7dddbd49e4df7c819f1d474dea22f")),
      entry("sender public key with the top bit of byte 31 set", withTopBit(senderPublic), sealed),
      entry("sender public key plus the point of order 2",
            "0458560bbff30354c57870020581b79ee179a3b00c4171af0ba36cea1290111f", sealed),
      entry("sender public key plus a point of order 4",
            "11bbaa2caab091ff1cbc760abee9fe862633d05016ebab90cfca2c0f2ee86c54", sealed),
      entry("sender public key plus a point of order 8",
            "2ee0f1c40c73467a403782234b369554e825815f11fe37e2b7ce902ec9a7df12", sealed),
  });
}

}  // namespace

// The members are written in the order the committed file has them, and adding, renaming or moving
// one means generating that file again.
nlohmann::ordered_json makeFormatVectors() {
  // The failures alter the seal of a line of text, which has a ciphertext
  // between its header and its tag.
  constexpr std::size_t kFailureBase = 2;
  const std::vector<SealInput> inputs = sealInputs();
  nlohmann::ordered_json seals = nlohmann::ordered_json::array();
  nlohmann::ordered_json failures, equivalents;
  for (const SealInput& input : inputs) {
    const auto nonce = nonceFor(input.comment);
    // A failure to seal throws out of the whole function, so no document with a gap in it is
    // returned.
    const Bytes sealed = engine::internal::SealWith(
                             privateKey(input.sender), privateKey(input.recipient).PublicKey(),
                             privateKey(input.ephemeral), nonce, input.plaintext)
                             .value();
    // Worked out from the primitives, apart from SealWith but with the same nonce, so that another
    // implementation can find the step at which it goes wrong.
    const KeySchedule schedule = scheduleOf(input, nonce);
    seals.push_back({{"comment", input.comment},
                     {"sender_private", hexOf(input.sender)},
                     {"recipient_private", hexOf(input.recipient)},
                     {"ephemeral_private", hexOf(input.ephemeral)},
                     {"nonce", hexOf(nonce)},
                     {"plaintext", hexOf(input.plaintext)},
                     {"sealed", hexOf(sealed)},
                     {"ephemeral_public", hexOf(privateKey(input.ephemeral).PublicKey().Bytes())},
                     {"ss1", hexOf(schedule.ss1)},
                     {"ss2", hexOf(schedule.ss2)},
                     {"message_key", hexOf(schedule.messageKey)}});
    // Compares addresses to find the chosen input, which works only because the loop binds by
    // reference. With a copy it would never match, and failures and equivalents would stay null.
    if (&input == &inputs[kFailureBase]) {
      failures = openFailures(input, sealed);
      equivalents = equivalentEncodings(input, sealed);
    }
  }
  // sealFailures needs only the base's keys, comment and plaintext, not its sealed message, so it
  // can run outside the loop.
  return {{"label", std::string(engine::kKeyDerivationLabel)},
          {"seal", seals},
          {"open_failures", failures},
          {"seal_failures", sealFailures(inputs[kFailureBase])},
          {"equivalent", equivalents}};
}
