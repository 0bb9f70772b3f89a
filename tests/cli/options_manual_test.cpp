// The manual against the table of each command's options: its synopsis is
// the usage summary's, and each command's section describes its options, in
// their order, with the summary's name for their value.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_options.hpp"

namespace {

std::vector<std::string> manualLines() {
  std::ifstream file(QUORVALINE_MANUAL);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// The lines after `heading` up to the next heading of the same or a higher
// level (".SH" ends an ".SS" section too).
std::vector<std::string> sectionOf(const std::vector<std::string>& lines,
                                   std::string_view heading) {
  std::vector<std::string> section;
  bool inside = false;
  for (const std::string& line : lines) {
    if (line.starts_with(".SH") || (heading.starts_with(".SS") && line.starts_with(".SS"))) {
      if (inside) break;
      inside = line == heading;
      continue;
    }
    if (inside) section.push_back(line);
  }
  return section;
}

// A roff request and its words, with each "-" escaped as the manual writes
// it, and the option's name after its dash.
std::string request(std::string_view macro, std::string_view option, std::string_view rest = {}) {
  std::string text(macro);
  text.append(" \\-");
  for (char c : option) c == '-' ? text.append("\\-") : text.append(1, c);
  return text.append(rest);
}

std::string joined(const std::vector<std::string>& lines) {
  std::ostringstream text;
  for (const std::string& line : lines) text << line << '\n';
  return text.str();
}

TEST(OptionsManual, SynopsisIsTheUsageSummary) {
  std::vector<std::string> expected;
  for (const CommandOptions& command : kCommands) {
    if (!expected.empty()) expected.push_back(".PP");
    expected.push_back(std::string(".B quorvaline ").append(command.command));
    for (const OptionDefinition& option : command.options) {
      expected.push_back(request(".B", option.name));
      expected.push_back(std::string(".I ").append(placeholderOf(option.value)));
    }
  }
  EXPECT_EQ(joined(sectionOf(manualLines(), ".SH SYNOPSIS")), joined(expected));
}

TEST(OptionsManual, EachCommandsSectionDescribesItsOptionsInOrder) {
  const std::vector<std::string> lines = manualLines();
  ASSERT_FALSE(lines.empty()) << QUORVALINE_MANUAL;
  for (const CommandOptions& command : kCommands) {
    const std::vector<std::string> section =
        sectionOf(lines, std::string(".SS ").append(command.command));
    ASSERT_FALSE(section.empty()) << command.command;
    std::vector<std::string> described;
    for (std::size_t i = 1; i < section.size(); ++i) {
      if (section[i - 1] == ".TP") described.push_back(section[i]);
    }
    std::vector<std::string> expected;
    for (const OptionDefinition& option : command.options) {
      const std::string value = std::string(" \" ").append(placeholderOf(option.value)) + '"';
      expected.push_back(request(".BI", option.name, value));
    }
    EXPECT_EQ(joined(described), joined(expected)) << command.command;
  }
}

}  // namespace
