// The loops under the hexadecimal codec of hex.hpp, one set for each kind of
// processor: the scalar code everywhere, and vector code where the processor
// the program runs on has it (SSSE3 and AVX2 on x86, NEON on arm64, SIMD128
// on WebAssembly), chosen once, at run time. Every codec is the scalar one's equal, byte for byte,
// and works in constant time: no branch and no table lookup depends on a
// byte or a digit, only on sizes. Internal to the engine and its tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine::internal {

struct HexCodec {
  std::string_view name;
  // Writes the 2 * size lower-case digits of `bytes` to `out`, reading each
  // byte before it stores that byte's digits: one byte may be encoded onto
  // itself, `out` at `bytes`.
  void (*encode)(const std::uint8_t* bytes, std::size_t size, char* out);
  // Decodes the 2 * size characters of `digits` into `out`'s size bytes and
  // gives 0xff when each was a digit of either case, 0 otherwise. It may run
  // in place, `out` at `digits`: no byte is stored before its digits are read.
  std::uint8_t (*decode)(const char* digits, std::size_t size, std::uint8_t* out);
};

// The reference, and what every vector codec leaves to it: the bytes after
// the last whole vector.
extern const HexCodec kScalarHexCodec;

// The vector codecs the processor at hand runs, fastest first. Defined by
// the file for the processor's architecture: hex_x86.cpp, hex_arm64.cpp,
// hex_wasm32.cpp, or hex_portable.cpp, which has none.
std::span<const HexCodec* const> VectorHexCodecs();

// The codec HexEncodeTo and HexDecodeDigits use: the fastest one, unless
// UseHexCodec chose another.
const HexCodec& ActiveHexCodec();

// For the tests, which run each codec in turn through the whole codec.
void UseHexCodec(const HexCodec& codec);

}  // namespace engine::internal
