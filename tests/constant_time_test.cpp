// Run under valgrind memcheck: the digits of a key text are marked as
// undefined, so memcheck reports any branch taken on them and any memory
// address computed from them, the two ways a codec's timing can tell its
// digits. The results are marked defined again before they are checked.
#include <valgrind/memcheck.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "hex.hpp"

int main() {
  int failures = 0;
  // Every digit of both cases, and characters that are not digits.
  const std::string texts[] = {
      "0123456789abcdefABCDEF00ffFF77076d0a7318a57d3c16c17251b26645df4c",
      "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
      "zz0g 123\n\x1b[31m\xc3\xa9-0x:;@`GgHh/000000000000000000000000000000000000",
  };
  const std::uint8_t expectedValid[] = {0xff, 0xff, 0};
  for (std::size_t t = 0; t < std::size(texts); ++t) {
    std::string text = texts[t];
    if (text.size() != 64) {
      std::printf("FAIL: text %zu is %zu bytes, not the 64 digits of a key text\n", t, text.size());
      return 1;
    }
    std::array<std::uint8_t, 32> bytes;
    VALGRIND_MAKE_MEM_UNDEFINED(text.data(), text.size());
    std::uint8_t valid = engine::internal::HexDecodeDigits(text, bytes);
    std::string encoded(64, '\0');
    engine::HexEncodeTo(bytes, encoded.data());
    VALGRIND_MAKE_MEM_DEFINED(&valid, sizeof valid);
    VALGRIND_MAKE_MEM_DEFINED(bytes.data(), bytes.size());
    VALGRIND_MAKE_MEM_DEFINED(encoded.data(), encoded.size());
    VALGRIND_MAKE_MEM_DEFINED(text.data(), text.size());

    std::string lower = text;
    for (char& c : lower) c = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    if (valid != expectedValid[t] || (valid == 0xff && encoded != lower)) {
      std::printf("FAIL: text %zu decoded to validity %02x and back to %s\n", t, valid,
                  encoded.c_str());
      ++failures;
    }
  }
  if (failures == 0) std::printf("constant time: the hexadecimal codec passed memcheck's watch\n");
  return failures != 0;
}
