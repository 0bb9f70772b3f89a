// The C interface: the same sealed messages as the C++ engine, buffers of
// every size, and failures that leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine.hpp"
#include "quorvaline.h"
#include "support.hpp"

namespace {

using engine::Bytes;

// Plain arrays of the size the C functions expect, which also convert to the spans that the
// engine's FromBytes takes.
struct KeyPair {
  std::uint8_t privateKey[QV_KEY_BYTES];
  std::uint8_t publicKey[QV_KEY_BYTES];
};

KeyPair newKeyPair() {
  KeyPair pair;
  EXPECT_EQ(qv_keygen(pair.privateKey, pair.publicKey), QV_OK);
  return pair;
}

// Gives qv_seal a buffer of exactly the size needed. The length starts at 1, a value no sealed
// message can have, so the check shows that the call wrote it.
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

  // Each side opens what the other sealed, once in each direction: Alice to Bob sealed in C, then
  // Bob to Alice sealed by the engine. A difference in message layout or in key derivation would
  // make one of them fail.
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

  // Starts at 1 so that the 0 expected below must have been written by the call. An empty
  // plaintext needs no room, and qv_open then takes a null output with a capacity of 0.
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
  // One byte short of what the message needs, filled with a pattern that would show a partial
  // write.
  Bytes sealed(plaintext.size() + QV_SEAL_OVERHEAD - 1, 0xaa);
  std::size_t length = 1;
  EXPECT_EQ(qv_seal(sealed.data(), sealed.size(), &length, alice.privateKey, bob.publicKey,
                    plaintext.data(), plaintext.size()),
            QV_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 0u);
  EXPECT_TRUE(std::all_of(sealed.begin(), sealed.end(), [](std::uint8_t b) { return b == 0xaa; }));
  // Adding the overhead to SIZE_MAX - 10 wraps around to the overhead less 11, a small number that
  // would seem to fit. The call must refuse such a length without reading that far, since the
  // plaintext holds only 100 bytes.
  EXPECT_EQ(qv_seal(sealed.data(), SIZE_MAX, &length, alice.privateKey, bob.publicKey,
                    plaintext.data(), SIZE_MAX - 10),
            QV_ERR_BUFFER_TOO_SMALL);

  const Bytes good = sealWithC(alice, bob, plaintext);
  // The plaintext needs 100 bytes and this has 99.
  Bytes opened(plaintext.size() - 1);
  EXPECT_EQ(qv_open(opened.data(), opened.size(), &length, bob.privateKey, alice.publicKey,
                    good.data(), good.size()),
            QV_ERR_BUFFER_TOO_SMALL);
  EXPECT_EQ(length, 0u);
}

// One way of spoiling a good message, with the status it must give. The changes are applied to a
// fresh copy: first the cut, then the flipped byte, then the replaced header key.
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
  // The 56-byte header marks the border between two statuses: 55 bytes are too short to be a
  // message, while 56 bytes are read as one and fail authentication.
  for (const FailureCase& c : cases) {
    Bytes sealed(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(c.keep));
    if (c.flipAt >= 0) sealed[static_cast<std::size_t>(c.flipAt)] ^= 1;
    // The first 32 bytes are the sender's one-time public key. The status expected for this case
    // shows that the key itself is refused, not merely the tag.
    if (c.lowOrderHeader) std::fill_n(sealed.begin(), 32, 0);
    Bytes opened(plaintext.size(), 0xaa);
    std::size_t length = 1;
    EXPECT_EQ(
        qv_open(opened.data(), opened.size(), &length, bob.privateKey,
                c.wrongSender ? carol.publicKey : alice.publicKey, sealed.data(), sealed.size()),
        c.status)
        << c.what;
    EXPECT_EQ(length, 0u) << c.what;
    // The plaintext length that the cut message implies, which is as far as the output must be
    // zeroed. With one byte cut off, that is 63 of the 64 bytes. For the two header cases it is 0,
    // so the check below covers nothing and only the status and length count.
    const std::size_t room = c.keep >= QV_SEAL_OVERHEAD ? c.keep - QV_SEAL_OVERHEAD : 0;
    EXPECT_TRUE(std::all_of(opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(room),
                            [](std::uint8_t b) { return b == 0; }))
        << c.what << ": the plaintext buffer was not cleared";
  }
}

TEST(CInterface, SealingToALowOrderKeyLeavesNoSealedMessage) {
  const KeyPair alice = newKeyPair();
  // The remaining bytes are zero, so this is the little-endian coordinate 1, a point of low order
  // on Curve25519.
  const std::uint8_t lowOrder[QV_KEY_BYTES] = {1};
  Bytes sealed(QV_SEAL_OVERHEAD + 1, 0xaa);
  std::size_t length = 1;
  const std::uint8_t byte = 'x';
  EXPECT_EQ(qv_seal(sealed.data(), sealed.size(), &length, alice.privateKey, lowOrder, &byte, 1),
            QV_ERR_LOW_ORDER_POINT);
  EXPECT_EQ(length, 0u);
  // The buffer is large enough, so the call fails after the size check. The fill must then be
  // gone, whereas a buffer that is too small keeps its contents.
  EXPECT_TRUE(std::all_of(sealed.begin(), sealed.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(CInterface, EveryStatusHasItsOwnText) {
  std::vector<std::string> texts;
  // Relies on the status codes being consecutive, with QV_ERR_OUT_OF_MEMORY the lowest and QV_OK
  // the highest. A new code below that one is not covered until the loop starts from it.
  for (int status = QV_ERR_OUT_OF_MEMORY; status <= QV_OK; ++status) {
    ASSERT_NE(qv_status_text(status), nullptr);
    texts.emplace_back(qv_status_text(status));
  }
  // std::unique finds only neighbouring duplicates, so the texts are sorted first; it returns
  // end() when no two are equal.
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
  EXPECT_STREQ(qv_status_text(1), "unknown status");
  EXPECT_STREQ(qv_status_text(QV_OK), "success");
  EXPECT_STREQ(qv_version(), QUORVALINE_VERSION);
}

// The functions share no state: many threads sealing and opening at once
// each get their own message back.
TEST(CInterface, ThreadsSealAndOpenAtOnce) {
  const KeyPair alice = newKeyPair(), bob = newKeyPair();
  std::vector<std::thread> threads;
  // One counter for each thread. Each thread writes only its own element, so no lock is needed,
  // and the main thread reads them after the joins.
  std::vector<int> failures(8, 0);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    // `t` is captured by value because the loop goes on changing it while the thread runs.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 40; ++round) {
        // Lengths run from 0, in thread 0, to 7 * 10 + 39 = 109, in thread 7. The bytes hold the
        // thread's number, so a message that ended up in another thread would show.
        const Bytes plaintext(t * 10 + static_cast<std::size_t>(round),
                              static_cast<std::uint8_t>(t));
        Bytes sealed(plaintext.size() + QV_SEAL_OVERHEAD), opened(plaintext.size());
        std::size_t sealedLength = 0, openedLength = 0;
        // The order matters: the message is opened only if sealing succeeded, and the plaintext
        // compared only if opening did. Each round adds at most one failure.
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
  // Joining comes before the counters are read and before the keys and vectors that the threads
  // use by reference go out of scope.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
}

}  // namespace
