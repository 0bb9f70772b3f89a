// The sealed-message vectors of testdata/vectors.json, checked in both
// directions: sealing their inputs gives their sealed messages, and opening
// those gives their plaintexts or their errors.
#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include "engine.hpp"
#include "format_vectors.hpp"
#include "hex.hpp"
#include "hex_values.hpp"
#include "seal.hpp"

namespace {

// Each test parses the file again, so no test depends on what another did with the document. The
// path starts at the source directory, so the working directory does not matter. A file that is
// absent or malformed makes parse throw, which fails the test that asked for it. The ordered type
// keeps members in file order, so comparing two documents also notices reordered members.
nlohmann::ordered_json committedVectors() {
  std::ifstream file(std::string(QUORVALINE_SOURCE_DIR) + "/testdata/vectors.json");
  return nlohmann::ordered_json::parse(file);
}

// at() throws when the member is absent and get() throws when it is not a string, so an incomplete
// vector fails its test instead of comparing as empty text.
std::string field(const nlohmann::ordered_json& vector, const char* name) {
  return vector.at(name).get<std::string>();
}

// The vectors' error names as codes: when opening, ss1 fails for a one-time
// key of small order and ss2 for a sender key of small order.
bool hasCategory(engine::ErrorCode error, const std::string& category) {
  using engine::ErrorCode;
  if (category == "message too short") return error == ErrorCode::kMessageTooShort;
  if (category == "authentication") return error == ErrorCode::kAuthenticationFailed;
  if (category == "ecdh ss1") return error == ErrorCode::kLowOrderOneTimeKey;
  if (category == "ecdh ss2") return error == ErrorCode::kLowOrderSenderKey;
  // An unrecognised name records a failure of its own, so a misspelt category in the vectors
  // cannot be mistaken for a plain mismatch.
  ADD_FAILURE() << "unknown error category " << category;
  return false;
}

// Opens a vector's `sealed` with its `recipient_private` and `sender_public`.
std::expected<engine::Bytes, engine::ErrorCode> openVector(const nlohmann::ordered_json& vector) {
  return engine::Engine{}.Decrypt(privateKeyOf(field(vector, "recipient_private")),
                                  publicKeyOf(field(vector, "sender_public")),
                                  bytesOf(field(vector, "sealed")));
}

TEST(FormatVectors, CommittedFileIsWhatTheGeneratorMakes) {
  const nlohmann::ordered_json vectors = committedVectors();
  EXPECT_EQ(vectors, makeFormatVectors()) << "run scripts/make-vectors";
  EXPECT_EQ(vectors["label"], "quorvaline-v1");
  // The other tests loop over these four arrays, and a loop over an empty array passes without
  // checking anything. These lower bounds keep that from happening unnoticed.
  EXPECT_GE(vectors["seal"].size(), 8u);
  EXPECT_GE(vectors["open_failures"].size(), 8u);
  EXPECT_GE(vectors["seal_failures"].size(), 8u);
  EXPECT_GE(vectors["equivalent"].size(), 8u);
}

// The key schedule the vectors show, recomputed from the recipient's side: a
// shared secret from each public key, and the message key opening the cipher
// output with nothing but the AEAD.
TEST(FormatVectors, TheKeyScheduleStepsAreTheOnesThatOpenTheMessage) {
  const nlohmann::ordered_json vectors = committedVectors();
  for (const auto& vector : vectors["seal"]) {
    const std::string comment = field(vector, "comment");
    const auto recipient = privateKeyOf(field(vector, "recipient_private"));
    const auto sealed = bytesOf(field(vector, "sealed"));
    const auto ephemeralPublic = bytesOf(field(vector, "ephemeral_public"));
    // A sealed message starts with the 32-byte one-time public key, followed by a 24-byte nonce at
    // offset 32 and the cipher output at offset 56.
    EXPECT_EQ(ephemeralPublic, engine::Bytes(sealed.begin(), sealed.begin() + 32)) << comment;
    const auto senderPublic = privateKeyOf(field(vector, "sender_private")).PublicKey().Bytes();
    std::uint8_t ss1[32], ss2[32];
    // The recipient's private key takes part in both secrets: ss1 pairs it with the one-time key,
    // ss2 with the sender's key. crypto_scalarmult returns nonzero when the result is all zeros,
    // so the assertions also rule out keys of small order.
    ASSERT_EQ(crypto_scalarmult(ss1, recipient.Bytes().data(), ephemeralPublic.data()), 0);
    ASSERT_EQ(crypto_scalarmult(ss2, recipient.Bytes().data(), senderPublic.data()), 0);
    EXPECT_EQ(engine::HexEncode(ss1), field(vector, "ss1")) << comment;
    EXPECT_EQ(engine::HexEncode(ss2), field(vector, "ss2")) << comment;

    const auto key = bytesOf(field(vector, "message_key"));
    // 72 is the fixed overhead: 32 bytes of key, 24 of nonce and 16 of authentication tag. The
    // subtraction is unsigned, so a `sealed` shorter than that would wrap to a huge size.
    engine::Bytes plaintext(sealed.size() - 72);
    // A result of 0 means the tag verified under `message_key`. The null pointer with length 0
    // says that no additional data is authenticated.
    EXPECT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(
                  plaintext.data(), nullptr, nullptr, sealed.data() + 56, sealed.size() - 56,
                  nullptr, 0, sealed.data() + 32, key.data()),
              0)
        << comment;
    EXPECT_EQ(engine::HexEncode(plaintext), field(vector, "plaintext")) << comment;
  }
}

