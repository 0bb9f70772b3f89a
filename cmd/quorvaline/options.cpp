/*
 * Parses a command's options against its definitions and lists them for help. The constructor
 * takes the definitions, parse fills in the values, and value looks them up by name. Parsing stops
 * at the first argument that is not an option, and the index reached is kept in ignoredFrom_.
 */
#include "options.hpp"

#include <algorithm>
#include <cstdlib>

namespace {

ParseResult parseError(std::string message) { return {ParseOutcome::kError, std::move(message)}; }

}  // namespace

// Each value starts empty, so an option left out and one given as empty look the same to value().
OptionSet::OptionSet(const CommandOptions& command) : name_(command.command) {
  for (const OptionDefinition& definition : command.options) options_.push_back({definition, {}});
}

std::size_t OptionSet::indexOf(std::string_view name) const {
  auto it = std::find_if(options_.begin(), options_.end(),
                         [name](const Option& option) { return option.definition.name == name; });
  // An unknown name gives options_.size(), which callers must test for before indexing.
  return static_cast<std::size_t>(it - options_.begin());
}

std::string_view OptionSet::value(std::string_view name) const {
  const std::size_t index = indexOf(name);
  // Asking for an option that was never defined is a fault in the program,
  // not in its input: stop rather than read past the options.
  if (index == options_.size()) std::abort();
  return options_[index].value;
}

ParseResult OptionSet::parse(std::span<const std::string_view> args) {
  std::size_t i = 0;
  while (i < args.size()) {
    const std::string_view arg = args[i];
    // A lone "-" is no option and ends the parsing here, though it is accepted as an option's
    // value below.
    if (arg.size() < 2 || arg[0] != '-') break;
    const std::size_t dashes = arg[1] == '-' ? 2 : 1;
    if (arg.size() == 2 && dashes == 2) {  // "--" ends the options
      ++i;
      break;
    }

    std::string_view name = arg.substr(dashes);
    // Refuses "---x", "-=v" and "--=v", which leave no usable name after the dashes.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return parseError("bad flag syntax: " + std::string(arg));
    }
    ++i;

    // Only the first "=" splits: "-m=a=b" gives "m" the value "a=b", and "-m=" gives it an empty
    // one.
    const std::size_t equals = name.find('=');
    const bool hasValue = equals != std::string_view::npos;
    std::string_view value = hasValue ? name.substr(equals + 1) : std::string_view{};
    if (hasValue) name = name.substr(0, equals);

    const std::size_t index = indexOf(name);
    if (index == options_.size()) {
      // Help is tried only after the lookup fails, so a command may define "h" or "help" as its
      // own option.
      if (name == "h" || name == "help") return {ParseOutcome::kHelp, {}};
      return parseError("flag provided but not defined: -" + std::string(name));
    }
    if (!hasValue) {
      if (i == args.size()) return parseError("flag needs an argument: -" + std::string(name));
      // The next argument is taken whatever it looks like, even "-" or "--".
      value = args[i++];
    }
    // A repeated option keeps its last value.
    options_[index].value = value;
  }
  // For "-m hi x" this is 2, the index of "x". Errors and help return earlier and leave it unset.
  ignoredFrom_ = i;
  return {ParseOutcome::kParsed, {}};
}

std::string OptionSet::listing() const {
  // Pointers are sorted so that options_ keeps the order of its definitions.
  std::vector<const Option*> sorted;
  for (const Option& option : options_) sorted.push_back(&option);
  std::sort(sorted.begin(), sorted.end(), [](const Option* a, const Option* b) {
    return a->definition.name < b->definition.name;
  });

  std::string text = "Usage of " + std::string(name_) + ":\n";
  for (const Option* option : sorted) {
    text += "  -";
    text += option->definition.name;
    text += " string\n    \t";
    text += option->definition.usage;
    text += '\n';
  }
  return text;
}
