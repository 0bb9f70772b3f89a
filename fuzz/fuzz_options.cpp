// The option parser on any argument vector: no crash, and every outcome is a
// parse, a help request or one of the three error messages.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "command_options.hpp"

namespace {

// The input holds the arguments separated by NUL bytes, as the kernel passes
// them to a process.
std::vector<std::string_view> splitArguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string_view> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    args.push_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return args;
}

bool isParserError(std::string_view message) {
  return message.starts_with("bad flag syntax: ") ||
         message.starts_with("flag provided but not defined: -") ||
         message.starts_with("flag needs an argument: -");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OptionSet options(kDecryptOptions);
  const ParseResult result = options.parse(splitArguments(data, size));
  switch (result.outcome) {
    case ParseOutcome::kParsed:
    case ParseOutcome::kHelp:
      if (!result.message.empty()) std::abort();
      break;
    case ParseOutcome::kError:
      if (!isParserError(result.message)) std::abort();
      break;
    default:
      std::abort();
  }
  std::size_t total = 0;
  for (const OptionDefinition& option : kDecryptOptions.options) {
    total += options.value(option.name).size();
  }
  if (total > size) std::abort();  // every value is a piece of the input
  return 0;
}
