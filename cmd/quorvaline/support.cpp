#include "support.hpp"

#include <string>

#include "io.hpp"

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

std::string valueOrStandardInput(const std::string& value) {
  if (value != "-") return value;
  auto input = readStandardInput();
  if (!input) {
    writeErr("Error reading standard input: " + input.error() + "\n");
    exitWith(1);
  }
  std::string& text = *input;
  if (text.ends_with("\r\n")) {
    text.resize(text.size() - 2);
  } else if (text.ends_with('\n')) {
    text.pop_back();
  }
  return std::move(text);
}
