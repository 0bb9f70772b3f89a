// Helpers shared by the tests.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine.hpp"

// The bytes of a hexadecimal text that the test knows to be valid.
std::vector<std::uint8_t> bytesOf(std::string_view hex);

// The bytes of a text, as the command line passes them.
std::vector<std::uint8_t> bytesOfText(std::string_view text);

engine::X25519PrivateKey privateKeyOf(std::string_view hex);
engine::X25519PublicKey publicKeyOf(std::string_view hex);

// A JSON file below testdata/.
nlohmann::json loadVectors(const std::string& relativePath);
