// The C interface: the same sealed messages as the C++ engine, buffers of
// every size, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine.hpp"
#include "hex_values.hpp"
#include "quorvaline.h"
#include "testdata.hpp"
#include "windows_saving.hpp"

namespace {

using engine::Bytes;

struct KeyPair {
  std::uint8_t privateKey[QV_KEY_BYTES];
  std::uint8_t publicKey[QV_KEY_BYTES];
};

KeyPair newKeyPair() {
  KeyPair pair;
  EXPECT_EQ(qv_keygen(pair.privateKey, pair.publicKey), QV_OK);
  return pair;
}

Bytes sealWithC(const KeyPair& sender, const KeyPair& recipient, const Bytes& plaintext) {
  Bytes sealed(plaintext.size() + QV_SEAL_OVERHEAD);
  std::size_t length = 1;
  EXPECT_EQ(qv_seal(sealed.data(), sealed.size(), &length, sender.privateKey, recipient.publicKey,
                    plaintext.data(), plaintext.size()),
            QV_OK);
  EXPECT_EQ(length, sealed.size());
  return sealed;
}

TEST(CInterface, KeysAndMessagesAreTheEngines) {
  const KeyPair alice = newKeyPair(), bob = newKeyPair();
  std::uint8_t derived[QV_KEY_BYTES];
  ASSERT_EQ(qv_public_key(derived, alice.privateKey), QV_OK);
  EXPECT_TRUE(std::equal(derived, derived + QV_KEY_BYTES, alice.publicKey));

  const engine::Engine e;
  const auto alicePriv = engine::X25519PrivateKey::FromBytes(alice.privateKey).value();
  const auto bobPriv = engine::X25519PrivateKey::FromBytes(bob.privateKey).value();
  const Bytes plaintext = bytesOfText("from C to C++ and back");

  const Bytes fromC = sealWithC(alice, bob, plaintext);
  EXPECT_EQ(e.Decrypt(bobPriv, alicePriv.PublicKey(), fromC).value(), plaintext);

  const Bytes fromCpp = e.Encrypt(bobPriv, alicePriv.PublicKey(), plaintext).value();
  Bytes opened(plaintext.size());
  std::size_t length = 0;
  ASSERT_EQ(qv_open(opened.data(), opened.size(), &length, alice.privateKey, bob.publicKey,
                    fromCpp.data(), fromCpp.size()),
            QV_OK);
  EXPECT_EQ(length, plaintext.size());
  EXPECT_EQ(opened, plaintext);

  std::size_t emptyLength = 1;
  const Bytes empty = sealWithC(alice, bob, {});
  EXPECT_EQ(qv_open(nullptr, 0, &emptyLength, bob.privateKey, alice.publicKey, empty.data(),
                    empty.size()),
            QV_OK);
  EXPECT_EQ(emptyLength, 0u);
}

TEST(CInterface, BuffersTooSmallAreRefusedBeforeAnythingIsWritten) {
  const KeyPair alice = newKeyPair(), bob = newKeyPair();
  const Bytes plaintext(100, 'p');
  Bytes sealed(plaintext.size() + QV_SEAL_OVERHEAD - 1, 0xaa);
  std::size_t length = 1;
  EXPECT_EQ(qv_seal(sealed.data(), sealed.size(), &length, alice.privateKey, bob.publicKey,
                    plaintext.data(), plaintext.size()),
            QV_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(std::all_of(sealed.begin(), sealed.end(), [](std::uint8_t b) { return b == 0xaa; }));
  EXPECT_EQ(qv_seal(sealed.data(), SIZE_MAX, &length, alice.privateKey, bob.publicKey,
                    plaintext.data(), SIZE_MAX - 10),
            QV_ERR_BUFFER_TOO_SMALL);

  const Bytes good = sealWithC(alice, bob, plaintext);
  Bytes opened(plaintext.size() - 1);
  EXPECT_EQ(qv_open(opened.data(), opened.size(), &length, bob.privateKey, alice.publicKey,
                    good.data(), good.size()),
            QV_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 0u);
}

struct FailureCase {
  std::string what;
  std::size_t keep;  // bytes of the good sealed message kept
  int flipAt;        // byte flipped, or -1
  bool wrongSender;
  bool lowOrderHeader;
  int status;
};

TEST(CInterface, AFailedOpenLeavesNoPlaintextAndNoLength) {
  const KeyPair alice = newKeyPair(), bob = newKeyPair(), carol = newKeyPair();
  const Bytes plaintext(64, 's');
  const Bytes good = sealWithC(alice, bob, plaintext);
  const FailureCase cases[] = {
      {"a flipped tag byte", good.size(), static_cast<int>(good.size()) - 1, false, false,
       QV_ERR_AUTHENTICATION},
      {"a flipped ciphertext byte", good.size(), 60, false, false, QV_ERR_AUTHENTICATION},
      {"the wrong sender", good.size(), -1, true, false, QV_ERR_AUTHENTICATION},
      {"one byte cut off", good.size() - 1, -1, false, false, QV_ERR_AUTHENTICATION},
      {"the header alone", 56, -1, false, false, QV_ERR_AUTHENTICATION},
      {"shorter than the header", 55, -1, false, false, QV_ERR_MESSAGE_TOO_SHORT},
      {"a low-order one-time key", good.size(), -1, false, true, QV_ERR_LOW_ORDER_POINT},
  };
  for (const FailureCase& c : cases) {
    Bytes sealed(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.flipAt >= 0) sealed[static_cast<std::size_t>(c.flipAt)] ^= 1;
    if (c.lowOrderHeader) std::fill_n(sealed.begin(), 32, 0);
    Bytes opened(plaintext.size(), 0xaa);
    std::size_t length = 1;
    EXPECT_EQ(
        qv_open(opened.data(), opened.size(), &length, bob.privateKey,
                c.wrongSender ? carol.publicKey : alice.publicKey, sealed.data(), sealed.size()),
        c.status)
        << c.what;
    EXPECT_EQ(length, 0u) << c.what;
    const std::size_t room = c.keep >= QV_SEAL_OVERHEAD ? c.keep - QV_SEAL_OVERHEAD : 0;
    EXPECT_TRUE(std::all_of(opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(room),
                            [](std::uint8_t b) { return b == 0; }))
        << c.what << ": the plaintext buffer was not cleared";
  }
}

TEST(CInterface, SealingToALowOrderKeyLeavesNoSealedMessage) {
  const KeyPair alice = newKeyPair();
  const std::uint8_t lowOrder[QV_KEY_BYTES] = {1};
  Bytes sealed(QV_SEAL_OVERHEAD + 1, 0xaa);
  std::size_t length = 1;
  const std::uint8_t byte = 'x';
  EXPECT_EQ(qv_seal(sealed.data(), sealed.size(), &length, alice.privateKey, lowOrder, &byte, 1),
            QV_ERR_LOW_ORDER_POINT);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(std::all_of(sealed.begin(), sealed.end(), [](std::uint8_t b) { return b == 0; }));
}

// Each status's text, as the header documents it.
TEST(CInterface, EveryStatusHasItsDocumentedText) {
  const std::pair<int, std::string> texts[] = {
      {QV_OK, "success"},
      {QV_ERR_INVALID_HEX, "invalid hexadecimal text"},
      {QV_ERR_INVALID_SIZE, "a key or a nonce of the wrong size"},
      {QV_ERR_MESSAGE_TOO_SHORT, "message too short"},
      {QV_ERR_AUTHENTICATION,
       "message could not be authenticated (wrong recipient private key, wrong sender public "
       "key, or an altered message)"},
      {QV_ERR_LOW_ORDER_POINT, "shared secret would be all zero (low-order public key)"},
      {QV_ERR_LIBRARY_UNAVAILABLE, "libsodium could not be initialised"},
      {QV_ERR_OUTPUT_TOO_LONG, "key derivation output too long"},
      {QV_ERR_BUFFER_TOO_SMALL, "output buffer too small"},
      {QV_ERR_OUT_OF_MEMORY, "out of memory"},
      {QV_ERR_INVALID_ARGUMENT, "a required pointer is NULL, or outputs share bytes"},
      {1, "unknown status"},
      {-11, "unknown status"},
  };
  for (const auto& [status, text] : texts) EXPECT_EQ(qv_status_text(status), text) << status;
  EXPECT_STREQ(qv_version(), QUORVALINE_VERSION);
}

// Every required pointer that is NULL is refused, and nothing is written but
// the length, set to 0.
TEST(CInterface, NullPointersAreRefused) {
  KeyPair alice = newKeyPair();
  const KeyPair bob = newKeyPair();
  const Bytes plaintext(10, 'p');
  const Bytes good = sealWithC(alice, bob, plaintext);
  Bytes out(200, 0xaa);
  std::uint8_t key[QV_KEY_BYTES];
  std::size_t length = 7;
  char hex[8];
  const auto untouched = [&] {
    return std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 0xaa; });
  };
  struct Case {
    const char* what;
    std::function<int()> call;
    bool setsLength;
  };
  const std::uint8_t* const a = alice.privateKey;
  const std::uint8_t* const b = bob.publicKey;
  const std::uint8_t* const p = plaintext.data();
  const Case cases[] = {
      {"keygen private", [&] { return qv_keygen(nullptr, key); }, false},
      {"keygen public", [&] { return qv_keygen(key, nullptr); }, false},
      {"keygen one buffer", [&] { return qv_keygen(key, key); }, false},
      {"keygen overlapping", [&] { return qv_keygen(out.data(), out.data() + 31); }, false},
      {"public key out", [&] { return qv_public_key(nullptr, a); }, false},
      {"public key in", [&] { return qv_public_key(key, nullptr); }, false},
      {"seal out", [&] { return qv_seal(nullptr, 200, &length, a, b, p, 10); }, true},
      {"seal length", [&] { return qv_seal(out.data(), 200, nullptr, a, b, p, 10); }, false},
      {"seal sender", [&] { return qv_seal(out.data(), 200, &length, nullptr, b, p, 10); }, true},
      {"seal recipient", [&] { return qv_seal(out.data(), 200, &length, a, nullptr, p, 10); },
       true},
      {"seal plaintext", [&] { return qv_seal(out.data(), 200, &length, a, b, nullptr, 10); },
       true},
      {"open out", [&] { return qv_open(nullptr, 100, &length, a, b, good.data(), good.size()); },
       true},
      {"open length",
       [&] { return qv_open(out.data(), 100, nullptr, a, b, good.data(), good.size()); }, false},
      {"open sealed", [&] { return qv_open(out.data(), 100, &length, a, b, nullptr, 82); }, true},
      {"open keys", [&] { return qv_open(out.data(), 100, &length, nullptr, b, good.data(), 82); },
       true},
      {"open sender",
       [&] { return qv_open(out.data(), 100, &length, a, nullptr, good.data(), 82); }, true},
      {"to hex out", [&] { return qv_to_hex(nullptr, 8, p, 3); }, false},
      {"to hex in", [&] { return qv_to_hex(hex, 8, nullptr, 3); }, false},
      {"from hex out", [&] { return qv_from_hex(nullptr, 8, &length, "0011", 4); }, true},
      {"from hex length", [&] { return qv_from_hex(out.data(), 8, nullptr, "0011", 4); }, false},
      {"from hex in", [&] { return qv_from_hex(out.data(), 8, &length, nullptr, 4); }, true},
      {"key text out", [&] { return qv_private_key_from_text(nullptr, "00", 2); }, false},
      {"key text in", [&] { return qv_private_key_from_text(key, nullptr, 64); }, false},
      {"sealed text out", [&] { return qv_sealed_from_text(nullptr, 100, &length, "00", 2); },
       true},
      {"sealed text length", [&] { return qv_sealed_from_text(out.data(), 100, nullptr, "00", 2); },
       false},
      {"sealed text in", [&] { return qv_sealed_from_text(out.data(), 100, &length, nullptr, 2); },
       true},
  };
  for (const Case& c : cases) {
    length = 7;
    std::fill(out.begin(), out.end(), 0xaa);
    EXPECT_EQ(c.call(), QV_ERR_INVALID_ARGUMENT) << c.what;
    EXPECT_TRUE(untouched()) << c.what << ": wrote into a buffer";
    if (c.setsLength) {
      EXPECT_EQ(length, 0u) << c.what;
    }
  }
  // NULL where nothing would be read or written is allowed: an input of
  // length 0, and an output that would hold no byte.
  std::size_t sealedLength = 0;
  ASSERT_EQ(qv_seal(out.data(), 72, &sealedLength, a, b, nullptr, 0), QV_OK);
  const Bytes sealedEmpty(out.begin(), out.begin() + 72);
  std::uint8_t anyKey[QV_KEY_BYTES];
  struct AllowedCase {
    const char* what;
    std::function<int()> call;
    int status;
  };
  const AllowedCase allowed[] = {
      {"seal, no plaintext", [&] { return qv_seal(out.data(), 72, &length, a, b, nullptr, 0); },
       QV_OK},
      {"open, no sealed message",
       [&] { return qv_open(out.data(), 100, &length, a, b, nullptr, 0); },
       QV_ERR_MESSAGE_TOO_SHORT},
      {"open, no room for an empty plaintext",
       [&] {
         return qv_open(nullptr, 0, &length, bob.privateKey, alice.publicKey, sealedEmpty.data(),
                        72);
       },
       QV_OK},
      {"open, too short for a plaintext",
       [&] { return qv_open(nullptr, 0, &length, a, b, sealedEmpty.data(), 60); },
       QV_ERR_AUTHENTICATION},
      {"to hex, no bytes", [&] { return qv_to_hex(hex, 1, nullptr, 0); }, QV_OK},
      {"from hex, no digits", [&] { return qv_from_hex(nullptr, 0, &length, nullptr, 0); }, QV_OK},
      {"from hex, one digit", [&] { return qv_from_hex(nullptr, 0, &length, "0", 1); },
       QV_ERR_INVALID_HEX},
      {"key text, empty", [&] { return qv_private_key_from_text(anyKey, nullptr, 0); },
       QV_ERR_INVALID_SIZE},
      {"sealed text, empty", [&] { return qv_sealed_from_text(nullptr, 0, &length, nullptr, 0); },
       QV_OK},
      {"sealed text, one digit", [&] { return qv_sealed_from_text(nullptr, 0, &length, "0", 1); },
       QV_ERR_INVALID_HEX},
  };
  for (const AllowedCase& c : allowed) EXPECT_EQ(c.call(), c.status) << c.what;
  EXPECT_STREQ(hex, "");
}

