// Sealing and opening give the right result however the output overlaps the
// input, in the engine and through the C interface: each result is checked
// against one made without overlap. A failure zeroes the output, overlap or
// not, and a buffer of the wrong size is refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine.hpp"
#include "hex_values.hpp"
#include "quorvaline.h"

namespace {

using engine::Bytes;

// Alice is the sender and Bob the recipient in each test, so sealing takes Alice's private key
// with Bob's public key, and opening takes Bob's private key with Alice's public key.
const std::string kAlicePriv = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
const std::string kAlicePub = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
const std::string kBobPriv = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";
const std::string kBobPub = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";

// An empty message, a single byte and sizes up to 1 MiB, so that messages both shorter and far
// longer than the offsets below are tried.
const std::size_t kSizes[] = {0, 1, 57, 4096, std::size_t{1} << 20};
// Where the input starts, counted from the output's start.
const std::ptrdiff_t kSealOffsets[] = {-100, -72, -1, 0, 1, 56, 71, 72, 73, 200};
// The input is now the sealed message and the output the plaintext. At -56 the 56-byte header ends
// exactly where the output starts.
const std::ptrdiff_t kOpenOffsets[] = {-100, -72, -56, -1, 0, 1, 55, 56, 57, 71, 72, 200};

// The bytes run 3, 10, 17 and so on, cut to eight bits. As 7 is odd, the pattern repeats only
// after 256 bytes, so text shifted by less than that does not compare equal.
Bytes plaintextOf(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

// One buffer holding an output and an input `offset` bytes after the
// output's start (before it, when negative).
struct Shared {
  Bytes buffer;
  std::size_t output, input;
  // The lower of the two regions starts at index 0 and the other at the distance between them:
  // offset -100 gives output 100 and input 0, offset 72 gives output 0 and input 72. The 400 spare
  // bytes keep both regions inside the buffer for offsets up to 200 either way. The fill is not
  // zero, so untouched bytes cannot pass for zeroed ones.
  Shared(std::size_t outputSize, std::size_t inputSize, std::ptrdiff_t offset)
      : buffer(outputSize + inputSize + 400, 0xee),
        output(offset < 0 ? static_cast<std::size_t>(-offset) : 0),
        input(offset < 0 ? 0 : static_cast<std::size_t>(offset)) {}
  std::uint8_t* out() { return buffer.data() + output; }
  std::uint8_t* in() { return buffer.data() + input; }
};

std::string where(std::size_t size, std::ptrdiff_t offset) {
  return std::to_string(size) + " bytes, input at output + " + std::to_string(offset);
}

// Takes the message in a vector of its own and lets Decrypt return another, so this check does not
// itself depend on overlap. A failed open is recorded and becomes empty bytes; for an empty
// plaintext only that recorded failure tells the two apart.
Bytes openedWithoutOverlap(const Bytes& sealed) {
  auto opened = engine::Engine{}.Decrypt(privateKeyOf(kBobPriv), publicKeyOf(kAlicePub), sealed);
  EXPECT_TRUE(opened.has_value());
  return opened.value_or(Bytes{});
}

TEST(Overlap, EncryptIntoSealsFromAnyOverlappingPlaintext) {
  const auto sender = privateKeyOf(kAlicePriv);
  const auto recipient = publicKeyOf(kBobPub);
  for (std::size_t size : kSizes) {
    const Bytes plaintext = plaintextOf(size);
    for (std::ptrdiff_t offset : kSealOffsets) {
      // A new buffer for each offset, since sealing may overwrite the plaintext it reads.
      Shared shared(size + engine::kSealOverhead, size, offset);
      std::copy(plaintext.begin(), plaintext.end(), shared.in());
      const std::span<std::uint8_t> sealed(shared.out(), size + engine::kSealOverhead);
      ASSERT_TRUE(engine::Engine{}.EncryptInto(sender, recipient, {shared.in(), size}, sealed))
          << where(size, offset);
      // The test supplies neither the one-time key nor the nonce, so it cannot predict the sealed
      // bytes; it opens them and compares the plaintext instead.
      EXPECT_EQ(openedWithoutOverlap(Bytes(sealed.begin(), sealed.end())), plaintext)
          << where(size, offset);
    }
  }
}

TEST(Overlap, DecryptIntoOpensIntoAnyOverlappingOutput) {
  const auto recipient = privateKeyOf(kBobPriv);
  const auto sender = publicKeyOf(kAlicePub);
  for (std::size_t size : kSizes) {
    const Bytes plaintext = plaintextOf(size);
    const Bytes sealed =
        engine::Engine{}.Encrypt(privateKeyOf(kAlicePriv), publicKeyOf(kBobPub), plaintext).value();
    // Changing one bit of the last byte makes authentication fail. There is a last byte even for
    // an empty plaintext, because a sealed message always carries the overhead.
    Bytes altered = sealed;
    altered.back() ^= 1;
    for (std::ptrdiff_t offset : kOpenOffsets) {
      // Both list elements must have the same pointer type for the loop to compile, hence the
      // cast. The address then tells which result to expect: only the message at &sealed may open.
      for (const Bytes* message : {&sealed, static_cast<const Bytes*>(&altered)}) {
        Shared shared(size, sealed.size(), offset);
        std::memcpy(shared.in(), message->data(), message->size());
        const std::span<std::uint8_t> output(shared.out(), size);
        const auto opened =
            engine::Engine{}.DecryptInto(recipient, sender, {shared.in(), message->size()}, output);
        ASSERT_EQ(opened.has_value(), message == &sealed) << where(size, offset);
        const Bytes got(output.begin(), output.end());
        // On failure the whole output must be zero. It held the 0xee fill or bytes of the sealed
        // message before, so zeros here were written by the call.
        EXPECT_EQ(got, message == &sealed ? plaintext : Bytes(size)) << where(size, offset);
      }
    }
  }
}

TEST(Overlap, QvSealAndQvOpenWorkInPlace) {
  std::uint8_t alicePriv[32], alicePub[32], bobPriv[32], bobPub[32];
  std::memcpy(alicePriv, bytesOf(kAlicePriv).data(), 32);
  std::memcpy(alicePub, bytesOf(kAlicePub).data(), 32);
  std::memcpy(bobPriv, bytesOf(kBobPriv).data(), 32);
  std::memcpy(bobPub, bytesOf(kBobPub).data(), 32);
  for (std::size_t size : kSizes) {
    const Bytes plaintext = plaintextOf(size);
    for (std::ptrdiff_t offset : {0, 1, 56, 72}) {
      // One buffer serves both directions: the plaintext at `offset` is sealed to the start of the
      // buffer, then opened back to where it came from. The 200 extra bytes leave room for the
      // overhead and for the largest offset, 72.
      Bytes buffer(size + 200, 0xee);
      std::copy(plaintext.begin(), plaintext.end(), buffer.begin() + offset);
      std::size_t sealedLength = 0, openedLength = 0;
      ASSERT_EQ(qv_seal(buffer.data(), size + QV_SEAL_OVERHEAD, &sealedLength, alicePriv, bobPub,
                        buffer.data() + offset, size),
                QV_OK)
          << where(size, offset);
      // This copy has to be taken before qv_open, whose output lands on top of the message in the
      // buffer.
      const Bytes sealed(buffer.begin(),
                         buffer.begin() + static_cast<std::ptrdiff_t>(sealedLength));
      EXPECT_EQ(openedWithoutOverlap(sealed), plaintext) << where(size, offset);
      ASSERT_EQ(qv_open(buffer.data() + offset, size, &openedLength, bobPriv, alicePub,
                        buffer.data(), sealedLength),
                QV_OK)
          << where(size, offset);
      EXPECT_EQ(openedLength, size);
      EXPECT_TRUE(std::equal(plaintext.begin(), plaintext.end(), buffer.begin() + offset))
          << where(size, offset);
    }
  }
}

TEST(Overlap, BuffersOfTheWrongSizeAreRefusedAndLeftAsTheyWere) {
  const auto sender = privateKeyOf(kAlicePriv);
  const auto recipient = publicKeyOf(kBobPub);
  const Bytes plaintext = plaintextOf(57);
  const Bytes sealed = engine::Engine{}.Encrypt(sender, recipient, plaintext).value();
  // One byte too few and one too many: EncryptInto wants the exact size, so a larger output is
  // refused as well.
  for (std::size_t size : {plaintext.size() + engine::kSealOverhead - 1,
                           plaintext.size() + engine::kSealOverhead + 1}) {
    Bytes output(size, 0xee);
    const auto done = engine::Engine{}.EncryptInto(sender, recipient, plaintext, output);
    ASSERT_FALSE(done) << size;
    EXPECT_EQ(done.error(), engine::ErrorCode::kInvalidSize) << size;
    // The fill must survive. A wrong size is the failure that does not zero the output, unlike a
    // failed seal or open.
    EXPECT_EQ(output, Bytes(size, 0xee)) << size;
  }
  for (std::size_t size : {plaintext.size() - 1, plaintext.size() + 1}) {
    Bytes output(size, 0xee);
    const auto opened = engine::Engine{}.DecryptInto(privateKeyOf(kBobPriv), publicKeyOf(kAlicePub),
                                                     sealed, output);
    ASSERT_FALSE(opened) << size;
    EXPECT_EQ(opened.error(), engine::ErrorCode::kInvalidSize) << size;
    EXPECT_EQ(output, Bytes(size, 0xee)) << size;
  }
}

TEST(Overlap, AFailedSealZeroesTheOutput) {
  // The size is exactly right for the three plaintext bytes, so the call gets past the size check
  // and fails on the recipient key instead.
  Bytes output(engine::kSealOverhead + 3, 0xee);
  const auto done = engine::Engine{}.EncryptInto(
      privateKeyOf(kAlicePriv), publicKeyOf(std::string(64, '0')), plaintextOf(3), output);
  ASSERT_FALSE(done);
  EXPECT_EQ(output, Bytes(output.size()));
}

}  // namespace
