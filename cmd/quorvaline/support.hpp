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

// Values read from standard input when an option's value is "-". A failed
// read, or input that does not fit, writes its line and ends the process
// with status 1.

// A private key text: the value itself; or, for "-", the key of what
// standard input holds (a bare key text or all that keygen writes); or, when
// standard input is a terminal, one line typed after `prompt` and not shown.
std::string privateKeyText(const std::string& value, std::string_view prompt);

// A sealed message text: the value itself, or, for "-", standard input less
// a leading "Ciphertext: " and one trailing newline.
std::string sealedText(const std::string& value);

// A private key text and then a sealed message text, both from standard
// input: the key on its first line (or keygen's three lines), the sealed
// message after it. At a terminal the key is typed after `prompt`, hidden,
// and the sealed message follows to the end of input.
struct KeyAndSealed {
  std::string keyText;
  std::string sealedText;
};
KeyAndSealed privateKeyAndSealedText(std::string_view prompt);