TEST(CInterface, HexBothWays) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xa5, 0xff};
  char hex[9];
  EXPECT_EQ(qv_to_hex(hex, sizeof hex, bytes, 4), QV_OK);
  EXPECT_STREQ(hex, "000fa5ff");
  EXPECT_EQ(qv_to_hex(hex, 8, bytes, 4), QV_ERR_BUFFER_TOO_SMALL);

  struct Case {
    std::string text;
    int status;
    Bytes bytes;
  };
  const Case cases[] = {
      {"000fA5Ff", QV_OK, {0x00, 0x0f, 0xa5, 0xff}},
      {"", QV_OK, {}},
      {"abc", QV_ERR_INVALID_HEX, {}},
      {"0g", QV_ERR_INVALID_HEX, {}},
      {"00 1", QV_ERR_INVALID_HEX, {}},
      {"0x00", QV_ERR_INVALID_HEX, {}},
  };
  for (const Case& c : cases) {
    Bytes out(4, 0xaa);
    std::size_t length = 9;
    EXPECT_EQ(qv_from_hex(out.data(), out.size(), &length, c.text.data(), c.text.size()), c.status)
        << c.text;
    EXPECT_EQ(length, c.bytes.size()) << c.text;
    EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out.begin())) << c.text;
    if (c.status != QV_OK) {
      EXPECT_TRUE(std::all_of(out.begin(), out.begin() + c.text.size() / 2,
                              [](std::uint8_t b) { return b == 0; }))
          << c.text << ": not zeroed";
    }
  }
  std::uint8_t one[1];
  std::size_t length = 9;
  EXPECT_EQ(qv_from_hex(one, 1, &length, "0011", 4), QV_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 0u);

  // A length whose digits would not fit in a size_t is refused before a byte
  // is read or written, however large the capacity given.
  for (const std::size_t huge : {SIZE_MAX / 2 + 1, SIZE_MAX / 2 + 2, SIZE_MAX}) {
    std::fill(std::begin(hex), std::end(hex), 'x');
    EXPECT_EQ(qv_to_hex(hex, SIZE_MAX, bytes, huge), QV_ERR_BUFFER_TOO_SMALL) << huge;
    EXPECT_TRUE(std::all_of(std::begin(hex), std::end(hex), [](char c) { return c == 'x'; }))
        << huge;
  }
}

