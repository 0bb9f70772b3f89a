// The primitives the engine is built on, checked against public vectors.
#include <gtest/gtest.h>

#include "engine.hpp"
#include "hex.hpp"
#include "hex_values.hpp"
#include "hkdf.hpp"
#include "primitives.hpp"
#include "testdata.hpp"

namespace {

using engine::Bytes;
namespace primitives = engine::primitives;

// The copy takes bytes.size() bytes of the decoded text, so the hex has to stand for one whole
// scalar or point.
primitives::X25519Bytes keyBytesOf(const std::string& hex) {
  primitives::X25519Bytes bytes;
  const Bytes decoded = bytesOf(hex);
  EXPECT_EQ(decoded.size(), bytes.size()) << hex;
  std::copy_n(decoded.begin(), bytes.size(), bytes.begin());
  return bytes;
}

// Folds success and refusal into one string, so that a single comparison with a vector's hex
// covers both. "refused" contains letters that are not hex digits and so never equals a real
// output. The error code passed in does not show in the result: any failure reads "refused".
std::string x25519Hex(const std::string& scalar, const std::string& point) {
  auto shared = primitives::X25519(keyBytesOf(scalar), keyBytesOf(point),
                                  engine::ErrorCode::kLowOrderRecipientKey);
  return shared ? engine::HexEncode(*shared) : "refused";
}

TEST(Rfc5869, HkdfSha256GivesEveryOutputKeyingMaterial) {
  const auto vectors = loadVectors("rfc5869-hkdf-sha256.json");
  // Without this count, an empty array would let the loop run zero times and the test pass.
  ASSERT_EQ(vectors["tests"].size(), 3u);
  for (const auto& test : vectors["tests"]) {
    // The buffer's size is the only way the wanted output length reaches HkdfSha256, so it is
    // taken from the vector's "l".
    Bytes okm(test["l"].get<std::size_t>());
    ASSERT_TRUE(engine::HkdfSha256(bytesOf(test["ikm"].get<std::string>()),
                                   bytesOf(test["salt"].get<std::string>()),
                                   bytesOf(test["info"].get<std::string>()), okm)
                    .has_value());
    EXPECT_EQ(engine::HexEncode(okm), test["okm"].get<std::string>()) << test["name"];
  }
}

// RFC 5869's limit is 255 blocks of 32 bytes, counted here, not taken from
// the constant under test; one byte more is refused, and nothing written.
TEST(Rfc5869, HkdfRefusesMoreThan255Blocks) {
  // 255 * 32 is 8160 bytes, and the refused request is for 8161. The 0xaa fill makes any write to
  // the refused buffer show.
  Bytes longest(255 * 32), tooLong(255 * 32 + 1, 0xaa);
  ASSERT_TRUE(engine::HkdfSha256({}, {}, {}, longest).has_value());
  // The buffer starts as zeros, so a last block other than zeros shows that output reached the
  // very end, bytes 8128 to 8159.
  EXPECT_NE(Bytes(longest.end() - 32, longest.end()), Bytes(32, 0)) << "the last block";
  EXPECT_EQ(engine::HkdfSha256({}, {}, {}, tooLong).error(), engine::ErrorCode::kInvalidSize);
  EXPECT_EQ(tooLong, Bytes(255 * 32 + 1, 0xaa));
}

TEST(Rfc7748, X25519FunctionAndIteratedVectors) {
  const auto vectors = loadVectors("rfc7748-x25519.json");
  for (const auto& test : vectors["function_tests"]) {
    EXPECT_EQ(x25519Hex(test["scalar"], test["u"]), test["output"].get<std::string>())
        << test["name"];
  }
  std::string k = vectors["iterated_tests"]["start"], u = k;
  // The count carries over from one result to the next, so the results must be listed by rising
  // number of iterations. With results at 1 and 1000, the second would add 999 rounds to the
  // first.
  int done = 0;
  for (const auto& result : vectors["iterated_tests"]["results"]) {
    for (; done < result["iterations"].get<int>(); ++done) {
      std::string r = x25519Hex(k, u);
      // u takes the scalar just used before k is overwritten. Swapping these two lines would set
      // both to r and leave the iterated sequence.
      u = k;
      k = r;
    }
    EXPECT_EQ(k, result["k"].get<std::string>()) << done;
  }
}

TEST(Rfc7748, DiffieHellmanThroughTheEngineKeys) {
  const auto dh = loadVectors("rfc7748-x25519.json")["diffie_hellman"];
  const auto alice = privateKeyOf(dh["alice_private"].get<std::string>());
  const auto bob = privateKeyOf(dh["bob_private"].get<std::string>());
  EXPECT_EQ(engine::HexEncode(alice.PublicKey().Bytes()), dh["alice_public"].get<std::string>());
  EXPECT_EQ(engine::HexEncode(bob.PublicKey().Bytes()), dh["bob_public"].get<std::string>());
  // Each side joins its own private key with the other's public key, and both must reach the same
  // secret. The public keys above come from the engine's key type, while the secret comes from the
  // bare primitive.
  EXPECT_EQ(x25519Hex(dh["alice_private"], dh["bob_public"]), dh["shared"].get<std::string>());
  EXPECT_EQ(x25519Hex(dh["bob_private"], dh["alice_public"]), dh["shared"].get<std::string>());
}

}  // namespace

