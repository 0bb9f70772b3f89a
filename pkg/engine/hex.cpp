#include "hex.hpp"

#include <array>
#include <cstdio>

namespace engine {
namespace {

constexpr char kDigits[] = "0123456789abcdef";
constexpr std::int8_t kNotHex = -1;

constexpr std::array<std::int8_t, 256> MakeNibbleTable() {
  std::array<std::int8_t, 256> table{};
  table.fill(kNotHex);
  for (int i = 0; i < 10; ++i) table['0' + i] = static_cast<std::int8_t>(i);
  for (int i = 0; i < 6; ++i) {
    table['a' + i] = static_cast<std::int8_t>(10 + i);
    table['A' + i] = static_cast<std::int8_t>(10 + i);
  }
  return table;
}

constexpr std::array<std::int8_t, 256> kNibble = MakeNibbleTable();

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

Error InvalidCharacter(unsigned char c, std::size_t index) {
  return Error("invalid hex character " + QuoteByte(c) + " at position " +
               std::to_string(index + 1));
}

}  // namespace

void HexEncodeTo(std::span<const std::uint8_t> bytes, char* out) {
  for (std::uint8_t byte : bytes) {
    *out++ = kDigits[byte >> 4];
    *out++ = kDigits[byte & 0x0f];
  }
}

std::string HexEncode(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.size() * 2, '\0');
  HexEncodeTo(bytes, text.data());
  return text;
}

std::expected<std::vector<std::uint8_t>, Error> HexDecode(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size() / 2);
  const std::size_t pairs = bytes.size();
  for (std::size_t i = 0; i < pairs; ++i) {
    const auto high = static_cast<unsigned char>(text[2 * i]);
    const auto low = static_cast<unsigned char>(text[2 * i + 1]);
    const int h = kNibble[high];
    const int l = kNibble[low];
    if ((h | l) < 0) {
      const bool highIsBad = h < 0;
      return std::unexpected(
          InvalidCharacter(highIsBad ? high : low, highIsBad ? 2 * i : 2 * i + 1));
    }
    bytes[i] = static_cast<std::uint8_t>(h << 4 | l);
  }
  if (text.size() % 2 != 0) {
    const auto last = static_cast<unsigned char>(text.back());
    if (kNibble[last] < 0) return std::unexpected(InvalidCharacter(last, text.size() - 1));
    return std::unexpected(Error("odd number of hex digits (" + std::to_string(text.size()) + ")"));
  }
  return bytes;
}

}  // namespace engine