// In place (the output at the input's first byte), both calls give what
// they give from another buffer; any other overlap is refused, and nothing
// is written.
TEST(CInterface, HexInPlaceWorksAndEveryOtherOverlapIsRefused) {
  const Bytes bytes = {0x00, 0x0f, 0xa5, 0xff, 0x10, 0x7e, 0x81};  // seven, an odd count
  const std::string digits = "000fa5ff107e81";
  constexpr std::ptrdiff_t kAt = 16;  // where the input lies in the buffer
  // The output's offset from the input: in place, and on either side of the
  // last offset that overlaps for each call (the 15 bytes of digits and NUL
  // from 7 bytes; the 7 bytes from 14 digits).
  const std::ptrdiff_t offsets[] = {0, 1, -1, 2, 6, 7, 13, 14, -6, -7, -14, -15};
  for (const std::ptrdiff_t offset : offsets) {
    std::vector<char> buffer(64, 'x');
    std::memcpy(buffer.data() + kAt, bytes.data(), bytes.size());
    const std::vector<char> before = buffer;
    char* const out = buffer.data() + kAt + offset;
    const auto* in = reinterpret_cast<const std::uint8_t*>(buffer.data() + kAt);
    const bool disjoint = offset >= static_cast<std::ptrdiff_t>(bytes.size()) ||
                          offset <= -static_cast<std::ptrdiff_t>(2 * bytes.size() + 1);
    const int status = qv_to_hex(out, 2 * bytes.size() + 1, in, bytes.size());
    if (offset == 0 || disjoint) {
      EXPECT_EQ(status, QV_OK) << "to hex at " << offset;
      EXPECT_EQ(std::string(out), digits) << "to hex at " << offset;
    } else {
      EXPECT_EQ(status, QV_ERR_INVALID_ARGUMENT) << "to hex at " << offset;
      EXPECT_EQ(buffer, before) << "to hex at " << offset << ": wrote";
    }

    std::vector<char> text(64, 'x');
    std::memcpy(text.data() + kAt, digits.data(), digits.size());
    const std::vector<char> textBefore = text;
    auto* const decoded = reinterpret_cast<std::uint8_t*>(text.data() + kAt + offset);
    const bool textDisjoint = offset >= static_cast<std::ptrdiff_t>(digits.size()) ||
                              offset <= -static_cast<std::ptrdiff_t>(bytes.size());
    std::size_t length = 9;
    const int decodeStatus =
        qv_from_hex(decoded, bytes.size(), &length, text.data() + kAt, digits.size());
    if (offset == 0 || textDisjoint) {
      EXPECT_EQ(decodeStatus, QV_OK) << "from hex at " << offset;
      EXPECT_EQ(Bytes(decoded, decoded + length), bytes) << "from hex at " << offset;
    } else {
      EXPECT_EQ(decodeStatus, QV_ERR_INVALID_ARGUMENT) << "from hex at " << offset;
      EXPECT_EQ(length, 0u) << "from hex at " << offset;
      EXPECT_EQ(text, textBefore) << "from hex at " << offset << ": wrote";
    }
  }
}

