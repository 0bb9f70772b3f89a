// Run under valgrind memcheck: the digits of each text are marked as
// undefined, so memcheck reports any branch taken on them and any memory
// address computed from them, the two ways a codec's timing can tell its
// digits. The results are marked defined again before they are checked.
// Every codec the processor runs is watched in turn: the scalar one and each
// vector one, as far as memcheck's own processor offers their instructions.
#include <valgrind/memcheck.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "hex.hpp"
#include "hex_codec.hpp"

namespace {

// Decodes `text` with its digits marked undefined and encodes the result
// again; gives whether both agree with what the text is.
bool decodesWithoutLooking(std::string text, bool digits) {
  std::vector<std::uint8_t> bytes(text.size() / 2);
  VALGRIND_MAKE_MEM_UNDEFINED(text.data(), text.size());
  std::uint8_t valid = engine::internal::HexDecodeDigits(text, bytes);
  std::string encoded(text.size(), '\0');
  engine::HexEncodeTo(bytes, encoded.data());
  VALGRIND_MAKE_MEM_DEFINED(&valid, sizeof valid);
  VALGRIND_MAKE_MEM_DEFINED(bytes.data(), bytes.size());
  VALGRIND_MAKE_MEM_DEFINED(encoded.data(), encoded.size());
  VALGRIND_MAKE_MEM_DEFINED(text.data(), text.size());

  std::string lower = text;
  for (char& c : lower) c = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  return valid == (digits ? 0xff : 0) && (!digits || encoded == lower);
}

}  // namespace

int main() {
  int failures = 0;
  // Every digit of both cases, and characters that are not digits, in key
  // texts; short texts too, which the optimiser leaves unvectorised, so that
  // a branch on a digit cannot hide in vector code; and a long text, where
  // every vector codec runs its loop and then its tail.
  const std::pair<std::string, bool> texts[] = {
      {"0123456789abcdefABCDEF00ffFF77076d0a7318a57d3c16c17251b26645df4c", true},
      {"5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb", true},
      {"zz0g 123\n\x1b[31m\xc3\xa9-0x:;@`GgHh/000000000000000000000000000000000000", false},
      {"0a", true},
      {"F9", true},
      {"7c5B", true},
      {"e1D0a9", true},
      {"g0", false},
      {std::string(64, 'a') + "0123456789abcdefABCDEF0123456789" + std::string(64, '9') + "Ee",
       true},
  };
  std::vector<const engine::internal::HexCodec*> codecs = {&engine::internal::kScalarHexCodec};
  for (const auto* codec : engine::internal::VectorHexCodecs()) codecs.push_back(codec);
  std::string names;
  for (const auto* codec : codecs) {
    engine::internal::UseHexCodec(*codec);
    for (std::size_t t = 0; t < std::size(texts); ++t) {
      if (!decodesWithoutLooking(texts[t].first, texts[t].second)) {
        std::printf("FAIL: %s: text %zu did not decode to what it is\n", codec->name.data(), t);
        ++failures;
      }
    }
    names += (names.empty() ? "" : ", ") + std::string(codec->name);
  }
  if (failures == 0) {
    std::printf("constant time: the hexadecimal codecs (%s) passed memcheck's watch\n",
                names.c_str());
  }
  return failures != 0;
}
