// decrypt's sealed message: its text from an option's value, from
// standard input or typed at the terminal, decoded as it comes into the
// region where it is opened, with why a text that is not hexadecimal is
// refused kept for its turn.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "memory.hpp"
#include "stdin.hpp"

// A sealed message decoded from its text into a region, where it is opened
// in place: its size, or why its text is not hexadecimal, which waits to be
// reported in its turn.
struct SealedMessage {
  Region region;
  std::expected<std::size_t, std::string> decoded;
};

// A sealed text given as a value, exactly: no blank or line break in it.
SealedMessage sealedOfValue(std::string_view text);
// The rest of standard input, decoded piece by piece.
std::expected<SealedMessage, std::string> sealedOfInput(StandardInput& input);
// A sealed text pasted or typed at the terminal, however long its lines.
std::expected<SealedMessage, std::string> sealedOfTerminal();
