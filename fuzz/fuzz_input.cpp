// Reading standard input as a key file, a key's lines before something else,
// or a sealed message arriving in pieces: never a crash, every text a part
// of the input, a key text with no line break in it, the same key found
// however much of the input had arrived, a sealed text framed alike however
// it was cut and whether its sink takes texts of digits whole, and what the
// tool writes read back exactly.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framing.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool within(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// `text` with every line break taken out, so that it fits on one line.
std::string oneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c != '\n' && c != '\r') line += c;
  }
  return line;
}

// The sealed text of a whole input, as the framing must find it: without
// a leading "Ciphertext: ", and without blanks and line breaks.
std::string sealedTextOf(std::string_view input) {
  if (input.starts_with("Ciphertext: ")) input.remove_prefix(12);
  std::string text;
  for (const char c : input) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') text += c;
  }
  return text;
}

// A sink that also takes a text whole when it is whole pairs of digits, as
// the sealed text's decoder does.
struct DigitsSink {
  std::string& framed;
  void operator()(std::string_view text) { framed += text; }
  bool FeedIfDigits(std::string_view text) {
    const auto isDigit = [](unsigned char c) { return std::isxdigit(c) != 0; };
    if (text.size() % 2 != 0 || !std::all_of(text.begin(), text.end(), isDigit)) return false;
    framed += text;
    return true;
  }
};

// The framing's text of `input`, cut into pieces `step` bytes long, passed to
// a sink that takes texts of digits whole or to one that does not.
std::string framedInPieces(std::string_view input, std::size_t step, bool digitsWhole) {
  std::string framed;
  const auto plain = [&framed](std::string_view text) { framed += text; };
  DigitsSink digits{framed};
  engine::SealedTextFraming framing;
  for (std::size_t at = 0; at < input.size(); at += step) {
    if (digitsWhole) {
      framing.Feed(input.substr(at, step), digits);
    } else {
      framing.Feed(input.substr(at, step), plain);
    }
  }
  if (digitsWhole) {
    framing.Finish(digits);
  } else {
    framing.Finish(plain);
  }
  return framed;
}

void checkArbitrary(std::string_view input) {
  check(within(engine::PrivateKeyTextOf(input), input));
  // A key file alone gives one line's key text.
  if (engine::LinesAfterKey(input) == 0)
    check(engine::PrivateKeyTextOf(input).find('\n') == std::string_view::npos);
  const engine::KeyLines whole = engine::KeyLinesOf(input, true);
  check(whole.outcome != engine::KeyLines::Outcome::kNeedMore);
  if (whole.outcome == engine::KeyLines::Outcome::kComplete) {
    check(within(whole.keyText, input) && whole.length <= input.size());
    check(whole.keyText.find('\n') == std::string_view::npos);
    check(whole.ended == input.substr(0, whole.length).ends_with('\n'));
  }
  for (std::size_t size = 0; size <= input.size(); ++size) {
    const engine::KeyLines early = engine::KeyLinesOf(input.substr(0, size), false);
    if (early.outcome == engine::KeyLines::Outcome::kNeedMore) continue;
    check(early.outcome == whole.outcome && early.keyText == whole.keyText &&
          early.length == whole.length && early.ended == whole.ended);
  }
  const std::size_t step = input.empty() ? 1 : 1 + static_cast<unsigned char>(input[0]) % 16;
  for (const bool digitsWhole : {false, true}) {
    check(framedInPieces(input, step, digitsWhole) == sealedTextOf(input));
    check(framedInPieces(input, input.size() + 1, digitsWhole) == sealedTextOf(input));
  }
}

void checkRoundTrip(std::string_view input) {
  const std::size_t half = input.size() / 2;
  const std::string key = oneLine(input.substr(0, half));
  const std::string rest = oneLine(input.substr(half)) + "0";  // never empty

  // Blanks at the end of a line are not part of the key.
  const std::string_view keyText(key.data(), key.find_last_not_of(" \t") + 1);
  if (keyText == "Generated KeyPair:") return;

  // A public key of 64 digits, from the rest's own digits first.
  std::string publicKey;
  for (const char c : rest + std::string(64, '0')) {
    if (std::isxdigit(static_cast<unsigned char>(c)) != 0 && publicKey.size() < 64) publicKey += c;
  }
  const std::string keyLines =
      "Generated KeyPair:\nPrivate Key: " + key + "\nPublic Key:  " + publicKey;
  const std::string keyFile = keyLines + "\n";
  check(engine::PrivateKeyTextOf(keyFile) == keyText && engine::LinesAfterKey(keyFile) == 0);
  check(engine::KeygenPublicKeyTextOf(keyFile) == publicKey);
  // The rest on the public key's line is never part of the key's lines.
  const std::string joined = keyLines + rest + "\n";
  const engine::KeyLines joinedLines = engine::KeyLinesOf(joined, true);
  check(joinedLines.outcome == engine::KeyLines::Outcome::kComplete &&
        joinedLines.keyText == keyText && !joinedLines.ended &&
        joinedLines.publicKeyText == publicKey);
  check(joinedLines.length == keyLines.size());
  check(engine::LinesAfterKey(joined) == 1);
  check(engine::PrivateKeyTextOf(keyFile + "\n \t\r\n") == keyText &&
        engine::LinesAfterKey(keyFile + "\n\n") == 0);
  check(engine::LinesAfterKey(keyFile + rest) == 1);
  for (const std::string& both :
       {key + "\n" + rest, key + "\r\n" + rest, keyFile + rest, keyFile + "\r\n"}) {
    const engine::KeyLines lines = engine::KeyLinesOf(both, true);
    check(lines.outcome == engine::KeyLines::Outcome::kComplete && lines.keyText == keyText &&
          lines.ended);
  }
  if (!rest.starts_with("Ciphertext: ")) {
    for (const bool digitsWhole : {false, true}) {
      check(framedInPieces("Ciphertext: " + rest + "\r\n", 3, digitsWhole) == sealedTextOf(rest));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkArbitrary(input);
  checkRoundTrip(input);
  return 0;
}
