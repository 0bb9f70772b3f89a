/*
 * Turns the engine's error codes, text verdicts and hints into English sentences, returned as
 * strings for the caller to write. Small helpers build the shared phrases (bad character, odd
 * length, low-order point), and the public functions choose among them by code, position or role.
 * The key-text and hex functions look at the text or decoder again to find the reason, while
 * verdictWords works from a finished verdict and appends the advice from hintWords. No state is
 * kept between calls, so the order of calls does not matter.
 */
#include "diagnostics.hpp"

#include <cstdio>

namespace diagnostics {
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
  // Printable ASCII runs from space to '~' (0x7e). DEL and every byte from 0x80 up go to the
  // escape below, so a byte of a UTF-8 sequence is never printed raw.
  if (c >= 0x20 && c < 0x7f) return std::string{'\'', static_cast<char>(c), '\''};
  // The longest result, such as '\x1b' with its quotes, is 6 characters plus the terminating NUL,
  // so 8 bytes are enough. The unsigned parameter keeps %02x at two digits.
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "'\\x%02x'", c);
  return escaped;
}

std::string badCharacter(unsigned char c, std::size_t position) {
  return "invalid hex character " + quoted(c) + " at position " + std::to_string(position);
}

// Takes no character at all, so a caller handling a private key cannot show one by mistake.
std::string badSecretCharacter(std::size_t position) {
  return "invalid hex character at position " + std::to_string(position);
}

std::string oddLength(std::size_t digits) {
  return "odd number of hex digits (" + std::to_string(digits) + ")";
}

// `secret` is the label of a shared secret, "ss1" or "ss2", never its bytes.
std::string lowOrder(std::string_view secret) {
  return "ecdh " + std::string(secret) + " failed: " + std::string(kLowOrderPoint);
}

}  // namespace

// Expects text that has already failed to decode: when every character is a digit, the length is
// reported as odd without being checked. "12z4" has its bad character at index 2 and is reported
// as 'z' at position 3; "abc" gives "odd number of hex digits (3)".
std::string hexFailure(std::string_view text) {
  const std::size_t bad = engine::FirstNonHexDigit(text);
  if (bad < text.size()) return badCharacter(static_cast<unsigned char>(text[bad]), bad + 1);
  return oddLength(text.size());
}

std::string hexFailure(const engine::HexPieceDecoder& decoder) {
  // The decoder's position is passed on without adding 1, unlike the index in the overload above,
  // because 0 here means that no bad character was found.
  if (decoder.BadPosition() != 0)
    return badCharacter(decoder.BadCharacter(), decoder.BadPosition());
  if (decoder.Characters() % 2 != 0) return oddLength(decoder.Characters());
  return "text decodes to more than the largest sealed message";
}

