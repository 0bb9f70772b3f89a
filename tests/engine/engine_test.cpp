/*
 * Exercises the engine from key texts to sealed messages, comparing it with fixed key pairs, with
 * libsodium's primitives and with the words diagnostics gives for its error codes. Most tests seal
 * from Alice to Bob through the fixture, change one thing, such as a length, a bit, a key or a
 * role, and look at what opening then gives. They count on one layout: a 32-byte one-time public
 * key, a 24-byte nonce, then the ciphertext with its 16-byte tag. The last test derives the
 * message key by hand, so that a mistake shared by Encrypt and Decrypt would still show.
 */
#include "engine.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <string>
#include <vector>

#include "diagnostics.hpp"
#include "hex.hpp"
#include "hex_values.hpp"

namespace {

using engine::Bytes;
using engine::ErrorCode;

// The key pairs of RFC 7748, section 6.1.
constexpr std::string_view kAlicePriv =
    "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
constexpr std::string_view kAlicePub =
    "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
constexpr std::string_view kBobPriv =
    "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";

// The common end of the low-order messages; the tests put "ecdh ss1 failed: " or "ecdh ss2 failed:
// " before it, according to which of the two shared secrets fails.
constexpr std::string_view kAllZeroSecret =
    "shared secret would be all zero (low-order public key)";
constexpr std::string_view kAuthFailure =
    "message could not be authenticated (wrong recipient private key, wrong sender public key, or "
    "an altered message)";

// Points of order 1, 2, 4 and 8, written canonically and not; X25519 with any
// clamped scalar gives all zeros for each.
const std::string kLowOrderPoints[] = {
    "0000000000000000000000000000000000000000000000000000000000000000",
    "0100000000000000000000000000000000000000000000000000000000000000",
    "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800",
    "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f1157",
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
    "0000000000000000000000000000000000000000000000000000000000000080",
    "0100000000000000000000000000000000000000000000000000000000000080",
    "e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b880",
    "5f9c95bca3508c24b1d0b1559c83ef5b04445cc4581c8e86d8224eddd09f11d7",
    "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
    "edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
    "eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
};

// googletest builds the fixture anew for each test, so each starts with its own engine and the
// same two key pairs. Alice is the sender and Bob the recipient in both helpers.
class EngineTest : public ::testing::Test {
 protected:
  // Sealing is expected to succeed here: value() throws on an error, which fails the test at once.
  Bytes seal(std::string_view text) {
    return e.Encrypt(alice, bob.PublicKey(), bytesOfText(text)).value();
  }
  // Hands the error back instead of throwing, since many tests expect the opening to fail and
  // check its code.
  std::expected<Bytes, engine::ErrorCode> open(const Bytes& sealed) {
    return e.Decrypt(bob, alice.PublicKey(), sealed);
  }

