// The engine wipes every secret it derives, on the paths that succeed and on
// those that fail. Built against the engine with the wipe hook, the test
// records each buffer as it is wiped and looks among them for the values it
// computes itself from fixed keys, one-time key and nonce.
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "engine.hpp"
#include "hex.hpp"
#include "quorvaline.h"
#include "seal.hpp"
#include "secret.hpp"

namespace {

using engine::Bytes;

// Copies of the wiped contents, in the order of the wipes. These records are globals because the
// observer is a plain function; they outlast a test, so SetUp clears them.
std::vector<Bytes> wiped;
// HMAC states are only counted, by their size, since the tests do not compute what a state should
// contain.
std::size_t hmacStatesWiped = 0;

// A buffer as it was when it was filled or wiped, and where it lay.
struct Buffer {
  // Kept only for comparison and never followed, since the buffer may be gone by the time a test
  // looks. Equality needs the same address and the same bytes.
  const void* at;
  Bytes bytes;
  bool operator==(const Buffer&) const = default;
};
std::vector<Buffer> wipedBuffers, drawnBuffers;

// The bytes are copied because the memory behind the span is about to be cleared. The lookups work
// only if the hook calls this while the secret is still there.
void recordWipe(std::span<const std::uint8_t> bytes) {
  if (bytes.size() == sizeof(crypto_auth_hmacsha256_state)) ++hmacStatesWiped;
  wiped.emplace_back(bytes.begin(), bytes.end());
  wipedBuffers.push_back({bytes.data(), Bytes(bytes.begin(), bytes.end())});
}

// The system's random source, recording each buffer it fills. Set before
// main, since libsodium takes a source only before it is initialised.
void fillAndRecord(void* const buffer, const size_t size) {
  // The values stay truly random, so a test can learn what was drawn only from this record.
  randombytes_sysrandom_implementation.buf(buffer, size);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  drawnBuffers.push_back({buffer, Bytes(bytes, bytes + size)});
}
// The entries are the name, random, stir, uniform, buf and close, in libsodium's order. libsodium
// accepts null for stir, uniform and close. Only buf records, so single numbers drawn through
// random do not appear. libsodium keeps the pointer to this struct, which must therefore live as
// long as the program.
randombytes_implementation recordingSource = {
    [] { return "recording"; },
    [] { return randombytes_sysrandom_implementation.random(); },
    nullptr,
    nullptr,
    fillAndRecord,
    nullptr};
const bool sourceSet = randombytes_set_implementation(&recordingSource) == 0;

// A bad digit makes value() throw, so a mistyped constant stops the program instead of giving a
// wrong key.
Bytes bytesOf(std::string_view hex) { return engine::HexDecode(hex).value(); }

// The RFC 7748 key pairs as sender and recipient, and a fixed one-time key
// and nonce.
const Bytes kSenderPriv =
    bytesOf("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
const Bytes kRecipientPriv =
    bytesOf("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
const Bytes kEphemeralPriv =
    bytesOf("89da032c5ef40413d745a6d14eaa282275d3f2c281ce00140492f2c7ffb03186");
const Bytes kNonce = bytesOf("e6401375275be24aa13f98a17a474a7c3dbca16d8133b191");

// libsodium returns nonzero when the shared secret would be all zero, so this helper expects
// points that are not of low order.
Bytes x25519(const Bytes& scalar, const Bytes& point) {
  Bytes out(32);
  EXPECT_EQ(crypto_scalarmult(out.data(), scalar.data(), point.data()), 0);
  return out;
}

Bytes basePoint(const Bytes& scalar) {
  Bytes out(32);
  crypto_scalarmult_base(out.data(), scalar.data());
  return out;
}

// The multi-part calls take a key of any length. The one-shot crypto_auth_hmacsha256 wants 32
// bytes, but the extract step below is keyed with the 24-byte nonce.
Bytes hmac(const Bytes& key, const Bytes& message) {
  Bytes out(32);
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, message.data(), message.size());
  crypto_auth_hmacsha256_final(&state, out.data());
  return out;
}

// Each secret of one message's key schedule, named.
struct Schedule {
  Bytes ss1, ss2, ikm, prk, messageKey;
};

// Works out the expected secrets with libsodium directly, so that nothing computed here passes
// through the engine's wipe hook and lands in the record. The two 32-byte shared secrets, one-time
// key first, join into a 64-byte input. HKDF-SHA256 then extracts with the nonce as salt and
// expands with the label as info.
Schedule scheduleOf(const Bytes& ephemeralPriv, const Bytes& nonce) {
  const Bytes recipientPub = basePoint(kRecipientPriv);
  Schedule s;
  s.ss1 = x25519(ephemeralPriv, recipientPub);
  s.ss2 = x25519(kSenderPriv, recipientPub);
  s.ikm = s.ss1;
  s.ikm.insert(s.ikm.end(), s.ss2.begin(), s.ss2.end());
  s.prk = hmac(nonce, s.ikm);
  Bytes info(engine::kKeyDerivationLabel.begin(), engine::kKeyDerivationLabel.end());
  // The block counter of HKDF's expand step. The message key is 32 bytes, one SHA-256 output, so
  // the first block is all that is needed.
  info.push_back(1);
  s.messageKey = hmac(s.prk, info);
  return s;
}

// The whole buffer must match: a secret wiped as part of a larger buffer is not found.
bool wasWiped(const Bytes& secret) {
  return std::find(wiped.begin(), wiped.end(), secret) != wiped.end();
}

engine::X25519PrivateKey keyOf(const Bytes& bytes) {
  return engine::X25519PrivateKey::FromBytes(bytes).value();
}

// Clears the records and installs the observer before each test, and removes it afterwards so that
// later wipes are not recorded. A test with several steps has to clear the records between them
// itself.
class Wiping : public ::testing::Test {
 protected:
  void SetUp() override {
    wiped.clear();
    hmacStatesWiped = 0;
    wipedBuffers.clear();
    drawnBuffers.clear();
    engine::internal::SetWipeObserver(recordWipe);
  }
  void TearDown() override { engine::internal::SetWipeObserver(nullptr); }

  // The defaults fit messages made with the fixed one-time key and nonce. For a message from
  // Encrypt, the caller passes the key and nonce which that message used.
  void expectScheduleWiped(const char* path, const Bytes& ephemeralPriv = kEphemeralPriv,
                           const Bytes& nonce = kNonce) {
    const Schedule s = scheduleOf(ephemeralPriv, nonce);
    EXPECT_TRUE(wasWiped(s.ss1)) << path << ": ss1";
    EXPECT_TRUE(wasWiped(s.ss2)) << path << ": ss2";
    EXPECT_TRUE(wasWiped(s.ikm)) << path << ": the HKDF input";
    EXPECT_TRUE(wasWiped(s.prk)) << path << ": the pseudorandom key";
    EXPECT_TRUE(wasWiped(s.messageKey)) << path << ": the message key";
    EXPECT_GE(hmacStatesWiped, 2u) << path << ": the HMAC states of extract and expand";
  }

  // Seals "wiped" with the fixed one-time key and nonce, outside the record.
  Bytes sealFixed() {
    const Bytes plaintext{'w', 'i', 'p', 'e', 'd'};
    auto sealed = engine::internal::SealWith(
        keyOf(kSenderPriv), engine::X25519PublicKey::FromBytes(basePoint(kRecipientPriv)).value(),
        keyOf(kEphemeralPriv), std::span<const std::uint8_t, 24>(kNonce.data(), 24), plaintext);
    // Sealing wipes the same shared secrets and keys as opening does. Without this clearing, a
    // test of opening would pass on what sealing left in the record.
    wiped.clear();
    hmacStatesWiped = 0;
    return sealed.value();
  }

  // FromBytes accepts even a low-order sender key, so such a key reaches Decrypt and is refused
  // there.
  std::expected<Bytes, engine::ErrorCode> open(const Bytes& sealed, const Bytes& senderPub) {
    const auto recipient = keyOf(kRecipientPriv);
    const auto sender = engine::X25519PublicKey::FromBytes(senderPub).value();
    return engine::Engine{}.Decrypt(recipient, sender, sealed);
  }
};

TEST_F(Wiping, SealingWipesTheWholeKeySchedule) {
  const auto sender = keyOf(kSenderPriv);
  const auto ephemeral = keyOf(kEphemeralPriv);
  const auto recipientPub = engine::X25519PublicKey::FromBytes(basePoint(kRecipientPriv)).value();
  const Bytes plaintext{'w'};
  // SealWith takes the one-time key and nonce as arguments, so the whole key schedule is known
  // beforehand.
  ASSERT_TRUE(engine::internal::SealWith(sender, recipientPub, ephemeral,
                                         std::span<const std::uint8_t, 24>(kNonce.data(), 24),
                                         plaintext));
  expectScheduleWiped("sealing");
}

TEST_F(Wiping, OpeningWipesTheKeyScheduleWhetherOrNotTheMessageOpens) {
  const Bytes sealed = sealFixed();
  ASSERT_TRUE(open(sealed, basePoint(kSenderPriv)));
  expectScheduleWiped("opened");

  Bytes altered = sealed;
  altered.back() ^= 1;
  // Cleared again so the failing open has to supply its own wipes. The key schedule depends on the
  // keys and the nonce and not on the altered last byte, so the same values are expected.
  wiped.clear();
  hmacStatesWiped = 0;
  ASSERT_FALSE(open(altered, basePoint(kSenderPriv)));
  expectScheduleWiped("not authenticated");
}

TEST_F(Wiping, ARefusedSecondSecretStillWipesTheFirst) {
  const Bytes sealed = sealFixed();
  ASSERT_FALSE(open(sealed, Bytes(32, 0)));  // a low-order sender key
  // Only ss1 is looked for: it comes from the one-time key and the recipient key, both good, and
  // the refusal comes at the second secret.
  EXPECT_TRUE(wasWiped(scheduleOf(kEphemeralPriv, kNonce).ss1));
}

TEST_F(Wiping, EncryptWipesTheOneTimePrivateKeyItDrew) {
  const auto sender = keyOf(kSenderPriv);
  const auto recipientPub = engine::X25519PublicKey::FromBytes(basePoint(kRecipientPriv)).value();
  const Bytes sealed = engine::Engine{}.Encrypt(sender, recipientPub, Bytes{'w'}).value();
  const Bytes ephemeralPub(sealed.begin(), sealed.begin() + 32);
  // Encrypt does not hand out its one-time private key. A sealed message starts with the matching
  // public key, so each wiped 32-byte buffer is tried as a private key until one gives those 32
  // bytes.
  const auto ephemeralPriv = std::find_if(wiped.begin(), wiped.end(), [&](const Bytes& bytes) {
    return bytes.size() == 32 && basePoint(bytes) == ephemeralPub;
  });
  ASSERT_NE(ephemeralPriv, wiped.end())
      << "no wiped buffer held the private key of the one-time public key";
  // The nonce is bytes 32 to 55 of the message, right after the one-time public key.
  expectScheduleWiped("Encrypt", Bytes(*ephemeralPriv),
                      Bytes(sealed.begin() + 32, sealed.begin() + 56));
}

// Every buffer the random source filled for a call (a private key's bytes,
// a one-time key's and a nonce) is wiped where it lay, as drawn, before the
// call returns.
TEST_F(Wiping, WhatTheRandomSourceFilledIsWiped) {
  ASSERT_TRUE(sourceSet);
  const auto sender = keyOf(kSenderPriv);
  const auto recipientPub = engine::X25519PublicKey::FromBytes(basePoint(kRecipientPriv)).value();
  struct Case {
    const char* what;
    std::size_t draws;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"GenerateKeyPair", 1, [] { ASSERT_TRUE(engine::Engine{}.GenerateKeyPair()); }},
      {"Encrypt", 2,
       [&] { ASSERT_TRUE(engine::Engine{}.Encrypt(sender, recipientPub, Bytes{'w'})); }},
  };
  for (const Case& c : cases) {
    drawnBuffers.clear();
    wipedBuffers.clear();
    // A failed ASSERT inside the lambda leaves only the lambda, so the checks below still run.
    c.call();
    // The exact count keeps the loop below from passing with nothing to check, as it would if the
    // recording source were not in use.
    ASSERT_EQ(drawnBuffers.size(), c.draws) << c.what;
    for (const Buffer& drawn : drawnBuffers) {
      // The address is compared too, so wiping a copy does not count, nor does wiping the buffer
      // after its bytes were changed.
      EXPECT_NE(std::find(wipedBuffers.begin(), wipedBuffers.end(), drawn), wipedBuffers.end())
          << c.what << ": the " << drawn.bytes.size() << " bytes drawn at " << drawn.at
          << " were not wiped";
    }
  }
}

TEST_F(Wiping, AFailedHexDecodeWipesWhatItDecoded) {
  ASSERT_FALSE(engine::HexDecode("00112233445566zz"));
  const Bytes decoded = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  // Sixteen digits make an eight-byte buffer, of which seven bytes are decoded before "zz" fails.
  // The eighth byte is left out of the comparison, so an exact match with wasWiped would not do.
  const bool partWiped = std::any_of(wiped.begin(), wiped.end(), [&](const Bytes& bytes) {
    return bytes.size() == 8 && std::equal(decoded.begin(), decoded.end(), bytes.begin());
  });
  EXPECT_TRUE(partWiped) << "the bytes decoded before a bad digit";
  wiped.clear();
  // Seven digits give three whole bytes and one digit over, so here the wiped buffer is exactly
  // the three decoded bytes.
  ASSERT_FALSE(engine::HexDecode("0011223"));
  EXPECT_TRUE(wasWiped({0x00, 0x11, 0x22})) << "the bytes decoded before an odd last digit";
}

TEST_F(Wiping, PrivateKeysAndTheirDecodedTextsAreWiped) {
  {
    const auto key = keyOf(kRecipientPriv);
    // Cleared while the key is still alive, so that a match after the block can only come from its
    // destructor.
    wiped.clear();
  }
  EXPECT_TRUE(wasWiped(kRecipientPriv)) << "a destroyed X25519PrivateKey";

  wiped.clear();
  const std::string text = engine::HexEncode(kSenderPriv);
  ASSERT_TRUE(engine::Engine{}.DecodePrivateKey(text));
  EXPECT_TRUE(wasWiped(kSenderPriv)) << "the bytes decoded from a key text";

  wiped.clear();
  // The text keeps its 64 characters, so the bad digit and not the length makes it fail. The first
  // 62 digits decode to 31 bytes, and those are compared below.
  ASSERT_FALSE(engine::Engine{}.DecodePrivateKey(text.substr(0, 62) + "0g"));
  const bool partWiped = std::any_of(wiped.begin(), wiped.end(), [&](const Bytes& bytes) {
    return bytes.size() == 32 && std::equal(bytes.begin(), bytes.begin() + 31, kSenderPriv.begin());
  });
  EXPECT_TRUE(partWiped) << "the part of a key text decoded before the text failed";
}

// The C interface reads a UTF-16 key file through a copy of its characters
// as ASCII, on the stack or, past 1024 characters, on the heap: the copy is
// wiped, on success and on failure.
TEST_F(Wiping, TheCInterfaceWipesItsCopyOfAUtf16KeyText) {
  const std::string keyFile = "Generated KeyPair:\nPrivate Key: " + engine::HexEncode(kSenderPriv) +
                              "\nPublic Key:  " + engine::HexEncode(basePoint(kSenderPriv)) + "\n";
  // The key file has 175 characters, which fits the stack copy. With 1024 blank lines added it has
  // 1199, which is past the limit and takes the heap copy.
  for (const std::size_t blankLines : {std::size_t{0}, std::size_t{1024}}) {
    // The same text with a newline in front is refused with QV_ERR_INVALID_HEX, which gives the
    // failing path for both lengths.
    for (const std::string& ascii : {keyFile, "\n" + keyFile}) {
      const std::string text = ascii + std::string(blankLines, '\n');
      // The byte order mark of little-endian UTF-16. Each ASCII character then becomes its own
      // byte followed by a zero byte.
      std::string utf16 = "\xff\xfe";
      for (const char c : text) utf16 += std::string{c, '\0'};
      wiped.clear();
      std::uint8_t key[32];
      const int status = qv_private_key_from_text(key, utf16.data(), utf16.size());
      EXPECT_EQ(status, ascii == keyFile ? QV_OK : QV_ERR_INVALID_HEX);
      // The wiped buffer may be longer than the text, so only its beginning is compared.
      const bool copyWiped = std::any_of(wiped.begin(), wiped.end(), [&](const Bytes& bytes) {
        return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin());
      });
      EXPECT_TRUE(copyWiped) << text.size() << " characters, status " << status;
    }
  }
}

}  // namespace