std::string keyTextFailure(engine::ErrorCode code, std::string_view what, std::string_view text) {
  switch (code) {
    case engine::ErrorCode::kInvalidHex:
      // The exact words "private key" select the form that hides the character. A private key made
      // only of digits falls through to hexFailure, which can then only speak of its length: 63
      // digits give "odd number of hex digits (63)".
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

namespace {

std::string_view roleName(engine::TextRole role) {
  switch (role) {
    case engine::TextRole::kPrivateKey:
      return "private key";
    case engine::TextRole::kPublicKey:
      return "public key";
    case engine::TextRole::kSealed:
      return "sealed text";
  }
  return "";
}

std::string fileNameWords(engine::TextRole role, std::string_view option) {
  // `option` comes without its dash, which is added here: "ciphertext" becomes "-ciphertext -",
  // the last dash standing for standard input.
  if (!option.empty()) {
    return "; that is the name of a file: give the file on standard input with -" +
           std::string(option) + " -";
  }
  if (role == engine::TextRole::kPublicKey)
    return "; that is the name of a file: give the key's 64 digits themselves";
  return "; that is the name of a file: give the text the file holds";
}

// Each names the line of keygen's block that the key looked for is on, and
// never tells a user to give a public key as a private one, or to put a
// private key where a public one goes.
std::string keygenLineWords(engine::TextHint hint, bool privateWanted) {
  const std::string label = privateWanted ? "\"Private Key: \"" : "\"Public Key:  \"";
  // Starts without an article because each use puts "the " before it. With a private key wanted it
  // reads "private key is on its second line, the 64 digits after" and then the label.
  const std::string where = std::string(privateWanted ? "private key" : "public key") +
                            " is on its " + (privateWanted ? "second" : "third") +
                            " line, the 64 digits after " + label;
  switch (hint) {
    case engine::TextHint::kWholeKeygenLine:
      return "; that is keygen's whole line: give only the 64 digits after " + label;
    case engine::TextHint::kKeygenFirstLine:
      return "; that is keygen's first line: the " + where;
    case engine::TextHint::kKeygenPrivateLine:
      return "; that is keygen's second line, its private key: the " + where;
    case engine::TextHint::kKeygenPublicLine:
      return "; that is keygen's third line, its public key: the " + where;
    default:
      return "";
  }
}

}  // namespace

// Every non-empty result starts with "; " so that it can be appended straight to a reason.
std::string hintWords(engine::TextHint hint, engine::TextRole role, std::string_view option) {
  constexpr std::string_view kSaveAs =
      ": save it as ASCII, UTF-8 or \"Unicode\" (UTF-16 with a BOM), as Notepad offers";
  const std::string what = role == engine::TextRole::kSealed ? "sealed text" : "key text";
  switch (hint) {
    case engine::TextHint::kNone:
      return "";
    case engine::TextHint::kFileName:
      return fileNameWords(role, option);
    case engine::TextHint::kWholeKeygenLine:
    case engine::TextHint::kKeygenFirstLine:
    case engine::TextHint::kKeygenPrivateLine:
    case engine::TextHint::kKeygenPublicLine:
      // Any role but the private key asks for the public key's line, so a sealed text is advised
      // as a public key would be.
      return keygenLineWords(hint, role == engine::TextRole::kPrivateKey);
    case engine::TextHint::kKeygenCutShort:
      return "; that is keygen's block cut short: it has three lines, \"Generated KeyPair:\", "
             "\"Private Key: \" and \"Public Key:  \" with 64 digits each; save all of them";
    case engine::TextHint::kEncryptLine:
      return "; that is encrypt's whole line: give only the digits after \"Ciphertext: \", or give "
             "the line on standard input with -ciphertext -";
    case engine::TextHint::kSealedWhereKey:
      return "; that is a sealed message, given where the " + std::string(roleName(role)) +
             " goes: give the key first and the sealed message after it";
    case engine::TextHint::kCharacterBeforeKey:
      return "; something comes before the key's 64 digits: give the digits alone";
    case engine::TextHint::kNoBreakAfterKey:
      return "; the key's 64 digits run on into what follows them: end the key's line with a "
             "line break";
    case engine::TextHint::kUtf8Mark:
      return "; this text begins with a UTF-8 BOM, which is skipped only in a file on standard "
             "input: give the text without it";
    case engine::TextHint::kUtf16NotAscii:
      return "; this text is UTF-16 and holds a character that is not ASCII, read as '?': a " +
             what + " is ASCII alone";
    case engine::TextHint::kUtf16WithoutMark:
      return "; this text is UTF-16 without a BOM" + std::string(kSaveAs);
    case engine::TextHint::kUtf32:
      return "; this text is UTF-32" + std::string(kSaveAs);
    case engine::TextHint::kNotAscii:
      return "; this is not a " + what + ": it holds characters that are not ASCII";
    case engine::TextHint::kNotText:
      return "; this is not a " + what + ": it holds bytes that are not text";
    case engine::TextHint::kNotItsOwnPublicKey:
      return "";  // the reason says it all
    case engine::TextHint::kCutInCharacter:
      return "; this text is UTF-16 and ends in the middle of a character: it has an odd number "
             "of bytes, so one was lost or added";
  }
  return "";
}

std::string verdictWords(const engine::TextVerdict& verdict, engine::TextRole role,
                         std::string_view option) {
  // A verdict without a failure gives an empty string, and `failure` may be dereferenced below
  // only because of this return.
  if (!verdict.failure) return "";
  std::string reason;
  // Tested before position and code, since this hint replaces the whole reason; hintWords adds
  // nothing for it.
  if (verdict.hint == engine::TextHint::kNotItsOwnPublicKey) {
    reason = kNotItsOwnPublicKey;
  } else if (verdict.position != 0) {
    // A negative character means that the verdict withholds it, so only the position is told.
    reason = verdict.character < 0
                 ? badSecretCharacter(verdict.position)
                 : badCharacter(static_cast<unsigned char>(verdict.character), verdict.position);
  } else if (*verdict.failure == engine::ErrorCode::kInvalidHex) {
    // With no bad position recorded, invalid hex is taken to mean an odd number of digits.
    reason = oddLength(verdict.length);
  } else if (role == engine::TextRole::kSealed) {
    reason = "text decodes to more than the largest sealed message";
  } else {
    reason = std::string(roleName(role)) + " must be 64 hexadecimal digits (32 bytes), got " +
             std::to_string(verdict.length);
  }
  return reason + hintWords(verdict.hint, role, option);
}

// The code is ignored: every failure to generate a key gets the same sentence.
std::string keyGenerationFailure(engine::ErrorCode) {
  return "failed to generate private key: " + std::string(kLibraryUnavailable);
}

std::string sealingFailure(engine::ErrorCode code) {
  // Only "ss1" is named because sealing computes both shared secrets with the recipient's key, and
  // a low-order key already fails at the first.
  if (code == engine::ErrorCode::kLowOrderRecipientKey) return lowOrder("ss1");
  return "failed to generate ephemeral key: " + std::string(kLibraryUnavailable);
}

std::string openingFailure(engine::ErrorCode code) {
  switch (code) {
    case engine::ErrorCode::kMessageTooShort:
      return std::string(kMessageTooShort);
    case engine::ErrorCode::kLowOrderOneTimeKey:
      // When opening, ss1 uses the message's one-time key and ss2 the sender's key, so the label
      // tells which of the two was of low order.
      return lowOrder("ss1");
    case engine::ErrorCode::kLowOrderSenderKey:
      return lowOrder("ss2");
    case engine::ErrorCode::kLibraryUnavailable:
      return "ecdh ss1 failed: " + std::string(kLibraryUnavailable);
    // Any code not listed above, kInvalidSize included, is also worded as a failed authentication.
    default:
      return std::string(kAuthenticationFailed);
  }
}

}  // namespace diagnostics