  engine::Engine e;
  engine::X25519PrivateKey alice = privateKeyOf(kAlicePriv);
  engine::X25519PrivateKey bob = privateKeyOf(kBobPriv);
};

TEST_F(EngineTest, GeneratedKeyPairsAreFreshAndTheirTextsDecodeBack) {
  auto first = e.GenerateKeyPair().value();
  auto second = e.GenerateKeyPair().value();
  EXPECT_NE(first.EncodePrivateKey(), second.EncodePrivateKey());

  const std::string privText = first.EncodePrivateKey();
  ASSERT_EQ(privText.size(), 64u);
  EXPECT_EQ(privText.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The decoded private key must lead to the same public key as the pair it came from, which ties
  // the two texts of a pair together.
  auto decoded = e.DecodePrivateKey(privText).value();
  EXPECT_EQ(engine::HexEncode(decoded.PublicKey().Bytes()), first.EncodePublicKey());
}

// Every byte of a private key and of a nonce comes from the random source:
// over 40 draws, each position takes more than one value (a position left
// unfilled would keep one).
TEST_F(EngineTest, EveryByteOfAKeyAndANonceIsDrawn) {
  std::vector<Bytes> keys, nonces;
  for (int i = 0; i < 40; ++i) {
    const auto pair = e.GenerateKeyPair().value();
    keys.emplace_back(pair.PrivateKey.Bytes().begin(), pair.PrivateKey.Bytes().end());
    const Bytes sealed = seal("n");
    // Bytes 32 to 55 of a sealed message are its nonce, after the 32 bytes of the one-time public
    // key.
    nonces.emplace_back(sealed.begin() + 32, sealed.begin() + 56);
  }
  // A position filled at random holds one value in all 40 draws with a chance of 1 in 256 to the
  // 39th power, so a failure here is not bad luck.
  for (const auto* draws : {&keys, &nonces}) {
    for (std::size_t at = 0; at < draws->front().size(); ++at) {
      const bool varies = std::any_of(draws->begin(), draws->end(),
                                      [&](const Bytes& d) { return d[at] != draws->front()[at]; });
      EXPECT_TRUE(varies) << (draws == &keys ? "private key" : "nonce") << " byte " << at;
    }
  }
}

TEST_F(EngineTest, PrivateKeyKeepsItsBytesUnclampedAndDerivesTheRfcPublicKey) {
  EXPECT_EQ(engine::HexEncode(alice.PublicKey().Bytes()), kAlicePub);

  const std::string allOnes(64, 'f');
  // With every bit set, any bit that clamping clears would show in the key's bytes.
  auto key = e.DecodePrivateKey(std::string(64, 'F')).value();
  EXPECT_EQ(engine::HexEncode(key.Bytes()), allOnes);
  engine::KeyBytes clamped = key.Bytes();
  // X25519's clamping: the low three bits and the top bit are cleared and the second highest is
  // set. From all ones, the first byte becomes f8 and the last 7f. The key object keeps ff in
  // both, yet its public key must be that of the clamped scalar.
  clamped[0] &= 248;
  clamped[31] = (clamped[31] & 127) | 64;
  engine::KeyBytes expected;
  ASSERT_EQ(crypto_scalarmult_base(expected.data(), clamped.data()), 0);
  EXPECT_EQ(key.PublicKey().Bytes(), expected);
}

TEST_F(EngineTest, KeyTextsDecodeInEitherCase) {
  std::string upper(kAlicePub);
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  EXPECT_EQ(e.DecodePublicKey(upper).value().Bytes(), e.DecodePublicKey(kAlicePub).value().Bytes());
  EXPECT_EQ(engine::HexEncode(e.DecodePublicKey(upper).value().Bytes()), kAlicePub);
  EXPECT_TRUE(e.DecodePublicKey(std::string(64, '0')).has_value());
}

struct BadKeyTextCase {
  std::string text;
  ErrorCode code;
  std::string error;  // "KEY" stands for "private key" or "public key"
  // For a private key, when it differs: its characters are never shown.
  std::string privateError = "";
};

// Key bytes of every size but 32 are refused, a span longer than a key
// too; 32 bytes taken from the start of a longer buffer are a key.
TEST_F(EngineTest, KeyBytesOfAnySizeButAKeysAreRefused) {
  // One byte more than two keys, so that the longest size tried, 65, still lies inside the buffer.
  // The bytes run from 1 to 65, all different, so a key taken from the wrong place would not
  // compare equal.
  Bytes buffer(2 * engine::kKeySize + 1);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i + 1);
  for (const std::size_t size : {0, 1, 16, 31, 33, 48, 64, 65}) {
    const std::span<const std::uint8_t> bytes(buffer.data(), size);
    const auto privateKey = engine::X25519PrivateKey::FromBytes(bytes);
    ASSERT_FALSE(privateKey.has_value()) << size;
    EXPECT_EQ(privateKey.error(), ErrorCode::kInvalidSize) << size;
    const auto publicKey = engine::X25519PublicKey::FromBytes(bytes);
    ASSERT_FALSE(publicKey.has_value()) << size;
    EXPECT_EQ(publicKey.error(), ErrorCode::kInvalidSize) << size;
  }
  const std::span<const std::uint8_t> key(buffer.data(), engine::kKeySize);
  const auto privateKey = engine::X25519PrivateKey::FromBytes(key);
  ASSERT_TRUE(privateKey.has_value());
  EXPECT_TRUE(std::ranges::equal(privateKey->Bytes(), key));
  const auto publicKey = engine::X25519PublicKey::FromBytes(key);
  ASSERT_TRUE(publicKey.has_value());
  EXPECT_TRUE(std::ranges::equal(publicKey->Bytes(), key));
}

// The cases also fix which error wins when a text has several faults: a bad character comes first,
// then an odd count, then the size. A space before 64 digits makes 65 characters, but the error
// names position 1. Positions count from 1.
TEST_F(EngineTest, BadKeyTextsFailWithTheDecoderOrSizeErrorAndNoWordsAdded) {
  const std::string digits(kAlicePub);
  const BadKeyTextCase cases[] = {
      {"", ErrorCode::kInvalidSize, "KEY must be 64 hexadecimal digits (32 bytes), got 0"},
      {digits.substr(0, 62), ErrorCode::kInvalidSize,
       "KEY must be 64 hexadecimal digits (32 bytes), got 62"},
      {digits + "00", ErrorCode::kInvalidSize,
       "KEY must be 64 hexadecimal digits (32 bytes), got 66"},
      {digits.substr(0, 63), ErrorCode::kInvalidHex, "odd number of hex digits (63)"},
      {"0x" + digits.substr(0, 62), ErrorCode::kInvalidHex,
       "invalid hex character 'x' at position 2", "invalid hex character at position 2"},
      {" " + digits, ErrorCode::kInvalidHex, "invalid hex character ' ' at position 1",
       "invalid hex character at position 1"},
      {digits + "\n", ErrorCode::kInvalidHex, "invalid hex character '\\n' at position 65",
       "invalid hex character at position 65"},
      {digits.substr(0, 40) + "g" + digits.substr(41, 22), ErrorCode::kInvalidHex,
       "invalid hex character 'g' at position 41", "invalid hex character at position 41"},
  };
  for (const BadKeyTextCase& c : cases) {
    // Gives the words expected for one kind of key: "KEY must be 64..." becomes "private key must
    // be 64...", and a text without KEY comes back as it is.
    auto expectedFor = [&](const std::string& kind) {
      std::string text =
          kind == "private key" && !c.privateError.empty() ? c.privateError : c.error;
      if (auto at = text.find("KEY"); at != std::string::npos) text.replace(at, 3, kind);
      return text;
    };
    auto priv = e.DecodePrivateKey(c.text);
    ASSERT_FALSE(priv.has_value()) << c.text;
    EXPECT_EQ(priv.error(), c.code) << c.text;
    // The error is a bare code, so the failed text is passed along with it: the count of digits
    // and the position of a bad character have to be found there.
    EXPECT_EQ(diagnostics::keyTextFailure(priv.error(), "private key", c.text),
              expectedFor("private key"));
    auto pub = e.DecodePublicKey(c.text);
    ASSERT_FALSE(pub.has_value()) << c.text;
    EXPECT_EQ(pub.error(), c.code) << c.text;
    EXPECT_EQ(diagnostics::keyTextFailure(pub.error(), "public key", c.text),
              expectedFor("public key"));
  }
}

TEST_F(EngineTest, SealedMessagesOpenToTheirPlaintextAtEverySize) {
  for (std::size_t size : {0u, 1u, 64u, 4096u, 100000u}) {
    Bytes plaintext(size);
    // Multiplying by 7 runs through all 256 byte values before repeating, so neighbouring 64-byte
    // cipher blocks differ: those at 0, 64, 128 and 192 start with 0, 192, 128 and 64.
    for (std::size_t i = 0; i < size; ++i) plaintext[i] = static_cast<std::uint8_t>(i * 7);
    auto sealed = e.Encrypt(alice, bob.PublicKey(), plaintext).value();
    // 72 is 32 for the one-time public key, 24 for the nonce and 16 for the tag; an empty
    // plaintext still makes a message of that size.
    EXPECT_EQ(sealed.size(), 72 + size);
    EXPECT_EQ(open(sealed).value(), plaintext) << size;
  }
}

TEST_F(EngineTest, EverySealIsFreshAndBothOpen) {
  const Bytes first = seal("same words"), second = seal("same words");
  // Both the one-time key and the nonce must change between two seals of the same words under the
  // same keys.
  EXPECT_NE(Bytes(first.begin(), first.begin() + 32), Bytes(second.begin(), second.begin() + 32));
  EXPECT_NE(Bytes(first.begin() + 32, first.begin() + 56),
            Bytes(second.begin() + 32, second.begin() + 56));
  EXPECT_EQ(open(first).value(), bytesOfText("same words"));
  EXPECT_EQ(open(second).value(), bytesOfText("same words"));
}

TEST_F(EngineTest, TruncatedOrExtendedMessagesAreRefused) {
  const Bytes sealed = seal("sixteen bytes!!!");
  ASSERT_EQ(sealed.size(), 88u);
  struct Case {
    std::size_t length;
    ErrorCode code;
  };
  // The edge lies at 56, where the one-time key and the nonce are complete. At 55 the message is
  // too short; from 56 to 71 the tag is missing or cut, which counts as failed authentication. 72
  // would fit an empty message, and 87 lacks just the last byte.
  const Case cases[] = {
      {0, ErrorCode::kMessageTooShort},       {31, ErrorCode::kMessageTooShort},
      {55, ErrorCode::kMessageTooShort},      {56, ErrorCode::kAuthenticationFailed},
      {71, ErrorCode::kAuthenticationFailed}, {72, ErrorCode::kAuthenticationFailed},
      {87, ErrorCode::kAuthenticationFailed}};
  for (const Case& c : cases) {
    auto opened = open(Bytes(sealed.begin(), sealed.begin() + c.length));
    ASSERT_FALSE(opened.has_value()) << c.length;
    EXPECT_EQ(opened.error(), c.code) << c.length;
    EXPECT_EQ(diagnostics::openingFailure(opened.error()),
              c.code == ErrorCode::kMessageTooShort ? "message too short" : kAuthFailure);
  }
  // The tag is the last 16 bytes, so one byte added at the end shifts what is read as the tag.
  Bytes extended = sealed;
  extended.push_back(0);
  EXPECT_EQ(open(extended).error(), ErrorCode::kAuthenticationFailed);
}

TEST_F(EngineTest, EveryBitFlipIsRefusedButTheTopBitOfByte31) {
  // Four characters make a sealed message of 76 bytes, so 608 altered copies are tried, each with
  // a single bit changed.
  const Bytes sealed = seal("flip");
  for (std::size_t byte = 0; byte < sealed.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes altered = sealed;
      altered[byte] ^= static_cast<std::uint8_t>(1 << bit);
      auto opened = open(altered);
      // X25519 ignores the top bit of a public key's last byte, so the shared secret stays the
      // same. The one-time key's bytes enter neither the key derivation nor any additional data,
      // so the message opens as before.
      if (byte == 31 && bit == 7) {
        EXPECT_EQ(opened.value(), bytesOfText("flip"));
      } else {
        ASSERT_FALSE(opened.has_value()) << byte << ":" << bit;
        EXPECT_EQ(opened.error(), ErrorCode::kAuthenticationFailed) << byte << ":" << bit;
      }
    }
  }
}

