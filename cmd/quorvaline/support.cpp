/*
 * Turns option parsing and the reading of a private key into values that a handler can return or
 * report. Nothing here ends the process, so the handler's own objects are destroyed on its way
 * out. privateKeyText picks the key's source, and whatever follows key lines stays in the
 * StandardInput shared with the caller.
 */
#include "support.hpp"

#include <string>

#include "framing.hpp"
#include "io.hpp"
#include "system.hpp"
#include "terminal.hpp"

// Without a value the command goes on; otherwise the value is the exit status, 0 after a help
// request and 2 after an error.
std::optional<int> parseOptions(OptionSet& options, std::span<const std::string_view> args) {
  ParseResult result = options.parse(args);
  switch (result.outcome) {
    case ParseOutcome::kParsed:
      return std::nullopt;
    case ParseOutcome::kHelp:
      writeErr(options.listing());
      return 0;
    case ParseOutcome::kError:
      writeErr(result.message + "\n" + options.listing());
      return 2;
  }
  return 2;
}

int failWithListing(const OptionSet& options) {
  writeErr(options.listing());
  return 1;
}

int failWith(std::string_view words, std::string_view why) {
  writeErr(std::string(words) + ": " + std::string(why) + "\n");
  return 1;
}

int failReading(std::string_view reason) {
  writeErr("Error reading standard input: " + std::string(reason) + "\n");
  return 1;
}

namespace {

constexpr std::string_view kNoKey = "no private key: standard input is empty";

std::expected<SecretText, std::string> keyOfAllInput(StandardInput& input) {
  auto all = input.readAll(StandardInput::kKeyInputLimit, "input is larger than 64 MiB");
  if (!all) return std::unexpected(all.error());
  // An input holding only a UTF-8 mark is empty too, since readAll has taken the mark off.
  if (all->size() == 0) return std::unexpected(std::string(kNoKey));
  return SecretText(privateKeyTextOf(all->view()));
}

std::expected<SecretText, std::string> keyLinesOfInput(StandardInput& input,
                                                       const AfterKey& afterKey) {
  // Asked first so that empty input gets its own reason; what this reads is kept for readKeyLines.
  auto empty = input.atEnd();
  if (!empty) return std::unexpected(empty.error());
  if (*empty) return std::unexpected(std::string(kNoKey));
  auto key = input.readKeyLines();
  if (!key) return key;
  // Comes before the check for what follows, so a key that ends the input without a newline is
  // told of the missing line ending.
  if (!input.keyLinesEnded()) return std::unexpected(std::string(afterKey.noLineEnding));
  auto nothingFollows = input.atEnd();
  if (!nothingFollows) return std::unexpected(nothingFollows.error());
  if (*nothingFollows) return std::unexpected(std::string(afterKey.nothing));
  return key;
}

}  // namespace

std::expected<SecretText, std::string> privateKeyText(std::string_view value, StandardInput& input,
                                                      std::string_view prompt,
                                                      const AfterKey* afterKey) {
  // Only a value of exactly "-" means standard input; an empty one is passed on as the key text.
  if (value != "-") return SecretText(value);
  if (isTerminal(Stream::kIn)) return readHiddenLine(prompt);
  // Without `afterKey` the key has standard input to itself and all of it is read.
  if (afterKey == nullptr) return keyOfAllInput(input);
  return keyLinesOfInput(input, *afterKey);
}
