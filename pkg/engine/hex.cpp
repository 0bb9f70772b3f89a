#include "hex.hpp"

#include <cstdio>

#include "secret.hpp"

// Key texts are secrets, so the codec works on every digit with arithmetic
// alone: no branch and no table lookup depends on a digit's value. Only after
// a text has failed to decode does a second pass branch to find and name the
// first bad character.
namespace engine {
namespace {

// '0'..'9' for 0 to 9 and 'a'..'f' for 10 to 15: from 10 on, (9 - n) wraps
// round and its high bits add the gap between '9' + 1 and 'a'.
char EncodeNibble(unsigned n) {
  return static_cast<char>(n + '0' + (((9u - n) >> 8) & ('a' - '0' - 10)));
}

// Sets `value` to the digit's value and gives 0xff when `c` is a hexadecimal
// digit of either case; gives 0 otherwise. Each mask is 0xff exactly when
// its subtraction wraps round, which the shift reads off.
std::uint8_t DecodeNibble(unsigned char c, std::uint8_t& value) {
  const unsigned number = c ^ 0x30u;                       // '0'..'9' become 0..9
  const unsigned isNumber = ((number - 10u) >> 8) & 0xff;  // number < 10
  const unsigned letter = (c & ~0x20u) - 55u;              // 'A'..'F', 'a'..'f' become 10..15
  const unsigned isLetter = (((letter - 10u) ^ (letter - 16u)) >> 8) & 0xff;  // 10 <= letter < 16
  value = static_cast<std::uint8_t>((number & isNumber) | (letter & isLetter));
  return static_cast<std::uint8_t>(isNumber | isLetter);
}

bool IsHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The character as a person can read it on one line: 'g', '\n', '\x1b'.
std::string QuoteByte(unsigned char c) {
  switch (c) {
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\t':
      return "'\\t'";
    case '\'':
      return "'\\''";
    case '\\':
      return "'\\\\'";
    default:
      break;
  }
  if (c >= 0x20 && c < 0x7f) return std::string{'\'', static_cast<char>(c), '\''};
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "'\\x%02x'", c);
  return escaped;
}

// Why `text`, which did not decode, is not hexadecimal: its first bad
// character, or else its odd length.
Error DecodingError(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!IsHexDigit(c)) {
      return Error(ErrorCode::kInvalidHex, "invalid hex character " + QuoteByte(c) +
                                               " at position " + std::to_string(i + 1));
    }
  }
  return Error(ErrorCode::kInvalidHex,
               "odd number of hex digits (" + std::to_string(text.size()) + ")");
}

}  // namespace

void HexEncodeTo(std::span<const std::uint8_t> bytes, char* out) {
  for (std::uint8_t byte : bytes) {
    *out++ = EncodeNibble(byte >> 4);
    *out++ = EncodeNibble(byte & 0x0f);
  }
}

std::string HexEncode(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.size() * 2, '\0');
  HexEncodeTo(bytes, text.data());
  return text;
}

std::uint8_t internal::HexDecodeDigits(std::string_view digits, std::span<std::uint8_t> out) {
  std::uint8_t valid = 0xff;
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::uint8_t high, low;
    valid &= DecodeNibble(static_cast<unsigned char>(digits[2 * i]), high);
    valid &= DecodeNibble(static_cast<unsigned char>(digits[2 * i + 1]), low);
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return valid;
}

std::expected<std::vector<std::uint8_t>, Error> HexDecode(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size() / 2);
  if (internal::HexDecodeDigits(text, bytes) != 0xff || text.size() % 2 != 0) {
    internal::Wipe(bytes);
    return std::unexpected(DecodingError(text));
  }
  return bytes;
}

}  // namespace engine