TEST_F(EngineTest, WrongKeysOrSwappedRolesFailAuthentication) {
  const Bytes sealed = seal("for bob from alice");
  const auto carol = e.GenerateKeyPair().value();
  const ErrorCode authentication = ErrorCode::kAuthenticationFailed;
  // With the roles swapped, the secret between the two long-term keys is the same from either
  // side. The one with the one-time key differs, because it was made for Bob's key, and that alone
  // changes the message key.
  EXPECT_EQ(e.Decrypt(alice, bob.PublicKey(), sealed).error(), authentication);
  EXPECT_EQ(e.Decrypt(bob, carol.PublicKey, sealed).error(), authentication);
  EXPECT_EQ(e.Decrypt(carol.PrivateKey, alice.PublicKey(), sealed).error(), authentication);
}

// Each low-order key has its own code, and the program its own words.
TEST_F(EngineTest, LowOrderKeysAreRefusedEachWithItsCode) {
  const Bytes sealed = seal("x");
  for (const std::string& point : kLowOrderPoints) {
    const auto lowOrder = publicKeyOf(point);

    // The exchange between the one-time key and the recipient's key is the first secret, hence ss1
    // in the words.
    auto toLowOrder = e.Encrypt(alice, lowOrder, bytesOfText("x"));
    ASSERT_FALSE(toLowOrder.has_value()) << point;
    EXPECT_EQ(toLowOrder.error(), ErrorCode::kLowOrderRecipientKey);
    EXPECT_EQ(diagnostics::sealingFailure(toLowOrder.error()),
              "ecdh ss1 failed: " + std::string(kAllZeroSecret));

    // The header is a good one here, so the first secret works out and the sender's key fails in
    // the second, ss2.
    auto fromLowOrder = e.Decrypt(bob, lowOrder, sealed);
    ASSERT_FALSE(fromLowOrder.has_value()) << point;
    EXPECT_EQ(fromLowOrder.error(), ErrorCode::kLowOrderSenderKey);
    EXPECT_EQ(diagnostics::openingFailure(fromLowOrder.error()),
              "ecdh ss2 failed: " + std::string(kAllZeroSecret));

    // A low-order point in place of the one-time key is refused with its own code, not as a failed
    // authentication, although the tag could not match either. The copy keeps the good message for
    // the next point.
    Bytes lowOrderHeader = sealed;
    const auto pointBytes = bytesOf(point);
    std::copy(pointBytes.begin(), pointBytes.end(), lowOrderHeader.begin());
    auto opened = open(lowOrderHeader);
    ASSERT_FALSE(opened.has_value()) << point;
    EXPECT_EQ(opened.error(), ErrorCode::kLowOrderOneTimeKey);
    EXPECT_EQ(diagnostics::openingFailure(opened.error()),
              "ecdh ss1 failed: " + std::string(kAllZeroSecret));
  }
}

