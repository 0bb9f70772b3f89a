// Test values written as text: the bytes of a hexadecimal text or of a text
// as it is, and keys from their hexadecimal texts, each known by the test to
// be valid.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine.hpp"

// The bytes of a hexadecimal text that the test knows to be valid.
std::vector<std::uint8_t> bytesOf(std::string_view hex);

// The bytes of a text, as the command line passes them.
std::vector<std::uint8_t> bytesOfText(std::string_view text);

engine::X25519PrivateKey privateKeyOf(std::string_view hex);
engine::X25519PublicKey publicKeyOf(std::string_view hex);
