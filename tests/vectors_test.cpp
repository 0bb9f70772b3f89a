// The primitives the engine is built on, checked against public vectors.
#include <gtest/gtest.h>

#include "engine.hpp"
#include "hex.hpp"
#include "hkdf.hpp"
#include "primitives.hpp"
#include "support.hpp"

namespace {

using engine::Bytes;
namespace primitives = engine::primitives;

primitives::X25519Bytes keyBytesOf(const std::string& hex) {
  primitives::X25519Bytes bytes;
  const Bytes decoded = bytesOf(hex);
  EXPECT_EQ(decoded.size(), bytes.size()) << hex;
  std::copy_n(decoded.begin(), bytes.size(), bytes.begin());
  return bytes;
}

// A refusal comes back as text holding the error, which can't equal an expected hex string, so the
// failed comparison shows why the call was refused.
std::string x25519Hex(const std::string& scalar, const std::string& point) {
  auto shared = primitives::X25519(keyBytesOf(scalar), keyBytesOf(point));
  return shared ? engine::HexEncode(*shared) : "refused: " + shared.error().Text();
}

TEST(Rfc5869, HkdfSha256GivesEveryOutputKeyingMaterial) {
  const auto vectors = loadVectors("rfc5869-hkdf-sha256.json");
  // Without this count, a file with an empty list would pass, as the loop below would check
  // nothing.
  ASSERT_EQ(vectors["tests"].size(), 3u);
  for (const auto& test : vectors["tests"]) {
    // The output length is passed only as the size of this buffer, so it is set from the vector
    // before the call.
    Bytes okm(test["l"].get<std::size_t>());
    ASSERT_TRUE(engine::HkdfSha256(bytesOf(test["ikm"].get<std::string>()),
                                   bytesOf(test["salt"].get<std::string>()),
                                   bytesOf(test["info"].get<std::string>()), okm)
                    .has_value());
    EXPECT_EQ(engine::HexEncode(okm), test["okm"].get<std::string>()) << test["name"];
  }
}

// An output block of SHA-256 is 32 bytes, so the limit is 255 * 32 = 8160: that size is accepted,
// and one byte more is refused with both numbers in the message.
TEST(Rfc5869, HkdfRefusesMoreThan255Blocks) {
  Bytes longest(engine::kHkdfMaxOutput), tooLong(engine::kHkdfMaxOutput + 1);
  EXPECT_TRUE(engine::HkdfSha256({}, {}, {}, longest).has_value());
  EXPECT_EQ(engine::HkdfSha256({}, {}, {}, tooLong).error().Text(),
            "HKDF-SHA256 output of 8161 bytes exceeds the limit of 8160");
}

TEST(Rfc7748, X25519FunctionAndIteratedVectors) {
  const auto vectors = loadVectors("rfc7748-x25519.json");
  for (const auto& test : vectors["function_tests"]) {
    EXPECT_EQ(x25519Hex(test["scalar"], test["u"]), test["output"].get<std::string>())
        << test["name"];
  }
  // Scalar and point start from the same value.
  std::string k = vectors["iterated_tests"]["start"], u = k;
  int done = 0;
  for (const auto& result : vectors["iterated_tests"]["results"]) {
    // `done` carries over from one result to the next, so the counts must ascend: after a result
    // at 1, one at 1000 takes 999 more steps.
    for (; done < result["iterations"].get<int>(); ++done) {
      std::string r = x25519Hex(k, u);
      // The old scalar becomes the next point, so it is saved before `k` is overwritten.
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
  // Each side combines its own private key with the other's public key, and both must reach the
  // same secret.
  EXPECT_EQ(x25519Hex(dh["alice_private"], dh["bob_public"]), dh["shared"].get<std::string>());
  EXPECT_EQ(x25519Hex(dh["bob_private"], dh["alice_public"]), dh["shared"].get<std::string>());
}

}  // namespace