// A sealed text decodes in place too, as ASCII, wrapped or as UTF-16, and
// any other overlap of the bytes it may write (half the text's length, or
// half its digits for a smaller capacity) with the text is refused, with
// nothing written.
TEST(CInterface, SealedTextInPlaceWorksAndEveryOtherOverlapIsRefused) {
  const Bytes bytes = {0x00, 0x0f, 0xa5, 0xff, 0x10, 0x7e, 0x81};
  const std::string line = "Ciphertext: 000fa5ff107e81\r\n";
  constexpr std::ptrdiff_t kAt = 80;  // where the text lies in the buffer
  for (const std::string& sealed :
       {line, std::string("000f a5ff\n107e81"), "\xff\xfe" + utf16Of(line)}) {
    const auto textSize = static_cast<std::ptrdiff_t>(sealed.size());
    for (const std::size_t capacity : {sealed.size() / 2, bytes.size()}) {
      const auto written = static_cast<std::ptrdiff_t>(capacity);
      for (std::ptrdiff_t offset = -written - 2; offset <= textSize + 2; ++offset) {
        std::vector<char> buffer(2 * kAt, 'x');
        std::memcpy(buffer.data() + kAt, sealed.data(), sealed.size());
        const std::vector<char> before = buffer;
        auto* const out = reinterpret_cast<std::uint8_t*>(buffer.data() + kAt + offset);
        std::size_t length = 9;
        const int status =
            qv_sealed_from_text(out, capacity, &length, buffer.data() + kAt, sealed.size());
        const std::string where = testing::PrintToString(sealed) + " into " +
                                  std::to_string(capacity) + " bytes at " + std::to_string(offset);
        if (offset == 0 || offset >= textSize || offset <= -written) {
          EXPECT_EQ(status, QV_OK) << where;
          EXPECT_EQ(Bytes(out, out + length), bytes) << where;
        } else {
          EXPECT_EQ(status, QV_ERR_INVALID_ARGUMENT) << where;
          EXPECT_EQ(length, 0u) << where;
          EXPECT_EQ(buffer, before) << where << ": wrote";
        }
      }
    }
  }
}

