/*
 * Turns error codes, refused texts and text kinds into the English a person reads; it only builds
 * and returns strings, printing nothing and keeping no state. The failure functions say why
 * something was refused, and the hint functions give a tail that starts with "; " so that it can
 * follow such a reason, or an empty string when they recognise nothing. A wrong character is shown
 * in the reason except in a private key, where only its position is given.
 */
#include "messages.hpp"

#include <cstdio>

namespace messages {
namespace {

// The character as a person can read it on one line: 'g', '\n', '\x1b'.
std::string quoted(unsigned char c) {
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
  // The longest result, such as '\x1b' with its quotes, is six characters and a terminating NUL,
  // so eight bytes are enough. Bytes from 0x80 up come here too.
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "'\\x%02x'", c);
  return escaped;
}

std::string badCharacter(unsigned char c, std::size_t position) {
  return "invalid hex character " + quoted(c) + " at position " + std::to_string(position);
}

// Leaves the character out because a mistyped private key is still mostly the secret.
std::string badSecretCharacter(std::size_t position) {
  return "invalid hex character at position " + std::to_string(position);
}

// Matched as prefixes. The public key's stops at the colon, so it matches whatever spacing
// follows, while the private key's and the sealed message's need a space.
constexpr std::string_view kPrivateKeyLine = "Private Key: ";
constexpr std::string_view kPublicKeyLine = "Public Key:";
constexpr std::string_view kKeyBlockLine = "Generated KeyPair:";
constexpr std::string_view kSealedLine = "Ciphertext: ";

std::string oddLength(std::size_t digits) {
  return "odd number of hex digits (" + std::to_string(digits) + ")";
}

// Here `secret` is the name of a shared secret, "ss1" or "ss2", not its value.
std::string lowOrder(std::string_view secret) {
  return "ecdh " + std::string(secret) + " failed: " + std::string(kLowOrderPoint);
}

}  // namespace

// Call this only for a text that failed to decode as hex: with no bad character found, an odd
// length is taken as the cause. "12g4" gives 'g' at position 3, and "abc" an odd number of digits
// (3).
std::string hexFailure(std::string_view text) {
  const std::size_t bad = engine::FirstNonHexDigit(text);
  if (bad < text.size()) return badCharacter(static_cast<unsigned char>(text[bad]), bad + 1);
  return oddLength(text.size());
}

std::string hexFailure(const engine::HexPieceDecoder& decoder) {
  // The decoder already counts from 1 and keeps 0 for none, so nothing is added here.
  if (decoder.BadPosition() != 0)
    return badCharacter(decoder.BadCharacter(), decoder.BadPosition());
  if (decoder.Characters() % 2 != 0) return oddLength(decoder.Characters());
  // Reached by elimination, so the decoder must have failed.
  return "text decodes to more than the largest sealed message";
}

std::string keyTextFailure(engine::ErrorCode code, std::string_view what, std::string_view text) {
  switch (code) {
    case engine::ErrorCode::kInvalidHex:
      // The exact words "private key" in `what` keep the character hidden; another wording would
      // let hexFailure show it. An odd length still goes to hexFailure, which then reveals only
      // the count.
      if (what == "private key" && engine::FirstNonHexDigit(text) < text.size())
        return badSecretCharacter(engine::FirstNonHexDigit(text) + 1);
      return hexFailure(text);
    case engine::ErrorCode::kInvalidSize:
      return std::string(what) + " must be 64 hexadecimal digits (32 bytes), got " +
             std::to_string(text.size());
    default:
      return std::string(kLibraryUnavailable);
  }
}

// `option` comes without its dash: "ciphertext" gives "-ciphertext -".
std::string fileNameHint(std::string_view option) {
  if (option.empty()) return "; that is the name of a file: give the key's 64 digits themselves";
  return "; that is the name of a file: give the file on standard input with -" +
         std::string(option) + " -";
}

std::string keyLineHint(std::string_view text, std::string_view what) {
  // Each names the line of keygen's block that the key looked for is on,
  // and never tells a user to give a public key as a private one, or to
  // put a private key where a public one goes.
  const bool privateWanted = what == "private key";
  const std::string_view label = privateWanted ? "\"Private Key: \"" : "\"Public Key:  \"";
  // The wanted line is tested first, so below this a key label can only be that of the other key.
  if (text.starts_with(privateWanted ? kPrivateKeyLine : kPublicKeyLine))
    return "; that is keygen's whole line: give only the 64 digits after " + std::string(label);
  std::string_view given;
  if (text.starts_with(kKeyBlockLine)) given = "keygen's first line";
  if (text.starts_with(kPrivateKeyLine)) given = "keygen's second line, its private key";
  if (text.starts_with(kPublicKeyLine)) given = "keygen's third line, its public key";
  if (given.empty()) return "";
  return "; that is " + std::string(given) + ": the " + std::string(what) + " is on its " +
         (privateWanted ? "second" : "third") + " line, the 64 digits after " + std::string(label);
}

std::string sealedLineHint(std::string_view text) {
  if (!text.starts_with(kSealedLine)) return "";
  return "; that is encrypt's whole line: give only the digits after \"Ciphertext: \", or give "
         "the line on standard input with -ciphertext -";
}

std::string textKindHint(TextKind kind, std::string_view what) {
  constexpr std::string_view kSaveAs =
      ": save it as ASCII, UTF-8 or \"Unicode\" (UTF-16 with a BOM), as Notepad offers";
  // A value outside the listed cases leaves the switch and gets no hint.
  switch (kind) {
    case TextKind::kAscii:
      return "";
    case TextKind::kUtf8Mark:
      return "; this text begins with a UTF-8 BOM, which is skipped only in a file on standard "
             "input: give the text without it";
    case TextKind::kUtf16NotAscii:
      return "; this text is UTF-16 and holds a character that is not ASCII, read as '?': a " +
             std::string(what) + " is ASCII alone";
    case TextKind::kUtf16CutShort:
      return "; this text is UTF-16 and ends in the middle of a character: it has an odd number "
             "of bytes, so one was lost or added";
    case TextKind::kUtf16WithoutMark:
      return "; this text is UTF-16 without a BOM" + std::string(kSaveAs);
    case TextKind::kUtf32:
      return "; this text is UTF-32" + std::string(kSaveAs);
    case TextKind::kUtf8:
      return "; this is not a " + std::string(what) + ": it holds characters that are not ASCII";
    case TextKind::kNotText:
      return "; this is not a " + std::string(what) + ": it holds bytes that are not text";
  }
  return "";
}

std::string keyGenerationFailure(engine::ErrorCode) {
  return "failed to generate private key: " + std::string(kLibraryUnavailable);
}

std::string sealingFailure(engine::ErrorCode code) {
  if (code == engine::ErrorCode::kLowOrderRecipientKey) return lowOrder("ss1");
  return "failed to generate ephemeral key: " + std::string(kLibraryUnavailable);
}

std::string openingFailure(engine::ErrorCode code) {
  switch (code) {
    case engine::ErrorCode::kMessageTooShort:
      return std::string(kMessageTooShort);
    case engine::ErrorCode::kLowOrderOneTimeKey:
      return lowOrder("ss1");
    case engine::ErrorCode::kLowOrderSenderKey:
      return lowOrder("ss2");
    case engine::ErrorCode::kLibraryUnavailable:
      return "ecdh ss1 failed: " + std::string(kLibraryUnavailable);
    // Every code without its own case reads as an authentication failure, so a new code that means
    // something else needs a case above.
    default:
      return std::string(kAuthenticationFailed);
  }
}

}  // namespace messages
