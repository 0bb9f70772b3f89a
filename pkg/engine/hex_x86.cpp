// The vector codecs of x86 processors: SSSE3 and AVX2, each compiled for its
// instructions alone and offered only when the processor has them.
//
// A character c is a digit when c - '0' is below 10, or a letter when
// (c | 0x20) - 'a' is below 6, unsigned: compared with min(x, limit) == x,
// lane by lane, so that nothing branches on a character. maddubs joins each
// pair of nibbles into a byte (high * 16 + low).
#include <immintrin.h>
#include <sodium.h>

#include "hex_codec.hpp"

namespace engine::internal {
namespace {

// 0xff when every bit of a vector's byte mask was set, 0 otherwise, with no
// branch: mask + 1 carries into the bit above exactly then.
std::uint8_t AllOf(std::uint32_t mask, unsigned bits) {
  return static_cast<std::uint8_t>(0u - static_cast<unsigned>((std::uint64_t{mask} + 1) >> bits));
}

#define QUORVALINE_SSSE3 __attribute__((target("ssse3")))
#define QUORVALINE_AVX2 __attribute__((target("avx2")))

QUORVALINE_SSSE3 __m128i DigitsOf(__m128i nibbles) {
  const __m128i letters = _mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9));
  return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')),
                      _mm_and_si128(letters, _mm_set1_epi8('a' - '0' - 10)));
}

QUORVALINE_SSSE3 void EncodeSsse3(const std::uint8_t* bytes, std::size_t size, char* out) {
  const __m128i low = _mm_set1_epi8(0x0f);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i high = DigitsOf(_mm_and_si128(_mm_srli_epi16(b, 4), low));
    const __m128i rest = DigitsOf(_mm_and_si128(b, low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi8(high, rest));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), _mm_unpackhi_epi8(high, rest));
  }
  kScalarHexCodec.encode(bytes + i, size - i, out + 2 * i);
}

QUORVALINE_SSSE3 __m128i NibblesOf(__m128i c, __m128i& valid) {
  const __m128i number = _mm_sub_epi8(c, _mm_set1_epi8('0'));
  const __m128i isNumber = _mm_cmpeq_epi8(_mm_min_epu8(number, _mm_set1_epi8(9)), number);
  const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
  const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  valid = _mm_and_si128(valid, _mm_or_si128(isNumber, isLetter));
  return _mm_or_si128(_mm_and_si128(number, isNumber),
                      _mm_and_si128(_mm_add_epi8(letter, _mm_set1_epi8(10)), isLetter));
}

QUORVALINE_SSSE3 std::uint8_t DecodeSsse3(const char* digits, std::size_t size, std::uint8_t* out) {
  const __m128i pairs = _mm_set1_epi16(0x0110);  // the high digit times 16, the low times 1
  __m128i valid = _mm_set1_epi8(-1);
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const char* from = digits + 2 * i;
    const __m128i a = NibblesOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), valid);
    const __m128i b =
        NibblesOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)), valid);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_packus_epi16(_mm_maddubs_epi16(a, pairs), _mm_maddubs_epi16(b, pairs)));
  }
  const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(valid));
  return AllOf(mask, 16) & kScalarHexCodec.decode(digits + 2 * i, size - i, out + i);
}

QUORVALINE_AVX2 __m256i DigitsOf(__m256i nibbles) {
  const __m256i letters = _mm256_cmpgt_epi8(nibbles, _mm256_set1_epi8(9));
  return _mm256_add_epi8(_mm256_add_epi8(nibbles, _mm256_set1_epi8('0')),
                         _mm256_and_si256(letters, _mm256_set1_epi8('a' - '0' - 10)));
}

QUORVALINE_AVX2 void EncodeAvx2(const std::uint8_t* bytes, std::size_t size, char* out) {
  const __m256i low = _mm256_set1_epi8(0x0f);
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    const __m256i high = DigitsOf(_mm256_and_si256(_mm256_srli_epi16(b, 4), low));
    const __m256i rest = DigitsOf(_mm256_and_si256(b, low));
    // The unpacks interleave within each 128-bit half; the permutes put
    // the halves back in order.
    const __m256i first = _mm256_unpacklo_epi8(high, rest);
    const __m256i second = _mm256_unpackhi_epi8(high, rest);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                        _mm256_permute2x128_si256(first, second, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i + 32),
                        _mm256_permute2x128_si256(first, second, 0x31));
  }
  EncodeSsse3(bytes + i, size - i, out + 2 * i);
}

QUORVALINE_AVX2 __m256i NibblesOf(__m256i c, __m256i& valid) {
  const __m256i number = _mm256_sub_epi8(c, _mm256_set1_epi8('0'));
  const __m256i isNumber = _mm256_cmpeq_epi8(_mm256_min_epu8(number, _mm256_set1_epi8(9)), number);
  const __m256i letter =
      _mm256_sub_epi8(_mm256_or_si256(c, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
  const __m256i isLetter = _mm256_cmpeq_epi8(_mm256_min_epu8(letter, _mm256_set1_epi8(5)), letter);
  valid = _mm256_and_si256(valid, _mm256_or_si256(isNumber, isLetter));
  return _mm256_or_si256(_mm256_and_si256(number, isNumber),
                         _mm256_and_si256(_mm256_add_epi8(letter, _mm256_set1_epi8(10)), isLetter));
}

QUORVALINE_AVX2 std::uint8_t DecodeAvx2(const char* digits, std::size_t size, std::uint8_t* out) {
  const __m256i pairs = _mm256_set1_epi16(0x0110);
  __m256i valid = _mm256_set1_epi8(-1);
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    const char* from = digits + 2 * i;
    const __m256i a = NibblesOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)), valid);
    const __m256i b =
        NibblesOf(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32)), valid);
    // The pack works within each 128-bit half; the permute puts the four
    // quarters back in order.
    const __m256i packed =
        _mm256_packus_epi16(_mm256_maddubs_epi16(a, pairs), _mm256_maddubs_epi16(b, pairs));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permute4x64_epi64(packed, 0xd8));
  }
  const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(valid));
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
