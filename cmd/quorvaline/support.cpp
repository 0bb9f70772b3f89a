#include "support.hpp"

#include <unistd.h>

#include <string>

#include "input.hpp"
#include "io.hpp"
#include "terminal.hpp"

void parseOrExit(OptionSet& options, std::span<const std::string_view> args) {
  ParseResult result = options.parse(args);
  switch (result.outcome) {
    case ParseOutcome::kParsed:
      return;
    case ParseOutcome::kHelp:
      writeErr(options.listing());
      exitWith(0);
    case ParseOutcome::kError:
      writeErr(result.message + "\n" + options.listing());
      exitWith(2);
  }
}

void exitWithListing(const OptionSet& options) {
  writeErr(options.listing());
  exitWith(1);
}

void failWith(std::string_view words, const engine::Error& error) {
  writeErr(std::string(words) + ": " + error.Text() + "\n");
  exitWith(1);
}

namespace {

[[noreturn]] void failReading(const std::string& reason) {
  writeErr("Error reading standard input: " + reason + "\n");
  exitWith(1);
}

std::string allOfStandardInput() {
  auto input = readStandardInput();
  if (!input) failReading(input.error());
  return std::move(*input);
}

std::string typedHiddenLine(std::string_view prompt) {
  auto line = readHiddenLine(prompt);
  if (!line) failReading(line.error());
  return std::move(*line);
}

}  // namespace

std::string privateKeyText(const std::string& value, std::string_view prompt) {
  if (value != "-") return value;
  if (isTerminal(STDIN_FILENO)) return typedHiddenLine(prompt);
  return std::string(privateKeyTextOf(allOfStandardInput()));
}

std::string sealedText(const std::string& value) {
  if (value != "-") return value;
  return std::string(sealedTextOf(allOfStandardInput()));
}

KeyAndSealed privateKeyAndSealedText(std::string_view prompt) {
  if (isTerminal(STDIN_FILENO)) {
    std::string keyText = typedHiddenLine(prompt);
    writeErr("Sealed message (end with Ctrl-D): ");
    return {std::move(keyText), std::string(sealedTextOf(allOfStandardInput()))};
  }
  const std::string input = allOfStandardInput();
  auto split = splitKeyAndSealed(input);
  if (!split) failReading(split.error());
  return {std::string(split->keyText), std::string(split->sealedText)};
}