// In place, the halving loop ends on the first byte, whose digits overwrite
// it: every value of that byte, at every length up to vectors of every width
// in the later halves and tails of every length, gives the text that
// encoding into another buffer gives.
TEST(CInterface, ToHexInPlaceGivesTheTextOfAnotherBufferForEveryFirstByteAndLength) {
  constexpr std::size_t kLongest = 140;
  std::uint32_t seed = 1;
  for (std::size_t length = 1; length <= kLongest; ++length) {
    for (int first = 0; first < 256; ++first) {
      std::vector<char> buffer(2 * length + 1);
      auto* const bytes = reinterpret_cast<std::uint8_t*>(buffer.data());
      bytes[0] = static_cast<std::uint8_t>(first);
      for (std::size_t i = 1; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>(seed >> 16);
      }
      std::vector<char> expected(2 * length + 1);
      ASSERT_EQ(qv_to_hex(expected.data(), expected.size(), bytes, length), QV_OK);
      ASSERT_EQ(qv_to_hex(buffer.data(), buffer.size(), bytes, length), QV_OK);
      ASSERT_EQ(std::string(buffer.data()), std::string(expected.data()))
          << length << " bytes, the first " << first;
    }
  }
}

// The tool's own texts read as the program reads them.
TEST(CInterface, KeyFilesAndSealedLinesReadAsTheProgramReadsThem) {
  const std::string priv = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
  const std::string pub = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
  const std::string keyFile = "Generated KeyPair:\nPrivate Key: " + priv + "\nPublic Key:  " + pub;
  struct KeyCase {
    std::string text;
    int status;
  };
  const KeyCase keys[] = {
      {priv, QV_OK},
      {priv + "\n", QV_OK},
      {priv + "\r\n", QV_OK},
      {"77076D0A7318A57D3C16C17251B26645DF4C2F87EBC0992AB177FBA51DB92C2A", QV_OK},
      {keyFile + "\n", QV_OK},
      {keyFile + "\r\n", QV_OK},
      {priv + "\n\n", QV_OK},
      {priv + " \t\n \n", QV_OK},
      {priv + "\nmore", QV_ERR_INVALID_HEX},
      {" " + priv, QV_ERR_INVALID_HEX},
      {priv.substr(0, 62) + "0g", QV_ERR_INVALID_HEX},
      // An odd number of digits is not hexadecimal; an even number other
      // than 64, none included, is a key text of the wrong size.
      {priv.substr(0, 63), QV_ERR_INVALID_HEX},
      {priv + "0", QV_ERR_INVALID_HEX},
      {priv + "0\n", QV_ERR_INVALID_HEX},
      {priv.substr(0, 62), QV_ERR_INVALID_SIZE},
      {priv + "00", QV_ERR_INVALID_SIZE},
      {"", QV_ERR_INVALID_SIZE},
      {"\n", QV_ERR_INVALID_SIZE},
      {"\r\n", QV_ERR_INVALID_SIZE},
      {"Private Key: " + priv, QV_ERR_INVALID_HEX},
      {keyFile + "\n\n", QV_OK},
      {keyFile + "\n" + priv, QV_ERR_INVALID_HEX},
      // keygen's third line is its prefix, the private key's own public key
      // and blanks: nothing after them, and no other key.
      {keyFile + " \t\n", QV_OK},
      {keyFile.substr(0, keyFile.size() - 64) + "8520F0098930A754748B7DDCB43EF75A0DBF3A0D26381AF4EB"
                                                "A4A98EAA9B4E6A",
       QV_OK},
      {keyFile + "Dear Bob,\n", QV_ERR_INVALID_HEX},
      {keyFile + "0", QV_ERR_INVALID_HEX},
      {keyFile + " more", QV_ERR_INVALID_HEX},
      {keyFile.substr(0, keyFile.size() - 64) + "any words at all", QV_ERR_INVALID_HEX},
      {keyFile.substr(0, keyFile.size() - 64) + "00", QV_ERR_INVALID_HEX},
      {keyFile.substr(0, keyFile.size() - 64), QV_ERR_INVALID_HEX},
      {keyFile.substr(0, keyFile.size() - 1), QV_ERR_INVALID_HEX},
      {keyFile.substr(0, keyFile.size() - 64) + priv, QV_ERR_INVALID_HEX},
  };
  const Bytes expected = bytesOf(priv);
  for (const KeyCase& c : keys) {
    std::uint8_t key[QV_KEY_BYTES];
    std::fill(std::begin(key), std::end(key), 0xaa);
    EXPECT_EQ(qv_private_key_from_text(key, c.text.data(), c.text.size()), c.status) << c.text;
    const Bytes got(std::begin(key), std::end(key));
    EXPECT_EQ(got, c.status == QV_OK ? expected : Bytes(QV_KEY_BYTES)) << c.text;
  }

  const std::string digits = "00ff10";
  struct SealedCase {
    std::string text;
    int status;
  };
  const SealedCase sealedTexts[] = {
      {digits, QV_OK},
      {digits + "\n", QV_OK},
      {"Ciphertext: " + digits + "\r\n", QV_OK},
      {"Ciphertext: " + digits, QV_OK},
      {"Ciphertext: Ciphertext: " + digits, QV_ERR_INVALID_HEX},
      {" Ciphertext: " + digits, QV_ERR_INVALID_HEX},
      {digits + "\n\n", QV_OK},
      {"Ciphertext: 00\nff\r\n 10\t\n", QV_OK},
      {"00 f f10", QV_OK},
      {digits + "\n0", QV_ERR_INVALID_HEX},
      {digits + "0", QV_ERR_INVALID_HEX},
  };
  for (const SealedCase& c : sealedTexts) {
    Bytes out(32, 0xaa);
    std::size_t length = 9;
    EXPECT_EQ(qv_sealed_from_text(out.data(), out.size(), &length, c.text.data(), c.text.size()),
              c.status)
        << c.text;
    if (c.status == QV_OK) {
      EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)),
                (Bytes{0x00, 0xff, 0x10}))
          << c.text;
    } else {
      EXPECT_EQ(length, 0u) << c.text;
      // Each text has six digits or more: what was decoded before the
      // failure is zeroed.
      EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 3, [](std::uint8_t b) { return b == 0; }))
          << c.text << ": not zeroed";
    }
  }
  // A buffer of exactly the bytes a text holds, less than half its length,
  // is read in the pass that counts the digits first: the same bytes.
  for (const SealedCase& c : sealedTexts) {
    if (c.status != QV_OK || c.text.size() / 2 <= 3) continue;
    Bytes out(3, 0xaa);
    std::size_t length = 9;
    EXPECT_EQ(qv_sealed_from_text(out.data(), out.size(), &length, c.text.data(), c.text.size()),
              QV_OK)
        << c.text;
    EXPECT_EQ(length, 3u) << c.text;
    EXPECT_EQ(out, (Bytes{0x00, 0xff, 0x10})) << c.text;
  }
  std::uint8_t small[2];
  std::size_t length = 9;
  EXPECT_EQ(qv_sealed_from_text(small, 2, &length, "Ciphertext: 001122\n", 19),
            QV_ERR_BUFFER_TOO_SMALL);
}

