#include "framing.hpp"

#include <algorithm>
#include <optional>

#include "hex.hpp"

namespace engine {

namespace {

constexpr std::string_view kKeygenHeader = "Generated KeyPair:";
constexpr std::string_view kPrivateKeyPrefix = "Private Key: ";
constexpr std::string_view kPublicKeyPrefix = "Public Key:  ";

struct Line {
  std::string_view text;  // without its "\n" or "\r\n", and without blanks before them
  bool ended;             // whether a "\n" ended it
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Takes the first line off `rest`. Blanks and tabs at the end of a line are
// what an editor leaves there, not part of a key.
Line takeLine(std::string_view& rest) {
  const std::size_t newline = rest.find('\n');
  if (newline == std::string_view::npos) {
    const Line last{withoutTrailingBlanks(rest), false};
    rest = {};
    return last;
  }
  std::string_view text = rest.substr(0, newline);
  if (text.ends_with('\r')) text.remove_suffix(1);
  rest.remove_prefix(newline + 1);
  return {withoutTrailingBlanks(text), true};
}

// Takes the blank lines at the start of `rest` off it; gives how many lines
// with anything else are left.
std::size_t linesWithText(std::string_view rest) {
  std::size_t count = 0;
  while (!rest.empty()) {
    if (!takeLine(rest).text.empty()) ++count;
  }
  return count;
}

std::string_view withoutTrailingNewline(std::string_view text) {
  if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
  if (text.ends_with('\n')) return text.substr(0, text.size() - 1);
  return text;
}

// Whether `line` is `prefix` and then its value; a line whose value is empty
// has lost the prefix's own trailing blanks with the line's.
bool hasPrefix(std::string_view line, std::string_view prefix) {
  return line.starts_with(prefix) || line == withoutTrailingBlanks(prefix);
}

struct KeygenLines {
  std::string_view privateKeyText;
  std::string_view publicKeyText;
  // Where the third line's prefix and its public key end: anything but
  // blanks after that on the line is not part of the key's lines.
  const char* keyEnd;
  bool thirdLineGoesOn;
};

// When `rest` begins with the three lines keygen writes, takes them off it
// and gives their keys; otherwise leaves `rest` as it was. The third line is
// its prefix and at most the 64 digits of a key, and blanks: what else may
// follow them there, as a message's first line after a key file without its last
// line break does, is never read as part of the key.
std::optional<KeygenLines> takeKeygenLines(std::string_view& rest) {
  std::string_view after = rest;
  const Line header = takeLine(after);
  const Line privateKey = takeLine(after);
  const Line publicKey = takeLine(after);
  if (header.text != kKeygenHeader || !privateKey.ended ||
      !hasPrefix(privateKey.text, kPrivateKeyPrefix) ||
      !hasPrefix(publicKey.text, kPublicKeyPrefix)) {
    return std::nullopt;
  }
  rest = after;
  std::string_view value =
      publicKey.text.substr(std::min(publicKey.text.size(), kPublicKeyPrefix.size()));
  const std::string_view publicKeyText =
      value.substr(0, std::min<std::size_t>(engine::FirstNonHexDigit(value), 64));
  // The line's blanks at its end are gone: what is left is not blanks alone.
  value.remove_prefix(publicKeyText.size());
  return KeygenLines{
      privateKey.text.substr(std::min(privateKey.text.size(), kPrivateKeyPrefix.size())),
      publicKeyText, value.data(), !value.empty()};
}

bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80                ? 1
                               : c >= 0xc2 && c < 0xe0 ? 2
                               : c >= 0xe0 && c < 0xf0 ? 3
                               : c >= 0xf0 && c < 0xf5 ? 4
                                                       : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

// Whether the start of `text`, two characters at least, has a 0 at every
// other byte from `first` and ASCII between, as UTF-16 of ASCII does.
bool zeroEveryOtherByte(std::string_view text, std::size_t first) {
  const std::size_t size = std::min<std::size_t>(text.size(), 64) & ~std::size_t{1};
  if (size < 4) return false;
  for (std::size_t i = 0; i < size; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (i % 2 == first ? c != 0 : c == 0 || c >= 0x80) return false;
  }
  return true;
}

}  // namespace

TextStart TextStartOf(std::string_view start) {
  if (start.starts_with("\xef\xbb\xbf")) return {TextEncoding::kUtf8WithMark, 3};
  if (start.starts_with(std::string_view("\xff\xfe\0\0", 4))) return {TextEncoding::kBytes, 0};
  if (start.starts_with("\xff\xfe")) return {TextEncoding::kUtf16Le, 2};
  if (start.starts_with("\xfe\xff")) return {TextEncoding::kUtf16Be, 2};
  return {TextEncoding::kBytes, 0};
}

// No mark has a 0 where a character's high byte would be.
TextStart TextStartAfter(TextEncoding previous, std::string_view start) {
  const std::size_t high = previous == TextEncoding::kUtf16Be ? 0 : 1;
  if (IsUtf16(previous) && (start.size() < 2 || start[high] == '\0')) return {previous, 0};
  return TextStartOf(start);
}

// A key's characters pass through here: chosen by masks, not branches.
char Utf16AsAscii::Ascii(unsigned char first, unsigned char second) {
  const unsigned unit = bigEndian_ ? (first << 8 | second) : (second << 8 | first);
  const std::size_t notAscii = 0 - static_cast<std::size_t>(unit >> 7 != 0);  // all ones, or 0
  firstNonAscii_ = std::min(firstNonAscii_, written_ | ~notAscii);
  return static_cast<char>((unit & ~notAscii) | ('?' & notAscii));
}

std::size_t Utf16AsAscii::Convert(std::string_view bytes, char* out) {
  const std::size_t before = written_;
  std::size_t at = 0;
  if (held_ && !bytes.empty()) {
    out[0] = Ascii(heldByte_, static_cast<unsigned char>(bytes[at++]));
    ++written_;
    held_ = false;
  }
  for (; at + 1 < bytes.size(); at += 2) {
    out[written_ - before] =
        Ascii(static_cast<unsigned char>(bytes[at]), static_cast<unsigned char>(bytes[at + 1]));
    ++written_;
  }
  if (at < bytes.size()) {
    heldByte_ = static_cast<unsigned char>(bytes[at]);
    held_ = true;
  }
  return written_ - before;
}

std::size_t Utf16AsAscii::Finish(char* out) {
  if (!held_) return 0;
  held_ = false;
  halfCharacter_ = written_;
  ++written_;
  out[0] = '?';
  return 1;
}

TextKind KindOfText(std::string_view text) {
  if (text.starts_with(std::string_view("\xff\xfe\0\0", 4)) ||
      text.starts_with(std::string_view("\0\0\xfe\xff", 4))) {
    return TextKind::kUtf32;
  }
  if (text.starts_with("\xef\xbb\xbf")) return TextKind::kUtf8Mark;
  if (zeroEveryOtherByte(text, 1) || zeroEveryOtherByte(text, 0))
    return TextKind::kUtf16WithoutMark;
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return TextKind::kAscii;
  return isUtf8(text) ? TextKind::kUtf8 : TextKind::kNotText;
}

std::string_view PrivateKeyTextOf(std::string_view input) {
  std::string_view rest = input;
  if (auto key = takeKeygenLines(rest); key && !key->thirdLineGoesOn && linesWithText(rest) == 0)
    return key->privateKeyText;
  rest = input;
  const Line first = takeLine(rest);
  if (linesWithText(rest) == 0) return first.text;
  return withoutTrailingNewline(input);
}

std::optional<std::string_view> KeygenPublicKeyTextOf(std::string_view input) {
  std::string_view rest = input;
  const auto key = takeKeygenLines(rest);
  if (!key) return std::nullopt;
  return key->publicKeyText;
}

std::size_t LinesAfterKey(std::string_view input) {
  std::string_view rest = input;
  const auto key = takeKeygenLines(rest);
  if (!key) takeLine(rest);
  return (key && key->thirdLineGoesOn ? 1 : 0) + linesWithText(rest);
}

KeyLines KeyLinesOf(std::string_view input, bool atEnd) {
  std::string_view rest = input;
  const Line first = takeLine(rest);
  if (!first.ended && !atEnd) return {KeyLines::Outcome::kNeedMore, {}, 0, false};
  if (first.text != kKeygenHeader) {
    return {KeyLines::Outcome::kComplete, first.text, input.size() - rest.size(), first.ended};
  }
  if (!atEnd && std::count(input.begin(), input.end(), '\n') < 3) {
    return {KeyLines::Outcome::kNeedMore, {}, 0, false};
  }
  rest = input;
  const auto key = takeKeygenLines(rest);
  if (!key) return {KeyLines::Outcome::kCutShort, {}, 0, false};
  if (key->thirdLineGoesOn) {
    return {KeyLines::Outcome::kComplete, key->privateKeyText,
            static_cast<std::size_t>(key->keyEnd - input.data()), false, key->publicKeyText};
  }
  return {KeyLines::Outcome::kComplete, key->privateKeyText, input.size() - rest.size(),
          input.substr(0, input.size() - rest.size()).ends_with('\n'), key->publicKeyText};
}

std::string_view PublicKeyTextOf(std::string_view input) {
  std::string_view rest = input;
  Line first = takeLine(rest);
  if (first.text == kKeygenHeader) {
    const Line privateKey = takeLine(rest);
    first = takeLine(rest);
    if (!privateKey.ended || !hasPrefix(privateKey.text, kPrivateKeyPrefix) ||
        !hasPrefix(first.text, kPublicKeyPrefix)) {
      return withoutTrailingNewline(input);
    }
  }
  if (linesWithText(rest) != 0) return withoutTrailingNewline(input);
  if (hasPrefix(first.text, kPublicKeyPrefix))
    return first.text.substr(std::min(first.text.size(), kPublicKeyPrefix.size()));
  return first.text;
}

}  // namespace engine
