#include "escaping.hpp"

namespace {

// The length of the valid UTF-8 sequence of two to four bytes at the start of
// `text`, or 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  unsigned char secondLow = 0x80, secondHigh = 0xbf;  // the second byte's range
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) secondLow = 0xa0;   // no overlong forms
    if (lead == 0xed) secondHigh = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) secondLow = 0x90;   // no overlong forms
    if (lead == 0xf4) secondHigh = 0x8f;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < secondLow || byte(1) > secondHigh) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

// Whether the valid UTF-8 sequence `sequence` is a character a terminal shows
// as it is: not a C1 control (U+0080 to U+009F) and not a bidirectional
// formatting control.
bool isPrintableSequence(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 2) {
    if (byte(0) == 0xc2 && byte(1) < 0xa0) return false;  // C1 controls
    return !(byte(0) == 0xd8 && byte(1) == 0x9c);         // U+061C
  }
  if (sequence.size() == 3 && byte(0) == 0xe2) {
    if (byte(1) == 0x80) {
      return !(byte(2) == 0x8e || byte(2) == 0x8f ||   // U+200E, U+200F
               (byte(2) >= 0xaa && byte(2) <= 0xae));  // U+202A to U+202E
    }
    if (byte(1) == 0x81) return !(byte(2) >= 0xa6 && byte(2) <= 0xa9);  // U+2066 to U+2069
  }
  return true;
}

void appendEscaped(SecretText& out, std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    const char escaped[] = {'\\', 'x', kDigits[c >> 4], kDigits[c & 0x0f]};
    out.append({escaped, sizeof escaped});
  }
}

}  // namespace

bool appendEscapedForTerminal(std::string_view text, SecretText& out) {
  bool escaped = false;
  std::size_t shownFrom = 0;  // the start of the run of bytes shown as they are
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    bool shown = c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7f);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      length = 2;
      shown = true;
    } else if (c >= 0x80) {
      length = utf8SequenceLength(text.substr(i));
      shown = length > 0 && isPrintableSequence(text.substr(i, length));
      if (length == 0) length = 1;
    }
    if (!shown) {
      out.append(text.substr(shownFrom, i - shownFrom));
      appendEscaped(out, text.substr(i, length));
      shownFrom = i + length;
      escaped = true;
    }
    i += length;
  }
  out.append(text.substr(shownFrom));
  return escaped;
}
