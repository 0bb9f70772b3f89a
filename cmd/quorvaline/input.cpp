/*
 * Cuts the key text and the sealed text out of input already in memory. The texts handed back are
 * views into the caller's input, which must outlive them. takeLine moves a cursor past one line;
 * takeKeygenLines runs it on a copy and commits the new position only when the three lines match,
 * so a caller can still read the input another way.
 */
#include "input.hpp"

#include <optional>

namespace {

constexpr std::string_view kKeygenHeader = "Generated KeyPair:";
constexpr std::string_view kPrivateKeyPrefix = "Private Key: ";
constexpr std::string_view kPublicKeyPrefix = "Public Key:  ";
constexpr std::string_view kSealedPrefix = "Ciphertext: ";

struct Line {
  std::string_view text;  // without its "\n" or "\r\n"
  bool ended;             // whether a "\n" ended it
};

// Takes the first line off `rest`.
Line takeLine(std::string_view& rest) {
  const std::size_t newline = rest.find('\n');
  if (newline == std::string_view::npos) {
    const Line last{rest, false};
    rest = {};
    return last;
  }
  std::string_view text = rest.substr(0, newline);
  if (text.ends_with('\r')) text.remove_suffix(1);
  rest.remove_prefix(newline + 1);
  return {text, true};
}

std::string_view withoutTrailingNewline(std::string_view text) {
  // "\r\n" is tested first because it also ends in "\n"; the other order would leave the "\r"
  // behind. One line ending goes at most: "ab\n\n" becomes "ab\n".
  if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
  if (text.ends_with('\n')) return text.substr(0, text.size() - 1);
  return text;
}

// When `rest` begins with the three lines keygen writes, takes them off it
// and gives the private key text; otherwise leaves `rest` as it was.
std::optional<std::string_view> takeKeygenLines(std::string_view& rest) {
  std::string_view after = rest;
  const Line header = takeLine(after);
  const Line privateKey = takeLine(after);
  const Line publicKey = takeLine(after);
  // The private key line must have ended, while the public key line may stop at the end of the
  // input without a newline.
  if (header.text != kKeygenHeader || !privateKey.ended ||
      !privateKey.text.starts_with(kPrivateKeyPrefix) ||
      !publicKey.text.starts_with(kPublicKeyPrefix)) {
    return std::nullopt;
  }
  rest = after;
  return privateKey.text.substr(kPrivateKeyPrefix.size());
}

}  // namespace

std::string_view privateKeyTextOf(std::string_view input) {
  std::string_view rest = input;
  // Anything after the three lines makes the whole input count as the key text, less its trailing
  // newline.
  if (auto key = takeKeygenLines(rest); key && rest.empty()) return *key;
  return withoutTrailingNewline(input);
}

std::string_view sealedTextOf(std::string_view input) {
  std::string_view text = withoutTrailingNewline(input);
  if (text.starts_with(kSealedPrefix)) text.remove_prefix(kSealedPrefix.size());
  return text;
}

std::expected<KeyAndSealedText, std::string> splitKeyAndSealed(std::string_view input) {
  std::string_view rest = input;
  std::string_view keyText;
  // Peeks through a copy, so that `rest` still starts at the header for takeKeygenLines.
  if (std::string_view first = rest; takeLine(first).text == kKeygenHeader) {
    auto key = takeKeygenLines(rest);
    if (!key) {
      return std::unexpected(
          "the key block is cut short: keygen writes three lines, \"Generated KeyPair:\", "
          "\"Private Key: \" and \"Public Key:  \"");
    }
    keyText = *key;
  } else {
    keyText = takeLine(rest).text;
  }
  if (rest.empty()) {
    return std::unexpected("no sealed message after the private key: put it on the next line");
  }
  return KeyAndSealedText{keyText, sealedTextOf(rest)};
}
