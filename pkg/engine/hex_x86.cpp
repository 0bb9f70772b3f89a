// The vector codecs of x86 processors: SSSE3 and AVX2, each compiled for its
// instructions alone and offered only when the processor has them. The
// lanes' arithmetic is hex_lanes.hpp's; here are the loads and stores, the
// unpacks that interleave a byte's two digits, and maddubs, which joins each
// pair of nibbles into a byte (high * 16 + low).
#include <immintrin.h>
#include <sodium.h>

#include "hex_codec.hpp"
#include "hex_lanes.hpp"

namespace engine::internal {
namespace {

typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef unsigned char Bytes32 __attribute__((vector_size(32)));

// 0xff when every bit of a vector's byte mask was set, 0 otherwise, with no
// branch: mask + 1 carries into the bit above exactly then.
std::uint8_t AllOf(std::uint32_t mask, unsigned bits) {
  return static_cast<std::uint8_t>(0u - static_cast<unsigned>((std::uint64_t{mask} + 1) >> bits));
}

#define QUORVALINE_SSSE3 __attribute__((target("ssse3")))
#define QUORVALINE_AVX2 __attribute__((target("avx2")))

QUORVALINE_SSSE3 void EncodeSsse3(const std::uint8_t* bytes, std::size_t size, char* out) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    Bytes16 b, highDigits, lowDigits;
    Load(b, bytes + i);
    ToDigits(b, highDigits, lowDigits);
    const auto high = reinterpret_cast<__m128i>(highDigits);
    const auto low = reinterpret_cast<__m128i>(lowDigits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(high, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(high, low));
  }
  kScalarHexCodec.encode(bytes + i, size - i, out + 2 * i);
}

QUORVALINE_SSSE3 std::uint8_t DecodeSsse3(const char* digits, std::size_t size, std::uint8_t* out) {
  const __m128i pairs = _mm_set1_epi16(0x0110);  // the high digit times 16, the low times 1
  Bytes16 valid = ~Bytes16{};
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    Bytes16 first, second;
    LoadNibbles(digits + 2 * i, first, second, valid);
    const auto a = reinterpret_cast<__m128i>(first);
    const auto b = reinterpret_cast<__m128i>(second);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_maddubs_epi16(a, pairs), _mm_maddubs_epi16(b, pairs)));
  }
  const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(valid)));
  return AllOf(mask, 16) & kScalarHexCodec.decode(digits + 2 * i, size - i, out + i);
}

QUORVALINE_AVX2 void EncodeAvx2(const std::uint8_t* bytes, std::size_t size, char* out) {
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    Bytes32 b, highDigits, lowDigits;
    Load(b, bytes + i);
    ToDigits(b, highDigits, lowDigits);
    const auto high = reinterpret_cast<__m256i>(highDigits);
    const auto low = reinterpret_cast<__m256i>(lowDigits);
    // The unpacks interleave within each 128-bit half; the permutes put
    // the halves back in order.
    const __m256i first = _mm256_unpacklo_epi8(high, low);
    const __m256i second = _mm256_unpackhi_epi8(high, low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                        _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32),
                        _mm256_permute2x128_si256(first, second, 0x31));
  }
  EncodeSsse3(bytes + i, size - i, out + 2 * i);
}

QUORVALINE_AVX2 std::uint8_t DecodeAvx2(const char* digits, std::size_t size, std::uint8_t* out) {
  const __m256i pairs = _mm256_set1_epi16(0x0110);
  Bytes32 valid = ~Bytes32{};
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    Bytes32 first, second;
    LoadNibbles(digits + 2 * i, first, second, valid);
    const auto a = reinterpret_cast<__m256i>(first);
    const auto b = reinterpret_cast<__m256i>(second);
    // The pack works within each 128-bit half; the permute puts the four
    // quarters back in order.
    const __m256i packed =
        _mm256_packus_epi16(_mm256_maddubs_epi16(a, pairs), _mm256_maddubs_epi16(b, pairs));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(packed, 0xd8));
  }
  const auto mask =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(valid)));
  return AllOf(mask, 32) & DecodeSsse3(digits + 2 * i, size - i, out + i);
}

const HexCodec kSsse3{"ssse3", EncodeSsse3, DecodeSsse3};
const HexCodec kAvx2{"avx2", EncodeAvx2, DecodeAvx2};

}  // namespace

// libsodium has asked the processor already, and the operating system too
// (whether it saves the AVX registers), to choose its own code.
std::span<const HexCodec* const> VectorHexCodecs() {
  static const HexCodec* const kBoth[] = {&kAvx2, &kSsse3};
  if (sodium_init() < 0) return {};
  if (sodium_runtime_has_avx2()) return kBoth;
  if (sodium_runtime_has_ssse3()) return std::span(kBoth).subspan(1);
  return {};
}

}  // namespace engine::internal
