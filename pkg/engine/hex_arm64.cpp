// The vector codec of arm64 processors, all of which have NEON.
//
// A character c is a digit when c - '0' is below 10, or a letter when
// (c | 0x20) - 'a' is below 6, unsigned, compared lane by lane, so that
// nothing branches on a character. vld2q and vst2q split and join the high
// and low digits of each byte.
#include <arm_neon.h>

#include "hex_codec.hpp"

namespace engine::internal {
namespace {

uint8x16_t DigitsOf(uint8x16_t nibbles) {
  const uint8x16_t letters = vcgtq_u8(nibbles, vdupq_n_u8(9));
  return vaddq_u8(vaddq_u8(nibbles, vdupq_n_u8('0')),
                  vandq_u8(letters, vdupq_n_u8('a' - '0' - 10)));
}

void EncodeNeon(const std::uint8_t* bytes, std::size_t size, char* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const uint8x16_t b = vld1q_u8(bytes + i);
    const uint8x16x2_t digits = {
        {DigitsOf(vshrq_n_u8(b, 4)), DigitsOf(vandq_u8(b, vdupq_n_u8(0x0f)))}};
    vst2q_u8(reinterpret_cast<std::uint8_t*>(out + 2 * i), digits);
  }
  kScalarHexCodec.encode(bytes + i, size - i, out + 2 * i);
}

uint8x16_t NibblesOf(uint8x16_t c, uint8x16_t& valid) {
  const uint8x16_t number = vsubq_u8(c, vdupq_n_u8('0'));
  const uint8x16_t isNumber = vcltq_u8(number, vdupq_n_u8(10));
  const uint8x16_t letter = vsubq_u8(vorrq_u8(c, vdupq_n_u8(0x20)), vdupq_n_u8('a'));
  const uint8x16_t isLetter = vcltq_u8(letter, vdupq_n_u8(6));
  valid = vandq_u8(valid, vorrq_u8(isNumber, isLetter));
  return vorrq_u8(vandq_u8(number, isNumber), vandq_u8(vaddq_u8(letter, vdupq_n_u8(10)), isLetter));
}

std::uint8_t DecodeNeon(const char* digits, std::size_t size, std::uint8_t* out) {
  uint8x16_t valid = vdupq_n_u8(0xff);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const uint8x16x2_t pair = vld2q_u8(reinterpret_cast<const std::uint8_t*>(digits + 2 * i));
    const uint8x16_t high = NibblesOf(pair.val[0], valid);
    const uint8x16_t low = NibblesOf(pair.val[1], valid);
    vst1q_u8(out + i, vorrq_u8(vshlq_n_u8(high, 4), low));
  }
  // The least lane is 0xff exactly when all are, and then adding 1 carries
  // into bit 8: no branch.
  const unsigned least = vminvq_u8(valid);
  const auto all = static_cast<std::uint8_t>(0u - ((least + 1) >> 8));
  return all & kScalarHexCodec.decode(digits + 2 * i, size - i, out + i);
}

const HexCodec kNeon{"neon", EncodeNeon, DecodeNeon};

}  // namespace

std::span<const HexCodec* const> VectorHexCodecs() {
  static const HexCodec* const kCodecs[] = {&kNeon};
  return kCodecs;
}

}  // namespace engine::internal
