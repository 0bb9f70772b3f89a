// A command's options as its handler takes them: parsed, the listing when a
// value is missing, and a warning for the arguments left after them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "options.hpp"

// Parses `args` into `options`. Gives the status to end with when the command
// ends here: 2 after an option error, whose line and the listing go to
// standard error, and 0 after a help request, whose listing does.
std::optional<int> parseOptions(OptionSet& options, std::span<const std::string_view> args);

// Writes the listing to standard error and gives 1, the status of a failure.
int failWithListing(const OptionSet& options);

// When parsing `args` stopped before their end, warns how many were ignored
// and from which one (not what they say: a message may be among them),
// counting the command's name as argument 1.
void warnOfIgnoredArguments(const OptionSet& options, std::span<const std::string_view> args);
