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
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "'\\x%02x'", c);
  return escaped;
}

std::string badCharacter(unsigned char c, std::size_t position) {
  return "invalid hex character " + quoted(c) + " at position " + std::to_string(position);
}

std::string oddLength(std::size_t digits) {
  return "odd number of hex digits (" + std::to_string(digits) + ")";
}

std::string lowOrder(std::string_view secret) {
  return "ecdh " + std::string(secret) + " failed: " + std::string(kLowOrderPoint);
}

}  // namespace

std::string hexFailure(std::string_view text) {
  const std::size_t bad = engine::FirstNonHexDigit(text);
  if (bad < text.size()) return badCharacter(static_cast<unsigned char>(text[bad]), bad + 1);
  return oddLength(text.size());
}

std::string hexFailure(const engine::HexPieceDecoder& decoder) {
  if (decoder.BadPosition() != 0)
    return badCharacter(decoder.BadCharacter(), decoder.BadPosition());
  if (decoder.Characters() % 2 != 0) return oddLength(decoder.Characters());
  return "text decodes to more than the largest sealed message";
}

std::string keyTextFailure(engine::ErrorCode code, std::string_view what, std::string_view text) {
  switch (code) {
    case engine::ErrorCode::kInvalidHex:
      return hexFailure(text);
    case engine::ErrorCode::kInvalidSize:
      return std::string(what) + " must be 64 hexadecimal digits (32 bytes), got " +
             std::to_string(text.size());
    default:
      return std::string(kLibraryUnavailable);
  }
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
    default:
      return std::string(kAuthenticationFailed);
  }
}

}  // namespace messages
