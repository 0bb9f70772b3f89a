// What every vector codec does to each lane, written once for vectors of
// any width with the compiler's vector extensions: inlined into each
// codec's loop, it becomes that codec's instructions. Comparisons of
// vectors give a mask per lane (all ones or zero), never a branch, so
// nothing here depends on a byte's value but the bytes it computes.
// Internal to the vector codecs.
#pragma once

#include <cstring>

namespace engine::internal {

// V is a vector of unsigned bytes, such as
//   typedef unsigned char Bytes16 __attribute__((vector_size(16)));
// taken by reference, so that no vector passes by value between functions,
// whose convention would differ with the instructions each is compiled for.

// Turns each nibble (0 to 15) into its lower-case digit: from 10 on, the
// mask adds the gap between '9' + 1 and 'a'.
template <typename V>
[[gnu::always_inline]] inline void ToDigits(V& nibbles) {
  nibbles = nibbles + '0' + (reinterpret_cast<V>(nibbles > 9) & ('a' - '0' - 10));
}

// The lanes at `from`, which need not be aligned.
template <typename V>
[[gnu::always_inline]] inline void Load(V& lanes, const void* from) {
  std::memcpy(&lanes, from, sizeof lanes);
}

// The digits of each byte: its high nibble's in `high`, its low nibble's in
// `low`.
template <typename V>
[[gnu::always_inline]] inline void ToDigits(const V& bytes, V& high, V& low) {
  high = bytes >> 4;
  low = bytes & 0x0f;
  ToDigits(high);
  ToDigits(low);
}

// Turns each hexadecimal digit of either case into its value, and keeps in
// `valid` all ones for the lanes that held one: a digit when c - '0' is
// below 10, a letter when (c | 0x20) - 'a' is below 6, unsigned.
template <typename V>
[[gnu::always_inline]] inline void ToNibbles(V& c, V& valid) {
  const V number = c - '0';
  const V isNumber = reinterpret_cast<V>(number < 10);
  const V letter = (c | 0x20) - 'a';
  const V isLetter = reinterpret_cast<V>(letter < 6);
  valid &= isNumber | isLetter;
  c = (number & isNumber) | ((letter + 10) & isLetter);
}

// The 2 * sizeof(V) characters at `from`, the first half in `first` and
// the second in `second`, each turned into its value as ToNibbles does.
template <typename V>
[[gnu::always_inline]] inline void LoadNibbles(const char* from, V& first, V& second, V& valid) {
  Load(first, from);
  Load(second, from + sizeof(V));
  ToNibbles(first, valid);
  ToNibbles(second, valid);
}

}  // namespace engine::internal
