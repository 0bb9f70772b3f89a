/*
 * Checks how an OptionSet turns an argument vector into an outcome, a message and option values,
 * mostly against the encrypt command's own option table. A table of cases drives parse() and then
 * reads the values back through value(). Separate tests cover a table that defines "h" itself, a
 * lookup of an undefined name, and the text of listing(). The tests share no parsed state, since
 * each builds its own OptionSet.
 */
#include "options.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "command_options.hpp"

namespace {

// The names and descriptions come from command_options.hpp, so renaming or rewording an option of
// encrypt there also changes what the cases and the listing below must expect.
OptionSet encryptOptions() { return OptionSet(kEncryptOptions); }

using Values = std::map<std::string, std::string>;

struct ParseCase {
  std::vector<std::string_view> args;
  ParseOutcome outcome;
  std::string message;  // for errors
  Values values;        // for kParsed: the options that end up non-empty
};

// Parsing goes left to right and the first help request or error decides: "-msg x -h -bogus" is
// help, while "-bogus -h" is an error. A value is split off at the first "=", so "--msg=a=b="
// gives msg the value "a=b=". An undefined option is reported with one dash and without its value
// ("--bogus=1" as "-bogus"), but bad syntax quotes the argument whole.
TEST(OptionSet, ParsesEveryArgumentVectorAsTheRulesSay) {
  const ParseCase cases[] = {
      {{}, ParseOutcome::kParsed, "", {}},
      {{"-msg", "hi"}, ParseOutcome::kParsed, "", {{"msg", "hi"}}},
      {{"--msg", "hi"}, ParseOutcome::kParsed, "", {{"msg", "hi"}}},
      {{"-msg=hi"}, ParseOutcome::kParsed, "", {{"msg", "hi"}}},
      {{"--msg=a=b="}, ParseOutcome::kParsed, "", {{"msg", "a=b="}}},
      {{"-msg="}, ParseOutcome::kParsed, "", {}},
      {{"-msg", ""}, ParseOutcome::kParsed, "", {}},
      // The next argument is the value whatever it holds.
      {{"-msg", "-h"}, ParseOutcome::kParsed, "", {{"msg", "-h"}}},
      {{"-msg", "--"}, ParseOutcome::kParsed, "", {{"msg", "--"}}},
      {{"-msg", "-sender-priv"}, ParseOutcome::kParsed, "", {{"msg", "-sender-priv"}}},
      // The last value wins.
      {{"-msg", "a", "--msg=b"}, ParseOutcome::kParsed, "", {{"msg", "b"}}},
      // Parsing stops at the first non-option; "--" is dropped.
      {{"word", "-msg", "hi"}, ParseOutcome::kParsed, "", {}},
      {{"-", "-msg", "hi"}, ParseOutcome::kParsed, "", {}},
      {{"-msg", "hi", "tail", "-bogus"}, ParseOutcome::kParsed, "", {{"msg", "hi"}}},
      {{"--", "-msg", "hi"}, ParseOutcome::kParsed, "", {}},
      {{"-msg", "a", "--", "-bogus"}, ParseOutcome::kParsed, "", {{"msg", "a"}}},
      {{"-sender-priv", "s", "-recipient-pub=r", "--msg", "m"},
       ParseOutcome::kParsed,
       "",
       {{"sender-priv", "s"}, {"recipient-pub", "r"}, {"msg", "m"}}},
      // Help requests.
      {{"-h"}, ParseOutcome::kHelp, "", {}},
      {{"--help"}, ParseOutcome::kHelp, "", {}},
      {{"-help=yes"}, ParseOutcome::kHelp, "", {}},
      {{"-msg", "x", "-h", "-bogus"}, ParseOutcome::kHelp, "", {}},
      // Errors.
      {{"---msg", "x"}, ParseOutcome::kError, "bad flag syntax: ---msg", {}},
      {{"-=x"}, ParseOutcome::kError, "bad flag syntax: -=x", {}},
      {{"--=x"}, ParseOutcome::kError, "bad flag syntax: --=x", {}},
      {{"-bogus"}, ParseOutcome::kError, "flag provided but not defined: -bogus", {}},
      {{"--bogus=1"}, ParseOutcome::kError, "flag provided but not defined: -bogus", {}},
      {{"-MSG", "x"}, ParseOutcome::kError, "flag provided but not defined: -MSG", {}},
      {{"-H"}, ParseOutcome::kError, "flag provided but not defined: -H", {}},
      // Only "h" and "help" ask for help, not a prefix or an extension of them.
      {{"-he"}, ParseOutcome::kError, "flag provided but not defined: -he", {}},
      {{"--hel"}, ParseOutcome::kError, "flag provided but not defined: -hel", {}},
      {{"-helpx"}, ParseOutcome::kError, "flag provided but not defined: -helpx", {}},
      {{"-hh=1"}, ParseOutcome::kError, "flag provided but not defined: -hh", {}},
      {{"-Help"}, ParseOutcome::kError, "flag provided but not defined: -Help", {}},
      {{"-msg"}, ParseOutcome::kError, "flag needs an argument: -msg", {}},
      {{"-msg", "a", "--sender-priv"},
       ParseOutcome::kError,
       "flag needs an argument: -sender-priv",
       {}},
      {{"-bogus", "-h"}, ParseOutcome::kError, "flag provided but not defined: -bogus", {}},
  };
  for (const ParseCase& c : cases) {
    // A fresh set for each case, so that no value from an earlier row can show up in a later one.
    OptionSet options = encryptOptions();
    const ParseResult result = options.parse(c.args);
    // The brackets keep an empty argument visible: "-msg" followed by "" prints as [-msg][].
    std::string argsText;
    for (std::string_view arg : c.args) argsText.append("[").append(arg).append("]");
    ASSERT_EQ(result.outcome, c.outcome) << argsText;
    // Compared for all outcomes, so a parsed or help row also requires an empty message.
    EXPECT_EQ(result.message, c.message) << argsText;
    // Values are checked after a full parse alone; what a set holds after help or an error is left
    // open here.
    if (c.outcome != ParseOutcome::kParsed) continue;
    for (const char* name : {"sender-priv", "recipient-pub", "msg"}) {
      // A name missing from the row must read as "", so an option never given and one given as
      // "-msg=" look the same.
      auto expected = c.values.find(name);
      EXPECT_EQ(options.value(name), expected == c.values.end() ? "" : expected->second)
          << argsText << " " << name;
    }
  }
}

// Defined names take precedence over the built-in help request: with "h" in the table, "-h" takes
// "value" as its argument.
TEST(OptionSet, DefinedHelpOptionIsAValueNotAHelpRequest) {
  static constexpr OptionDefinition kNamedH[] = {{"h", "an option named h", OptionValue::kMessage}};
  OptionSet options({"test", kNamedH});
  const std::vector<std::string_view> args{"-h", "value"};
  EXPECT_EQ(options.parse(args).outcome, ParseOutcome::kParsed);
  EXPECT_EQ(options.value("h"), "value");
}

// The encrypt table has no "ciphertext", and value() must end the process instead of returning "".
// The empty pattern accepts whatever is written to stderr.
TEST(OptionSetDeathTest, AskingForAnUndefinedOptionStopsTheProgram) {
  const OptionSet options = encryptOptions();
  EXPECT_DEATH(options.value("ciphertext"), "");
  EXPECT_DEATH(options.value(""), "");
}

TEST(OptionSet, ListingIsSortedByNameInTheFixedLayout) {
  const std::string listing = encryptOptions().listing();
  EXPECT_EQ(listing,
            "Usage of encrypt:\n"
            "  -msg string\n"
            "    \tMessage to encrypt\n"
            "  -recipient-pub string\n"
            "    \tRecipient's Public Key (Hex)\n"
            "  -sender-priv string\n"
            "    \tSender's Private Key (Hex)\n");
  // The tab counts as one byte: 18 for the heading, then 14 + 24, 24 + 34 and 22 + 32 for the
  // three options make 168.
  EXPECT_EQ(listing.size(), 168u);
}

}  // namespace
