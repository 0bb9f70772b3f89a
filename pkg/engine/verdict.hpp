// What is wrong with a text refused as a key or a sealed message, worked out
// once for every way in: the program, the C interface and, through it, the
// packages. The framing reads a text; this says why it did not read, where,
// and which advice fits what was given. The words a person reads are
// pkg/diagnostics's. Internal to the engine's libraries, the program and their
// tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "error.hpp"
#include "framing.hpp"
#include "hex.hpp"

namespace engine {

// What a text was given as.
enum class TextRole { kPrivateKey, kPublicKey, kSealed };

// Which advice fits a refused text: what the text most likely is instead.
// The values are the C interface's QV_HINT_ values.
enum class TextHint {
  kNone = 0,
  kFileName = 1,            // the name of a file, not what it holds
  kWholeKeygenLine = 2,     // keygen's line of the key wanted, its label included
  kKeygenFirstLine = 3,     // "Generated KeyPair:" alone
  kKeygenPrivateLine = 4,   // keygen's second line, where a public key goes
  kKeygenPublicLine = 5,    // keygen's third line, where a private key goes
  kKeygenCutShort = 6,      // keygen's block without its third line, or that line cut short
  kEncryptLine = 7,         // encrypt's whole line given as a value
  kSealedWhereKey = 8,      // a sealed message where a key goes
  kCharacterBeforeKey = 9,  // something before a key's 64 digits
  kNoBreakAfterKey = 10,    // a key's 64 digits and more after them on the same line
  kUtf8Mark = 11,           // a UTF-8 mark where none is skipped
  kUtf16NotAscii = 12,      // UTF-16 with a character that is not ASCII
  kUtf16WithoutMark = 13,
  kUtf32 = 14,
  kNotAscii = 15,            // UTF-8 with characters that are not ASCII
  kNotText = 16,             // bytes that are not text at all
  kCutInCharacter = 17,      // UTF-16 that ends in the middle of a character
  kNotItsOwnPublicKey = 18,  // keygen's block whose public key is not its private key's
};
inline constexpr int kLastTextHint = static_cast<int>(TextHint::kNotItsOwnPublicKey);

// A text's verdict: whether it reads and, when not, why, where and what fits.
struct TextVerdict {
  std::optional<engine::ErrorCode> failure;  // empty when the text reads
  std::size_t position = 0;  // the first character not a digit, counted from 1; 0 for none
  int character = -1;        // that character's byte, or -1: never shown for a private key
  std::size_t length = 0;    // the characters counted: of a key text, or a sealed text's digits
  TextHint hint = TextHint::kNone;
};

// What is known of how a refused text was read, besides the text itself.
struct TextOrigin {
  std::string_view start;  // its first bytes as read, after a mark (64 are enough)
  // What its UTF-16 held that is not ASCII (Utf16AsAscii::kindOf), or kAscii.
  TextKind utf16Kind = TextKind::kAscii;
  bool asValue = false;  // a command-line value: nothing skipped, no mark read
};

// The verdict on a key text, `keyText` as the framing took it from what was
// given, that failed to decode with `code`.
TextVerdict KeyTextVerdict(TextRole role, engine::ErrorCode code, std::string_view keyText,
                           const TextOrigin& origin);

// What decoding a sealed text's digits found: how many characters it was
// fed, and its first that is not a digit, counted from 1 (0 for none).
struct SealedDigits {
  std::size_t characters = 0;
  std::size_t badPosition = 0;
  unsigned char badCharacter = 0;
  bool tooLong = false;  // more digits than the room they were decoded into

  static SealedDigits Of(const engine::HexPieceDecoder& decoder) {
    const auto decoded = decoder.Finish();
    return {decoder.Characters(), decoder.BadPosition(), decoder.BadCharacter(),
            !decoded && decoded.error() == engine::ErrorCode::kInvalidSize};
  }
  // A sink for SealedTextFraming that counts what it is passed, for a text
  // judged without being decoded.
  void operator()(std::string_view piece) {
    if (badPosition == 0) {
      const std::size_t bad = engine::FirstNonHexDigit(piece);
      if (bad < piece.size()) {
        badPosition = characters + bad + 1;
        badCharacter = static_cast<unsigned char>(piece[bad]);
      }
    }
    characters += piece.size();
  }
};

// The verdict on a sealed text whose digits (through the framing, or as a
// value exactly) were found to be `digits`.
TextVerdict SealedTextVerdict(const SealedDigits& digits, const TextOrigin& origin);

// Whether `bytes` given where a key or a sealed message goes are one of the
// tool's texts rather than the key's 32 bytes or a sealed message's bytes.
// For a key: 32 bytes that begin with a mark or are all printable ASCII,
// tabs and line breaks (which 32 random bytes are once in 10^13), looked at
// with no branch on a byte; bytes of any other length, but none, that begin
// with a mark, or are UTF-16 without one, or are UTF-8 of any characters
// but controls other than tabs and line breaks. For a sealed message: a mark, UTF-16
// without one, "Ciphertext: " or keygen's first line, such text shorter
// than a sealed message's header (a file's name), or only digits,
// blanks and line breaks in the first 32 bytes (a sealed message begins
// with a random key).
bool IsToolText(TextRole role, std::string_view bytes);

}  // namespace engine
