/*
 * Builds the usage text by walking kCommands and each command's options, so a new table entry
 * shows up without a change here.
 */
#include "command_options.hpp"

std::string_view placeholderOf(OptionValue value) {
  switch (value) {
    case OptionValue::kPrivateKey:
    case OptionValue::kPublicKey:
      return "key";
    case OptionValue::kMessage:
      return "message";
    case OptionValue::kSealedText:
      return "hex";
  }
  // Reached only by a value outside the cases above.
  return "value";
}

std::string usageSummary() {
  std::string text = "Usage:\n";
  for (const CommandOptions& command : kCommands) {
    text += "  quorvaline ";
    text += command.command;
    for (const OptionDefinition& option : command.options) {
      text += " -";
      text += option.name;
      text += " <";
      text += placeholderOf(option.value);
      text += '>';
    }
    text += '\n';
  }
  return text;
}