// Key files and sealed texts as Windows saves them read as the program
// reads them: the mark skipped, UTF-16 read as its characters, every other
// text that is not ASCII refused.
TEST(CInterface, TextsAsWindowsSavesThemRead) {
  const std::string priv = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
  const std::string pub = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
  const std::string keyFile =
      "Generated KeyPair:\nPrivate Key: " + priv + "\nPublic Key:  " + pub + "\n";
  // A long sealed text, so that UTF-16 is converted in more than one piece.
  std::string digits;
  for (int i = 0; i < 5000; ++i) digits += "00ff10";
  const Bytes sealedBytes = bytesOf(digits);
  for (const WindowsSaving saving : kWindowsSavings) {
    for (const std::string& text : {priv + "\n", keyFile}) {
      const std::string bytes = savedBy(saving, text);
      std::uint8_t key[QV_KEY_BYTES];
      EXPECT_EQ(qv_private_key_from_text(key, bytes.data(), bytes.size()), QV_OK)
          << nameOf(saving) << ": " << text;
      EXPECT_EQ(Bytes(std::begin(key), std::end(key)), bytesOf(priv)) << nameOf(saving);
    }
    for (const std::string& text : {"Ciphertext: " + digits + "\n", digits}) {
      const std::string bytes = savedBy(saving, text);
      Bytes out(sealedBytes.size());
      std::size_t length = 0;
      EXPECT_EQ(qv_sealed_from_text(out.data(), out.size(), &length, bytes.data(), bytes.size()),
                QV_OK)
          << nameOf(saving);
      EXPECT_EQ(out, sealedBytes) << nameOf(saving);
      EXPECT_EQ(length, sealedBytes.size()) << nameOf(saving);
    }
  }
  struct Case {
    std::string text;
    int status;
  };
  const Case refused[] = {
      {utf16Of(priv), QV_ERR_INVALID_HEX},
      {"\xff\xfe" + utf16Of(priv.substr(1) + "é"), QV_ERR_INVALID_HEX},
      {"\xff\xfe" + utf16Of(priv) + std::string(1, '\0'), QV_ERR_INVALID_HEX},
      {std::string("\xff\xfe\0\0", 4) + utf16Of(priv), QV_ERR_INVALID_HEX},
      {"\xef\xbb\xbf\xef\xbb\xbf" + priv, QV_ERR_INVALID_HEX},
      // Past the 1 MiB the program reads, its mark aside.
      {"\xff\xfe" + utf16Of(keyFile + std::string((1 << 19) + 1 - keyFile.size(), '\n')),
       QV_ERR_INVALID_SIZE},
      // Cut short by a byte, on the stack and on the heap.
      {"\xff\xfe" + utf16Of(keyFile).substr(1), QV_ERR_INVALID_HEX},
      {"\xfe\xff" + utf16Of(keyFile + std::string(1024, ' '), true).substr(1), QV_ERR_INVALID_HEX},
  };
  for (const Case& c : refused) {
    std::uint8_t key[QV_KEY_BYTES];
    EXPECT_EQ(qv_private_key_from_text(key, c.text.data(), c.text.size()), c.status) << c.text;
    EXPECT_EQ(Bytes(std::begin(key), std::end(key)), Bytes(QV_KEY_BYTES)) << c.text;
  }
  // UTF-16 key files are read at each end of the stack's room for them, 1024
  // characters, and up to the 1 MiB the program reads, in either byte order,
  // the key on a long line too.
  for (const std::size_t characters :
       {std::size_t{1024}, std::size_t{1025}, std::size_t{1} << 19}) {
    for (const std::string& text : {keyFile + std::string(characters - keyFile.size(), '\n'),
                                    priv + std::string(characters - priv.size() - 1, ' ') + "\n"}) {
      for (const std::string& bytes :
           {"\xff\xfe" + utf16Of(text), "\xfe\xff" + utf16Of(text, true)}) {
        std::uint8_t key[QV_KEY_BYTES];
        EXPECT_EQ(qv_private_key_from_text(key, bytes.data(), bytes.size()), QV_OK) << characters;
        EXPECT_EQ(Bytes(std::begin(key), std::end(key)), bytesOf(priv)) << characters;
      }
    }
  }
  const std::string notAscii = "\xfe\xff" + utf16Of("00ff→0", true);
  Bytes out(3, 0xaa);
  std::size_t length = 9;
  EXPECT_EQ(qv_sealed_from_text(out.data(), out.size(), &length, notAscii.data(), notAscii.size()),
            QV_ERR_INVALID_HEX);
  EXPECT_EQ(length, 0u);
}

