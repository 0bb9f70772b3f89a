/*
 * Turns the outcome of parsing into what a command handler acts on: no value means go on, a number
 * is the exit status to return at once. The warning relies on the stopping point that parsing left
 * in the same OptionSet, so it comes after parseOptions.
 */
#include "command_parsing.hpp"

#include <string>

#include "io.hpp"
#include "report.hpp"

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

void warnOfIgnoredArguments(const OptionSet& options, std::span<const std::string_view> args) {
  const std::size_t first = options.ignoredFrom();
  if (first >= args.size()) return;
  const std::size_t count = args.size() - first;
  // The command's name is argument 1, and its own arguments follow it.
  const std::string position = std::to_string(first + 2);
  // With 5 arguments and parsing stopped at index 3, this reads "2 arguments from argument 5 on".
  const std::string which =
      count == 1 ? "argument " + position
                 : std::to_string(count) + " arguments from argument " + position + " on";
  warn("ignored " + which +
       ": an option's value is one argument, so quote a message of several words");
}