TEST(FormatVectors, SealingToALowOrderKeyFailsAtTheFirstSecret) {
  const nlohmann::ordered_json vectors = committedVectors();
  for (const auto& vector : vectors["seal_failures"]) {
    const auto nonce = bytesOf(field(vector, "nonce"));
    // SealWith takes the one-time key and the nonce as arguments, so the outcome depends on the
    // vector alone.
    auto sealed = engine::internal::SealWith(
        privateKeyOf(field(vector, "sender_private")),
        publicKeyOf(field(vector, "recipient_public")),
        privateKeyOf(field(vector, "ephemeral_private")),
        std::span<const std::uint8_t, engine::kNonceSize>(nonce.data(), nonce.size()),
        bytesOf(field(vector, "plaintext")));
    // This has to stop the test, because reading error() from a result that holds a value is
    // undefined.
    ASSERT_FALSE(sealed.has_value()) << field(vector, "comment");
    // Sealing fails at ss1, for the recipient's key.
    EXPECT_EQ(field(vector, "error"), "ecdh ss1") << field(vector, "comment");
    // hasCategory does not fit here: it maps "ecdh ss1" to the one-time key, which is the culprit
    // when opening, while in sealing the same step fails because of the recipient's key.
    EXPECT_EQ(sealed.error(), engine::ErrorCode::kLowOrderRecipientKey) << field(vector, "comment");
  }
}

// Re-encoded one-time keys and sender keys open alike: neither a sealed
// message's text nor a key's text is unique.
TEST(FormatVectors, EquivalentEncodingsOpenToTheSamePlaintext) {
  const nlohmann::ordered_json vectors = committedVectors();
  for (const auto& vector : vectors["equivalent"]) {
    auto opened = openVector(vector);
    // The streamed message is evaluated only when the assertion fails, so error() is read only
    // when there is an error.
    ASSERT_TRUE(opened.has_value()) << field(vector, "comment") << ": code " << static_cast<int>(opened.error());
    EXPECT_EQ(engine::HexEncode(*opened), field(vector, "plaintext")) << field(vector, "comment");
  }
}

TEST(FormatVectors, InputsSealToTheSealedMessageWhichOpensToThePlaintext) {
  const engine::Engine e;
  const nlohmann::ordered_json vectors = committedVectors();
  for (const auto& vector : vectors["seal"]) {
    const auto sender = privateKeyOf(field(vector, "sender_private"));
    const auto recipient = privateKeyOf(field(vector, "recipient_private"));
    const auto ephemeral = privateKeyOf(field(vector, "ephemeral_private"));
    const auto nonce = bytesOf(field(vector, "nonce"));
    // The fixed-extent span built below requires exactly this many elements, so the size is
    // settled first.
    ASSERT_EQ(nonce.size(), engine::kNonceSize);
    const auto plaintext = bytesOf(field(vector, "plaintext"));
    const auto sealed = bytesOf(field(vector, "sealed"));

    auto resealed = engine::internal::SealWith(
        sender, recipient.PublicKey(), ephemeral,
        std::span<const std::uint8_t, engine::kNonceSize>(nonce.data(), nonce.size()), plaintext);
    ASSERT_TRUE(resealed.has_value()) << field(vector, "comment");
    // With the one-time key and nonce fixed, sealing must reproduce the committed message byte for
    // byte, not merely give something that opens.
    EXPECT_EQ(*resealed, sealed) << field(vector, "comment");
    EXPECT_EQ(sealed.size(), plaintext.size() + 72);
    // value() throws if opening fails, which ends the test at that vector.
    EXPECT_EQ(e.Decrypt(recipient, sender.PublicKey(), sealed).value(), plaintext)
        << field(vector, "comment");
  }
}

TEST(FormatVectors, AlteredOrMisaddressedMessagesFailWithTheirError) {
  const nlohmann::ordered_json vectors = committedVectors();
  for (const auto& vector : vectors["open_failures"]) {
    auto opened = openVector(vector);
    ASSERT_FALSE(opened.has_value()) << field(vector, "comment");
    // The exact code is checked, not just the failure, so a message rejected for the wrong reason
    // fails here too.
    EXPECT_TRUE(hasCategory(opened.error(), field(vector, "error")))
        << field(vector, "comment") << ": code " << static_cast<int>(opened.error());
  }
}

}  // namespace