// A UTF-16 sealed text is converted on the stack 4096 characters at a time:
// texts that end at each side of that room and of twice it read whole, in
// either byte order, with room for half the bytes or for just the digits;
// one more byte, half a character, is refused and leaves nothing.
TEST(CInterface, Utf16SealedTextsAtTheEdgesOfTheStacksRoomRead) {
  for (const std::size_t bytes : {8190, 8191, 8192, 8193, 8194, 16383, 16384, 16385, 16386}) {
    const std::size_t characters = bytes / 2;
    std::string digits;
    for (std::size_t i = 0; i + 1 < characters; i += 2) digits += i % 4 == 0 ? "a5" : "0f";
    const std::string text = digits + std::string(characters - digits.size(), '\n');
    const Bytes expected = bytesOf(digits);
    for (const bool bigEndian : {false, true}) {
      const std::string sealed = (bigEndian ? "\xfe\xff" : "\xff\xfe") + utf16Of(text, bigEndian) +
                                 std::string(bytes % 2, '0');
      for (const std::size_t capacity : {sealed.size() / 2, expected.size()}) {
        const std::string where = std::to_string(bytes) + " bytes" +
                                  (bigEndian ? ", big-endian" : "") + " into " +
                                  std::to_string(capacity);
        Bytes out(capacity, 0xaa);
        std::size_t length = 9;
        const int status =
            qv_sealed_from_text(out.data(), out.size(), &length, sealed.data(), sealed.size());
        if (bytes % 2 == 0) {
          EXPECT_EQ(status, QV_OK) << where;
          EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length)), expected)
              << where;
        } else {
          EXPECT_EQ(status, QV_ERR_INVALID_HEX) << where;
          EXPECT_EQ(length, 0u) << where;
          EXPECT_EQ(out, Bytes(capacity)) << where << ": not zeroed";
        }
      }
    }
  }
}

// The functions share no state: many threads sealing and opening at once
// each get their own message back.
TEST(CInterface, ThreadsSealAndOpenAtOnce) {
  const KeyPair alice = newKeyPair(), bob = newKeyPair();
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        const Bytes plaintext(t * 10 + static_cast<std::size_t>(round),
                              static_cast<std::uint8_t>(t));
        Bytes sealed(plaintext.size() + QV_SEAL_OVERHEAD), opened(plaintext.size());
        std::size_t sealedLength = 0, openedLength = 0;
        if (qv_seal(sealed.data(), sealed.size(), &sealedLength, alice.privateKey, bob.publicKey,
                    plaintext.data(), plaintext.size()) != QV_OK ||
            qv_open(opened.data(), opened.size(), &openedLength, bob.privateKey, alice.publicKey,
                    sealed.data(), sealedLength) != QV_OK ||
            opened != plaintext) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
}

int textKindOf(const std::string& kind) {
  return kind == "private key"  ? QV_TEXT_PRIVATE_KEY
         : kind == "public key" ? QV_TEXT_PUBLIC_KEY
                                : QV_TEXT_SEALED;
}

// What the reader of a text of `kind` gives for `text`: its status, and for
// a sealed text the message opened from it.
int readText(int kind, const std::string& text, std::string* opened) {
  std::uint8_t key[QV_KEY_BYTES];
  if (kind == QV_TEXT_PRIVATE_KEY) return qv_private_key_from_text(key, text.data(), text.size());
  if (kind == QV_TEXT_PUBLIC_KEY) return qv_public_key_from_text(key, text.data(), text.size());
  Bytes sealed(text.size() / 2);
  std::size_t length = 0;
  const int status =
      qv_sealed_from_text(sealed.data(), sealed.size(), &length, text.data(), text.size());
  if (status != QV_OK) return status;
  const nlohmann::json fixture = textFixture();
  std::uint8_t bob[QV_KEY_BYTES], alice[QV_KEY_BYTES];
  std::size_t keyLength = 0;
  const std::string bobText = fixture["bob"], aliceText = fixture["alicePublic"];
  qv_from_hex(bob, sizeof bob, &keyLength, bobText.data(), bobText.size());
  qv_from_hex(alice, sizeof alice, &keyLength, aliceText.data(), aliceText.size());
  Bytes plaintext(length);
  std::size_t plaintextLength = 0;
  const int openedStatus = qv_open(plaintext.data(), plaintext.size(), &plaintextLength, bob, alice,
                                   sealed.data(), length);
  opened->assign(plaintext.begin(),
                 plaintext.begin() + static_cast<std::ptrdiff_t>(plaintextLength));
  return openedStatus;
}

