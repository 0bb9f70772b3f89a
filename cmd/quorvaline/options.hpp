// The option parser of the encrypt and decrypt commands.
//
// An argument is an option when it is at least two bytes long and begins with
// "-"; one or two dashes are alike. "-name=value" carries its value; "-name"
// takes the whole next argument as its value, whatever it holds. Parsing
// stops, without error, at the first argument that is not an option; "--"
// also stops it and is dropped. The arguments after the stop are ignored. A repeated option keeps
// its last value. An undefined "h" or "help" is a request for the listing.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// What an option's value is: the usage summary and the manual name it so.
enum class OptionValue { kPrivateKey, kPublicKey, kMessage, kSealedText };

struct OptionDefinition {
  std::string_view name;
  std::string_view usage;  // the listing's words for it
  OptionValue value;
};

// A command's name and its options, in the order the usage summary gives them.
struct CommandOptions {
  std::string_view command;
  std::span<const OptionDefinition> options;
};

enum class ParseOutcome { kParsed, kHelp, kError };

struct ParseResult {
  ParseOutcome outcome;
  std::string message;  // the error line without its newline, for kError only
};

// A command's string options, each with the empty string as its default.
class OptionSet {
 public:
  explicit OptionSet(const CommandOptions& command);

  ParseResult parse(std::span<const std::string_view> args);

  // The value of a defined option: its last value given, or empty. It lies
  // in the arguments given to parse, which must outlive it. A name that was
  // not defined is a fault in the program and aborts it.
  std::string_view value(std::string_view name) const;

  // "Usage of NAME:" and then each option, sorted by name.
  std::string listing() const;

  // After parsing: the index of the first argument that parsing left, past
  // a "--" that stopped it; args.size() when it took them all.
  std::size_t ignoredFrom() const { return ignoredFrom_; }

 private:
  struct Option {
    OptionDefinition definition;
    std::string_view value;
  };

  // The index of the option named `name`, or options_.size() when none is.
  std::size_t indexOf(std::string_view name) const;

  std::string_view name_;
  std::vector<Option> options_;
  std::size_t ignoredFrom_ = 0;
};
