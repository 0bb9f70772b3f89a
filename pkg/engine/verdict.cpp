#include "verdict.hpp"

#include <algorithm>
#include <cstdint>

#include "engine.hpp"
#include "framing.hpp"

namespace engine {

namespace {

constexpr std::string_view kKeygenHeader = "Generated KeyPair:";
constexpr std::string_view kPrivateKeyLine = "Private Key: ";
constexpr std::string_view kPublicKeyLine = "Public Key:";
constexpr std::size_t kKeyDigits = 64;
// A sealed message is at least its 72 bytes of overhead: more digits than a
// key's by far.
constexpr std::size_t kSealedDigits = 144;

bool isDigit(char c) { return engine::FirstNonHexDigit({&c, 1}) == 1; }

// Whether `text` is one line that looks like a file's name: a path, or a
// name with an extension ("sealed.txt", "scellé 1.txt", "key.pub"), but not
// a folder's, ending in a separator.
bool looksLikeFileName(std::string_view text) {
  if (text.empty() || text.find_first_of("\r\n") != std::string_view::npos) return false;
  // A folder's name is no file to read.
  if (text.ends_with('/') || text.ends_with('\\')) return false;
  if (text.find_first_of("/\\") != std::string_view::npos) return true;
  const std::size_t dot = text.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = text.substr(dot + 1);
  if (extension.empty() || extension.size() > 4) return false;
  for (const char c : extension) {
    const bool alphanumeric = (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    if (!alphanumeric) return false;
  }
  return true;
}

// Whether `text` is keygen's first line and then its second, the third
// missing or cut short before its key's digits end.
bool isKeygenCutShort(std::string_view text) {
  if (!text.starts_with(kKeygenHeader)) return false;
  std::string_view rest = text.substr(kKeygenHeader.size());
  if (rest.starts_with('\r')) rest.remove_prefix(1);
  if (!rest.starts_with('\n')) return false;
  rest.remove_prefix(1);
  if (!rest.starts_with(kPrivateKeyLine)) return false;
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return true;
  std::string_view third = rest.substr(end + 1);
  while (!third.empty() && (third.back() == '\n' || third.back() == '\r')) third.remove_suffix(1);
  constexpr std::string_view kPublicLabel = "Public Key:  ";
  if (third.size() >= kPublicLabel.size()) {
    if (!third.starts_with(kPublicLabel)) return false;
    const std::string_view digits = third.substr(kPublicLabel.size());
    return digits.size() < kKeyDigits && engine::FirstNonHexDigit(digits) == digits.size();
  }
  return kPublicLabel.starts_with(third);
}

// Whether `text` is keygen's three lines with more after the public key's
// 64 digits on its line: a file without its last line break, and what was
// joined to it.
bool isKeygenRunOn(std::string_view text) {
  if (!text.starts_with(kKeygenHeader)) return false;
  const std::size_t third = text.find("\nPublic Key:  ");
  if (third == std::string_view::npos) return false;
  std::string_view line = text.substr(third + std::string_view("\nPublic Key:  ").size());
  line = line.substr(0, line.find('\n'));
  return line.size() > kKeyDigits &&
         engine::FirstNonHexDigit(line.substr(0, kKeyDigits)) == kKeyDigits &&
         static_cast<unsigned char>(line[kKeyDigits]) > ' ';
}

// The hint for a key text: what it is, where the key `role` names was due.
TextHint keyHint(TextRole role, std::string_view text) {
  const bool privateWanted = role == TextRole::kPrivateKey;
  if (isKeygenCutShort(text)) return TextHint::kKeygenCutShort;
  if (isKeygenRunOn(text)) return TextHint::kNoBreakAfterKey;
  if (text.starts_with(privateWanted ? kPrivateKeyLine : kPublicKeyLine))
    return TextHint::kWholeKeygenLine;
  if (text.starts_with(kKeygenHeader)) return TextHint::kKeygenFirstLine;
  if (text.starts_with(kPrivateKeyLine)) return TextHint::kKeygenPrivateLine;
  if (text.starts_with(kPublicKeyLine)) return TextHint::kKeygenPublicLine;
  if (text.starts_with(kSealedTextPrefix)) return TextHint::kSealedWhereKey;
  const std::size_t digits = engine::FirstNonHexDigit(text);
  if (digits == text.size() && digits >= kSealedDigits) return TextHint::kSealedWhereKey;
  // "Dear Bob," after the key begins with digits of its own.
  if (digits >= kKeyDigits && digits < text.size() &&
      static_cast<unsigned char>(text[kKeyDigits]) > ' ' &&
      static_cast<unsigned char>(text[kKeyDigits]) < 0x7f) {
    return TextHint::kNoBreakAfterKey;
  }
  if (text.size() > kKeyDigits && digits < text.size() - kKeyDigits &&
      engine::FirstNonHexDigit(text.substr(text.size() - kKeyDigits)) == kKeyDigits) {
    return TextHint::kCharacterBeforeKey;
  }
  return TextHint::kNone;
}

TextHint kindHint(TextKind kind) {
  switch (kind) {
    case TextKind::kAscii:
      return TextHint::kNone;
    case TextKind::kUtf8Mark:
      return TextHint::kUtf8Mark;
    case TextKind::kUtf16NotAscii:
      return TextHint::kUtf16NotAscii;
    case TextKind::kUtf16CutShort:
      return TextHint::kCutInCharacter;
    case TextKind::kUtf16WithoutMark:
      return TextHint::kUtf16WithoutMark;
    case TextKind::kUtf32:
      return TextHint::kUtf32;
    case TextKind::kUtf8:
      return TextHint::kNotAscii;
    case TextKind::kNotText:
      return TextHint::kNotText;
  }
  return TextHint::kNone;
}

// What the bytes of a refused text show it is, when that is not ASCII.
TextHint encodingHint(std::string_view text, const TextOrigin& origin) {
  if (origin.utf16Kind != TextKind::kAscii) return kindHint(origin.utf16Kind);
  return kindHint(KindOfText(text));
}

// 1 for a byte a text of the tool holds: printable ASCII, a tab, a line
// feed or a carriage return; else 0. Arithmetic alone: a private key's
// bytes pass here.
unsigned textBit(unsigned char b) {
  const unsigned printable = ((static_cast<unsigned>(b) - 0x20u) | (0x7eu - b)) >> 31 ^ 1u;
  const auto is = [b](unsigned char c) { return (static_cast<unsigned>(b ^ c) - 1u) >> 31; };
  return printable | is('\t') | is('\n') | is('\r');
}

}  // namespace

TextVerdict KeyTextVerdict(TextRole role, engine::ErrorCode code, std::string_view keyText,
                           const TextOrigin& origin) {
  TextVerdict verdict;
  verdict.failure = code;
  verdict.length = keyText.size();
  // A key text that decodes refused all the same: keygen's block with a
  // public key that is not its private key's own.
  if (code == engine::ErrorCode::kInvalidHex && keyText.size() == kKeyDigits &&
      engine::FirstNonHexDigit(keyText) == kKeyDigits) {
    verdict.hint = TextHint::kNotItsOwnPublicKey;
    return verdict;
  }
  if (code == engine::ErrorCode::kInvalidHex) {
    const std::size_t bad = engine::FirstNonHexDigit(keyText);
    if (bad < keyText.size()) {
      verdict.position = bad + 1;
      if (role != TextRole::kPrivateKey)
        verdict.character = static_cast<unsigned char>(keyText[bad]);
    }
  }
  if (looksLikeFileName(keyText)) {
    verdict.hint = TextHint::kFileName;
  } else if (code == engine::ErrorCode::kInvalidHex) {
    verdict.hint = encodingHint(origin.start.empty() ? keyText : origin.start, origin);
  }
  if (verdict.hint == TextHint::kNone) verdict.hint = keyHint(role, keyText);
  return verdict;
}

TextVerdict SealedTextVerdict(const SealedDigits& digits, const TextOrigin& origin) {
  TextVerdict verdict;
  if (digits.badPosition == 0 && digits.characters % 2 == 0 && !digits.tooLong) return verdict;
  verdict.failure =
      digits.tooLong ? engine::ErrorCode::kInvalidSize : engine::ErrorCode::kInvalidHex;
  verdict.length = digits.characters;
  verdict.position = digits.badPosition;
  if (verdict.position != 0) verdict.character = digits.badCharacter;
  if (verdict.failure == engine::ErrorCode::kInvalidSize) return verdict;
  if (looksLikeFileName(origin.start)) {
    verdict.hint = TextHint::kFileName;
  } else {
    verdict.hint = encodingHint(origin.start, origin);
  }
  if (verdict.hint == TextHint::kNone && origin.asValue &&
      origin.start.starts_with(kSealedTextPrefix))
    verdict.hint = TextHint::kEncryptLine;
  return verdict;
}

namespace {

// Whether `bytes` are text of any characters, ASCII or UTF-8, with no
// control but tabs and line breaks.
bool isPlainText(std::string_view bytes) {
  const TextKind kind = KindOfText(bytes);
  const bool controls = std::any_of(bytes.begin(), bytes.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b == 0x7f || (b < ' ' && b != '\t' && b != '\n' && b != '\r');
  });
  return !bytes.empty() && !controls && (kind == TextKind::kAscii || kind == TextKind::kUtf8);
}

}  // namespace

bool IsToolText(TextRole role, std::string_view bytes) {
  const TextStart start = TextStartOf(bytes.substr(0, kTextStartSize));
  if (role == TextRole::kSealed) {
    // A text saved as UTF-16 without its mark is a text still, to be
    // refused as such; so is one shorter than any sealed message's header,
    // such as a file's name.
    if (start.markSize != 0 || KindOfText(bytes.substr(0, 64)) == TextKind::kUtf16WithoutMark ||
        bytes.starts_with(kSealedTextPrefix) || bytes.starts_with(kKeygenHeader) ||
        (bytes.size() < engine::kHeaderSize && isPlainText(bytes))) {
      return true;
    }
    const std::string_view head = bytes.substr(0, 32);
    bool digit = false;
    for (const char c : head) {
      if (isDigit(c)) {
        digit = true;
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        return false;
      }
    }
    return digit;
  }
  // Bytes of any length but a key's are no key's bytes, and may be looked
  // at as they are: text without controls, of any characters, is a text.
  if (bytes.size() != engine::kKeySize) {
    return start.markSize != 0 || KindOfText(bytes) == TextKind::kUtf16WithoutMark ||
           isPlainText(bytes);
  }
  // 32 bytes may be a key's own: looked at with no branch on them.
  const auto at = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const auto is = [](unsigned char b, unsigned char c) {
    return (static_cast<unsigned>(b ^ c) - 1u) >> 31;
  };
  const unsigned mark = (is(at(0), 0xef) & is(at(1), 0xbb) & is(at(2), 0xbf)) |
                        (is(at(0), 0xff) & is(at(1), 0xfe)) | (is(at(0), 0xfe) & is(at(1), 0xff));
  unsigned all = 1;
  for (const char c : bytes) all &= textBit(static_cast<unsigned char>(c));
  return (all | mark) == 1;
}

}  // namespace engine