// Every row of the table of texts, as a file holds it, judged by
// qv_judge_text, its words given by qv_verdict_text, and read by the text's
// own reader with the same status: what reads opens, what does not is
// refused.
TEST(CapiTexts, EveryRowOfTheTableOfTextsIsJudgedAndReadAsItSays) {
  const std::string plaintext = textFixture()["plaintext"];
  std::size_t judged = 0;
  for (const TextCase& c : textCases()) {
    if (c.asValue) continue;  // a command-line value: the program's alone
    ++judged;
    SCOPED_TRACE(c.name);
    const int kind = textKindOf(c.kind);
    qv_verdict verdict{};
    const int status = qv_judge_text(&verdict, kind, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(status, statusNamed(c.verdict["status"]));
    EXPECT_EQ(verdict.status, status);
    EXPECT_EQ(verdict.kind, kind);
    std::string opened;
    EXPECT_EQ(readText(kind, c.bytes, &opened), status);
    std::size_t wordsLength = 1;
    char words[512];
    EXPECT_EQ(qv_verdict_text(words, sizeof words, &wordsLength, &verdict), QV_OK);
    EXPECT_EQ(std::string(words), std::string(words, wordsLength));
    if (status == QV_OK) {
      EXPECT_EQ(wordsLength, 0u);
      if (kind == QV_TEXT_SEALED) {
        EXPECT_EQ(opened, plaintext);
      }
      continue;
    }
    EXPECT_EQ(verdict.position, c.verdict["position"].get<std::size_t>());
    EXPECT_EQ(verdict.character, characterOf(c.verdict));
    EXPECT_EQ(verdict.hint, hintNamed(c.verdict["hint"]));
    if (c.verdict.contains("length")) {
      EXPECT_EQ(verdict.length, c.verdict["length"].get<std::size_t>());
    }
    EXPECT_GT(wordsLength, 0u);
  }
  EXPECT_GT(judged, 150u);
}

// The calls around a verdict: a buffer too small for its words gives their
// length, a kind or a verdict of no known kind is refused, and which bytes
// are a text.
TEST(CapiTexts, VerdictWordsKindsAndWhichBytesAreTexts) {
  qv_verdict verdict{};
  ASSERT_EQ(qv_judge_text(&verdict, QV_TEXT_SEALED, "Ciphertext: 0g", 14), QV_ERR_INVALID_HEX);
  const std::string words = "invalid hex character 'g' at position 2";
  std::size_t length = 0;
  EXPECT_EQ(qv_verdict_text(nullptr, 0, &length, &verdict), QV_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, words.size());
  std::string out(words.size() + 1, 'x');
  EXPECT_EQ(qv_verdict_text(out.data(), out.size(), &length, &verdict), QV_OK);
  EXPECT_EQ(out, words + '\0');
  // A private key's character is never written, whatever the verdict says.
  qv_verdict forged = verdict;
  forged.kind = QV_TEXT_PRIVATE_KEY;
  EXPECT_EQ(qv_verdict_text(out.data(), out.size(), &length, &forged), QV_OK);
  EXPECT_EQ(std::string(out.data(), length), "invalid hex character at position 2");
  forged.kind = 0;
  EXPECT_EQ(qv_verdict_text(out.data(), out.size(), &length, &forged), QV_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(qv_judge_text(&verdict, 4, "00", 2), QV_ERR_INVALID_ARGUMENT);
  EXPECT_EQ(qv_judge_text(nullptr, QV_TEXT_SEALED, "00", 2), QV_ERR_INVALID_ARGUMENT);

  const std::uint8_t keyBytes[32] = {0x77, 0x07, 0x6d, 0x0a, 0x73, 0x18};
  const std::string printable(32, 'k');
  const std::uint8_t marked[] = {0xff, 0xfe, '7', 0};
  EXPECT_EQ(qv_is_text(QV_TEXT_PRIVATE_KEY, keyBytes, sizeof keyBytes), 0);
  EXPECT_EQ(qv_is_text(QV_TEXT_PRIVATE_KEY, reinterpret_cast<const std::uint8_t*>(printable.data()),
                       printable.size()),
            1);
  EXPECT_EQ(qv_is_text(QV_TEXT_PUBLIC_KEY, marked, sizeof marked), 1);
  EXPECT_EQ(qv_is_text(QV_TEXT_SEALED, marked, sizeof marked), 1);
  EXPECT_EQ(qv_is_text(QV_TEXT_SEALED, keyBytes, sizeof keyBytes), 0);
  EXPECT_EQ(qv_is_text(QV_TEXT_SEALED, reinterpret_cast<const std::uint8_t*>(" 0a\r\n"), 5), 1);
  // Shorter than any sealed message, a text is a text; longer, one that
  // does not begin as the program's texts do is taken for sealed bytes.
  EXPECT_EQ(qv_is_text(QV_TEXT_SEALED, reinterpret_cast<const std::uint8_t*>(printable.data()),
                       printable.size()),
            1);
  const std::string letter(100, 'k');
  EXPECT_EQ(qv_is_text(QV_TEXT_SEALED, reinterpret_cast<const std::uint8_t*>(letter.data()),
                       letter.size()),
            0);
}

// A sealed message whose one-time key is of small order does not open, and
// the sender's key is not at fault: qv_check_public_key tells the two apart.
TEST(CapiTexts, ALowOrderOneTimeKeyIsTheMessagesFaultNotTheSendersKey) {
  const KeyPair alice = newKeyPair(), bob = newKeyPair();
  Bytes sealed = sealWithC(alice, bob, Bytes{1, 2, 3});
  std::fill_n(sealed.begin(), QV_KEY_BYTES, 0);  // the one-time key, now the point of order 1
  Bytes opened(3);
  std::size_t length = 0;
  EXPECT_EQ(qv_open(opened.data(), opened.size(), &length, bob.privateKey, alice.publicKey,
                    sealed.data(), sealed.size()),
            QV_ERR_LOW_ORDER_POINT);
  EXPECT_EQ(qv_check_public_key(alice.publicKey), QV_OK);
  const std::uint8_t zero[QV_KEY_BYTES] = {};
  EXPECT_EQ(qv_check_public_key(zero), QV_ERR_LOW_ORDER_POINT);
}

}  // namespace
