// What the command handlers share: option parsing that ends the process on
// an error or a help request, and error lines that end it with status 1.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "error.hpp"
#include "options.hpp"

// Parses `args` into `options`. An option error writes its line and the
// listing to standard error and ends the process with status 2; a help
// request writes the listing and ends it with status 0.
void parseOrExit(OptionSet& options, std::span<const std::string_view> args);

// Writes the listing to standard error and ends the process with status 1.
[[noreturn]] void exitWithListing(const OptionSet& options);

// Writes "WORDS: ERROR-TEXT\n" to standard error and ends the process with
// status 1.
[[noreturn]] void failWith(std::string_view words, const engine::Error& error);

// The value itself, or, when it is "-", the text on standard input without
// one trailing "\n" or "\r\n". A failed read writes its line and ends the
// process with status 1.
std::string valueOrStandardInput(const std::string& value);
