// The vector codec of WebAssembly, SIMD128, which every engine the module
// runs in has. The lanes' arithmetic is hex_lanes.hpp's; shuffles with
// fixed lanes interleave a byte's two digits and split them again. The
// bytes after the last whole vector go through one more vector, copied in
// and out, so that each byte is read once and nothing depends on a byte but
// the bytes computed from it.
#include <wasm_simd128.h>

#include <cstring>

#include "hex_codec.hpp"
#include "hex_lanes.hpp"

namespace engine::internal {
namespace {

typedef unsigned char Bytes16 __attribute__((vector_size(16)));

// The 32 digits of the 16 bytes at `from` to `out`.
[[gnu::always_inline]] inline void EncodeVector(const void* from, char* out) {
  Bytes16 b, highDigits, lowDigits;
  Load(b, from);
  ToDigits(b, highDigits, lowDigits);
  const auto high = reinterpret_cast<v128_t>(highDigits);
  const auto low = reinterpret_cast<v128_t>(lowDigits);
  wasm_v128_store(
      out, wasm_i8x16_shuffle(high, low, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
  wasm_v128_store(out + 16, wasm_i8x16_shuffle(high, low, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13,
                                               29, 14, 30, 15, 31));
}

// The 16 bytes of the 32 characters at `from` to `out`; clears the lanes of
// `valid` whose characters were not digits.
[[gnu::always_inline]] inline void DecodeVector(const char* from, std::uint8_t* out,
                                                Bytes16& valid) {
  Bytes16 first, second;
  LoadNibbles(from, first, second, valid);
  const auto a = reinterpret_cast<v128_t>(first);
  const auto b = reinterpret_cast<v128_t>(second);
  const v128_t high =
      wasm_i8x16_shuffle(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const v128_t low =
      wasm_i8x16_shuffle(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  wasm_v128_store(out, wasm_v128_or(wasm_i8x16_shl(high, 4), low));
}

void EncodeSimd128(const std::uint8_t* bytes, std::size_t size, char* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) EncodeVector(bytes + i, out + 2 * i);
  if (i == size) return;
  std::uint8_t last[16] = {};
  char digits[32];
  std::memcpy(last, bytes + i, size - i);
  EncodeVector(last, digits);
  std::memcpy(out + 2 * i, digits, 2 * (size - i));
}

std::uint8_t DecodeSimd128(const char* digits, std::size_t size, std::uint8_t* out) {
  Bytes16 valid = ~Bytes16{};
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) DecodeVector(digits + 2 * i, out + i, valid);
  if (i != size) {
    char last[32];
    std::memset(last, '0', sizeof last);
    std::memcpy(last, digits + 2 * i, 2 * (size - i));
    std::uint8_t bytes[16];
    DecodeVector(last, bytes, valid);
    std::memcpy(out + i, bytes, size - i);
  }
  return static_cast<std::uint8_t>(
      0u - static_cast<unsigned>(wasm_i8x16_all_true(reinterpret_cast<v128_t>(valid))));
}

const HexCodec kSimd128{"simd128", EncodeSimd128, DecodeSimd128};

}  // namespace

std::span<const HexCodec* const> VectorHexCodecs() {
  static const HexCodec* const kCodecs[] = {&kSimd128};
  return kCodecs;
}

}  // namespace engine::internal
