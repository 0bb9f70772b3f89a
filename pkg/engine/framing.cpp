#include "framing.hpp"

#include <algorithm>
#include <optional>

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

// When `rest` begins with the three lines keygen writes, takes them off it
// and gives the private key text; otherwise leaves `rest` as it was.
// Whether `line` is `prefix` and then its value; a line whose value is empty
// has lost the prefix's own trailing blanks with the line's.
bool hasPrefix(std::string_view line, std::string_view prefix) {
  return line.starts_with(prefix) || line == withoutTrailingBlanks(prefix);
}

std::optional<std::string_view> takeKeygenLines(std::string_view& rest) {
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
  return privateKey.text.substr(std::min(privateKey.text.size(), kPrivateKeyPrefix.size()));
}

}  // namespace

std::string_view privateKeyTextOf(std::string_view input) {
  std::string_view rest = input;
  if (auto key = takeKeygenLines(rest); key && linesWithText(rest) == 0) return *key;
  rest = input;
  const Line first = takeLine(rest);
  if (linesWithText(rest) == 0) return first.text;
  return withoutTrailingNewline(input);
}

std::size_t linesAfterKey(std::string_view input) {
  std::string_view rest = input;
  if (!takeKeygenLines(rest)) takeLine(rest);
  return linesWithText(rest);
}

KeyLines keyLinesOf(std::string_view input, bool atEnd) {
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
  return {KeyLines::Outcome::kComplete, *key, input.size() - rest.size(),
          input.substr(0, input.size() - rest.size()).ends_with('\n')};
}
