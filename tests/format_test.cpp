// The sealed-message vectors of testdata/vectors.json, checked in both
// directions: sealing their inputs gives their sealed messages, and opening
// those gives their plaintexts or their errors.
#include <gtest/gtest.h>

#include <fstream>

#include "engine.hpp"
#include "format_vectors.hpp"
#include "hex.hpp"
#include "seal.hpp"
#include "support.hpp"

namespace {

// ordered_json keeps the members in the order of the file, which is the order the generator writes
// them in.
nlohmann::ordered_json committedVectors() {
  std::ifstream file(std::string(QUORVALINE_SOURCE_DIR) + "/testdata/vectors.json");
  return nlohmann::ordered_json::parse(file);
}

// at() throws when the member is missing, whereas operator[] on a const object requires it to
// exist.
std::string field(const nlohmann::ordered_json& vector, const char* name) {
  return vector.at(name).get<std::string>();
}

TEST(FormatVectors, CommittedFileIsWhatTheGeneratorMakes) {
  const nlohmann::ordered_json vectors = committedVectors();
  EXPECT_EQ(vectors, makeFormatVectors()) << "run scripts/make-vectors";
  EXPECT_EQ(vectors["label"], "quorvaline-v1");
  // The other tests here loop over these arrays, and an empty one would make them pass without
  // checking anything.
  EXPECT_GE(vectors["seal"].size(), 8u);
  EXPECT_GE(vectors["open_failures"].size(), 8u);
}

TEST(FormatVectors, InputsSealToTheSealedMessageWhichOpensToThePlaintext) {
  const engine::Engine e;
  const nlohmann::ordered_json vectors = committedVectors();
  for (const auto& vector : vectors["seal"]) {
    const auto sender = privateKeyOf(field(vector, "sender_private"));
    const auto recipient = privateKeyOf(field(vector, "recipient_private"));
    const auto ephemeral = privateKeyOf(field(vector, "ephemeral_private"));
    const auto nonce = bytesOf(field(vector, "nonce"));
    // The fixed-extent span passed to SealWith is valid only for exactly this many bytes.
    ASSERT_EQ(nonce.size(), engine::kNonceSize);
    const auto plaintext = bytesOf(field(vector, "plaintext"));
    const auto sealed = bytesOf(field(vector, "sealed"));

    // The one-time key and the nonce come from the vector instead of being drawn at random, which
    // makes the sealed message repeatable and lets it be compared byte for byte.
    auto resealed = engine::internal::SealWith(
        sender, recipient.PublicKey(), ephemeral,
        std::span<const std::uint8_t, engine::kNonceSize>(nonce.data(), nonce.size()), plaintext);
    ASSERT_TRUE(resealed.has_value()) << field(vector, "comment");
    EXPECT_EQ(*resealed, sealed) << field(vector, "comment");
    // 72 is the 56-byte header, a 32-byte one-time public key and a 24-byte nonce, plus the
    // 16-byte tag. An empty plaintext therefore seals to 72 bytes.
    EXPECT_EQ(sealed.size(), plaintext.size() + 72);
    EXPECT_EQ(e.Decrypt(recipient, sender.PublicKey(), sealed).value(), plaintext)
        << field(vector, "comment");
  }
}

// Maps the short names used in the vectors to the engine's exact wording, so a change of wording
// has to be made here too. The two ECDH names tell which of the two shared secrets was refused. A
// name not listed is recorded as a failure of its own, to set a mistyped category apart from a
// wrong error.
bool hasCategory(const engine::Error& error, const std::string& category) {
  if (category == "message too short") return error.Text() == "message too short";
  if (category == "authentication")
    return error.Text() ==
           "message could not be authenticated (wrong recipient private key, wrong sender public "
           "key, or an altered message)";
  if (category == "ecdh ss1") return error.Message() == "ecdh ss1 failed";
  if (category == "ecdh ss2") return error.Message() == "ecdh ss2 failed";
  ADD_FAILURE() << "unknown error category " << category;
  return false;
}

TEST(FormatVectors, AlteredOrMisaddressedMessagesFailWithTheirError) {
  const engine::Engine e;
  const nlohmann::ordered_json vectors = committedVectors();
  for (const auto& vector : vectors["open_failures"]) {
    // The sender's public key is read as given, because in some cases it is a low-order point that
    // no private key yields. Decoding must accept such a key, since publicKeyOf throws otherwise;
    // the refusal is expected from Decrypt.
    auto opened =
        e.Decrypt(privateKeyOf(field(vector, "recipient_private")),
                  publicKeyOf(field(vector, "sender_public")), bytesOf(field(vector, "sealed")));
    ASSERT_FALSE(opened.has_value()) << field(vector, "comment");
    EXPECT_TRUE(hasCategory(opened.error(), field(vector, "error")))
        << field(vector, "comment") << ": " << opened.error().Text();
  }
}

}  // namespace