namespace {

// Also true of an empty string, in which there is no other character to find.
bool allZero(const std::string& hex) { return hex.find_first_not_of('0') == std::string::npos; }

TEST(Wycheproof, X25519EveryCaseMatchesOrIsRefusedForAnAllZeroSecret) {
  const auto vectors = loadVectors("wycheproof/x25519_test.json");
  int matched = 0, refused = 0;
  for (const auto& group : vectors["testGroups"]) {
    for (const auto& test : group["tests"]) {
      const std::string shared = test["shared"];
      const std::string got = x25519Hex(test["private"], test["public"]);
      // The expected outcome is decided by the secret itself and not by the vector's own verdict:
      // a zero secret must be refused, and any other must match exactly.
      if (allZero(shared)) {
        EXPECT_EQ(got, "refused")
            << test["tcId"];
        ++refused;
      } else {
        EXPECT_EQ(got, shared) << test["tcId"] << " " << test["comment"];
        ++matched;
      }
    }
  }
  // The totals, 518 cases together, show that no group was skipped. They belong to this copy of
  // the vectors and have to change with it.
  EXPECT_EQ(matched, 487);
  EXPECT_EQ(refused, 31);
}

TEST(Wycheproof, XChaCha20Poly1305ValidCasesOpenAndSealInvalidOnesAreRefused) {
  const auto vectors = loadVectors("wycheproof/xchacha20_poly1305_test.json");
  int valid = 0, invalid = 0;
  for (const auto& group : vectors["testGroups"]) {
    for (const auto& test : group["tests"]) {
      const Bytes key = bytesOf(test["key"].get<std::string>());
      // The span below has a fixed extent, and building it from a key of another size is
      // undefined, so the test has to stop here on a mismatch.
      ASSERT_EQ(key.size(), primitives::kAeadKeySize);
      const std::span<const std::uint8_t, primitives::kAeadKeySize> keySpan(key.data(), key.size());
      const Bytes nonce = bytesOf(test["iv"].get<std::string>());
      const Bytes aad = bytesOf(test["aad"].get<std::string>());
      const Bytes msg = bytesOf(test["msg"].get<std::string>());
      // Ciphertext and tag are joined in the order the engine lays them out, so that the resealed
      // bytes can be compared in one piece.
      const Bytes sealed = bytesOf(test["ct"].get<std::string>() + test["tag"].get<std::string>());

      // The iterator arithmetic below needs at least a tag's length of bytes, so these cases are
      // counted and left before it.
      if (sealed.size() < primitives::kAeadTagSize) {  // no room for a tag: refused by the engine
        EXPECT_NE(test["result"], "valid") << test["tcId"];
        ++invalid;
        continue;
      }
      // Holds the ciphertext at first and is decrypted in place. The tag is read from the
      // untouched copy in sealed, starting where this part ends.
      Bytes opened(sealed.begin(), sealed.end() - primitives::kAeadTagSize);
      const std::span<const std::uint8_t, primitives::kAeadTagSize> tag(
          sealed.data() + opened.size(), primitives::kAeadTagSize);
      auto result = primitives::AeadOpenInPlace(keySpan, nonce, aad, opened, tag);
      if (test["result"] == "valid") {
        ASSERT_TRUE(result.has_value()) << test["tcId"];
        EXPECT_EQ(opened, msg) << test["tcId"];
        Bytes resealed = msg;
        // The cipher works in place, so the buffer holds the message first and then room for the
        // tag: a 10-byte message needs 26 bytes, the first 10 encrypted and the last 16 receiving
        // the tag.
        resealed.resize(msg.size() + primitives::kAeadTagSize);
        ASSERT_TRUE(primitives::AeadSealInPlace(
                        keySpan, nonce, aad, std::span(resealed).first(msg.size()),
                        std::span(resealed).last<primitives::kAeadTagSize>())
                        .has_value());
        EXPECT_EQ(resealed, sealed) << test["tcId"];
        ++valid;
      } else {
        EXPECT_FALSE(result.has_value()) << test["tcId"] << " " << test["comment"];
        // A failed opening must leave zeros of the same length, so that no unauthenticated
        // plaintext stays in the caller's buffer.
        EXPECT_EQ(opened, Bytes(opened.size())) << test["tcId"] << ": not zeroed";
        ++invalid;
      }
    }
  }
  EXPECT_EQ(valid, 246);
  EXPECT_EQ(invalid, 69);
}

TEST(Wycheproof, NonceOfTheWrongSizeIsRefusedBeforeTheCipherRuns) {
  const Bytes key(32);
  const std::span<const std::uint8_t, 32> keySpan(key.data(), key.size());
  std::array<std::uint8_t, 16> tag{};
  Bytes text(1, 0x5a);
  // 23 and 25 lie on either side of the 24 bytes XChaCha20 takes, and 12 is the nonce size of the
  // IETF ChaCha20-Poly1305.
  for (std::size_t size : {0u, 12u, 23u, 25u, 32u}) {
    const Bytes nonce(size);
    // The zero tag would hardly authenticate anyway, so the test asks for the size error in
    // particular. The unchanged text then shows that neither call touched the buffer.
    EXPECT_EQ(primitives::AeadOpenInPlace(keySpan, nonce, {}, text, tag).error(),
              engine::ErrorCode::kInvalidSize);
    EXPECT_FALSE(primitives::AeadSealInPlace(keySpan, nonce, {}, text, tag).has_value());
    EXPECT_EQ(text, Bytes(1, 0x5a));
  }
}

}  // namespace
