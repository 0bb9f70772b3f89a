// encrypt's message: its bytes from the option's value or from standard
// input (typed at a terminal after a prompt), read into the place where
// they are sealed.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "memory.hpp"
#include "stdin.hpp"

// The message at engine::kHeaderSize in a region with room for its sealed
// message around it, so that it is sealed where it lies.
struct MessageToSeal {
  Region region;
  std::size_t size;
};

MessageToSeal messageOfValue(std::string_view value);
// The rest of standard input, read straight into its place; at a terminal,
// typed after a prompt, to the end of input, the line it was typed on ended
// when the message did not end it.
std::expected<MessageToSeal, std::string> messageOfInput(StandardInput& input, bool afterKey);
