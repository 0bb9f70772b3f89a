// The C interface reading what the program writes.
#include <gtest/gtest.h>

#include <string>

#include "engine.hpp"
#include "process.hpp"
#include "quorvaline.h"

namespace {

using engine::Bytes;

// What keygen and encrypt write, read back through the text calls, opens.
TEST(CInterface, TheProgramsOutputOpensThroughTheTextCalls) {
  const ProcessResult alice = runProcess(QUORVALINE_BINARY, {"keygen"});
  const ProcessResult bob = runProcess(QUORVALINE_BINARY, {"keygen"});
  const auto publicKeyText = [](const std::string& keyFile) {
    // The label with its two spaces is 13 characters, and the 64 after it are the hex digits of a
    // 32-byte key.
    return keyFile.substr(keyFile.find("Public Key:  ") + 13, 64);
  };
  // Both "-" arguments draw on one input, so the whole key text goes first and the message follows
  // it directly.
  const ProcessResult sealed = runProcess(
      QUORVALINE_BINARY,
      {"encrypt", "-sender-priv", "-", "-recipient-pub", publicKeyText(bob.out), "-msg", "-"},
      {alice.out + "through C", ""});
  ASSERT_EQ(sealed.status, 0) << sealed.err;

  std::uint8_t bobPriv[QV_KEY_BYTES], alicePub[QV_KEY_BYTES];
  // Bob's keygen output goes in whole, since the reader finds the private key among its lines.
  ASSERT_EQ(qv_private_key_from_text(bobPriv, bob.out.data(), bob.out.size()), QV_OK);
  std::size_t length = 0;
  const std::string alicePubText = publicKeyText(alice.out);
  ASSERT_EQ(qv_from_hex(alicePub, sizeof alicePub, &length, alicePubText.data(), 64), QV_OK);
  // Two digits make a byte, so half the text's length is always room enough; a prefix or line end
  // only adds spare bytes.
  Bytes message(sealed.out.size() / 2);
  ASSERT_EQ(qv_sealed_from_text(message.data(), message.size(), &length, sealed.out.data(),
                                sealed.out.size()),
            QV_OK);
  // Sized from the decoded length, not the buffer's: 81 sealed bytes less 72 of overhead leave the
  // 9 of the message.
  Bytes opened(length - QV_SEAL_OVERHEAD);
  std::size_t openedLength = 0;
  ASSERT_EQ(qv_open(opened.data(), opened.size(), &openedLength, bobPriv, alicePub, message.data(),
                    length),
            QV_OK);
  EXPECT_EQ(std::string(opened.begin(), opened.end()), "through C");
}

}  // namespace