// Opens a sealed message from its layout alone, calling libsodium and HMAC
// directly rather than the engine's own key schedule.
TEST_F(EngineTest, SealedMessageOpensByTheKeyScheduleComputedFromThePrimitives) {
  const Bytes plaintext = bytesOfText("opened without the engine");
  const Bytes sealed = seal("opened without the engine");
  const std::uint8_t* header = sealed.data();
  const std::uint8_t* nonce = header + 32;

  // Two secrets of 32 bytes side by side: first Bob's key with the one-time key, then Bob's key
  // with Alice's. Their order is part of the key schedule, and the other order would give another
  // key.
  std::uint8_t ikm[64];
  ASSERT_EQ(crypto_scalarmult(ikm, bob.Bytes().data(), header), 0);
  ASSERT_EQ(crypto_scalarmult(ikm + 32, bob.Bytes().data(), alice.PublicKey().Bytes().data()), 0);

  std::uint8_t prk[32], key[32];
  crypto_auth_hmacsha256_state state;
  // The extract step of HKDF-SHA256, with the nonce as salt. The init call takes a key of any
  // length, which the 24-byte nonce needs.
  crypto_auth_hmacsha256_init(&state, nonce, 24);
  crypto_auth_hmacsha256_update(&state, ikm, sizeof ikm);
  crypto_auth_hmacsha256_final(&state, prk);
  // The expand step hashes the label followed by the block counter, here 1: 13 characters and one
  // byte, 14 in all. One HMAC output is 32 bytes, just the size of the cipher's key, so there is
  // no second block.
  const std::string info = "quorvaline-v1\x01";
  crypto_auth_hmacsha256_init(&state, prk, sizeof prk);
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const std::uint8_t*>(info.data()),
                                info.size());
  crypto_auth_hmacsha256_final(&state, key);

  Bytes opened(sealed.size() - 72);
  // The ciphertext with its tag starts at byte 56, after the one-time key and the nonce. The 25
  // characters sealed here make 97 bytes, of which 41 go in. No additional data is given, and the
  // nonce that salted the key serves the cipher again.
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(opened.data(), nullptr, nullptr, header + 56,
                                                       sealed.size() - 56, nullptr, 0, nonce, key),
            0);
  EXPECT_EQ(opened, plaintext);
}

}  // namespace
