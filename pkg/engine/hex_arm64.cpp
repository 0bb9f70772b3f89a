// The vector codec of arm64 processors, all of which have NEON. The lanes'
// arithmetic is hex_lanes.hpp's; vld2q and vst2q split and join the high
// and low digits of each byte.
#include <arm_neon.h>

#include "hex_codec.hpp"
#include "hex_lanes.hpp"

namespace engine::internal {
namespace {

void EncodeNeon(const std::uint8_t* bytes, std::size_t size, char* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const uint8x16_t b = vld1q_u8(bytes + i);
    uint8x16x2_t digits = {{vshrq_n_u8(b, 4), vandq_u8(b, vdupq_n_u8(0x0f))}};
    ToDigits(digits.val[0]);
    ToDigits(digits.val[1]);
    vst2q_u8(reinterpret_cast<std::uint8_t*>(out + 2 * i), digits);
  }
  kScalarHexCodec.encode(bytes + i, size - i, out + 2 * i);
}

std::uint8_t DecodeNeon(const char* digits, std::size_t size, std::uint8_t* out) {
  uint8x16_t valid = vdupq_n_u8(0xff);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    uint8x16x2_t pair = vld2q_u8(reinterpret_cast<const std::uint8_t*>(digits + 2 * i));
    ToNibbles(pair.val[0], valid);
    ToNibbles(pair.val[1], valid);
    vst1q_u8(out + i, vorrq_u8(vshlq_n_u8(pair.val[0], 4), pair.val[1]));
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
