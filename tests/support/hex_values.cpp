/*
 * Turns test constants into bytes and keys; hexadecimal goes through the engine's own decoders,
 * and a text they reject throws std::invalid_argument that quotes it, so a mistyped constant stops
 * the test at once.
 */
#include "hex_values.hpp"

#include <stdexcept>
#include <string>

#include "hex.hpp"

std::vector<std::uint8_t> bytesOf(std::string_view hex) {
  auto bytes = engine::HexDecode(hex);
  if (!bytes) throw std::invalid_argument(std::string("bad hex in test data: ") + std::string(hex));
  return *bytes;
}

// The view carries its length, so zero bytes inside the text are kept.
std::vector<std::uint8_t> bytesOfText(std::string_view text) { return {text.begin(), text.end()}; }

engine::X25519PrivateKey privateKeyOf(std::string_view hex) {
  auto key = engine::Engine{}.DecodePrivateKey(hex);
  if (!key)
    throw std::invalid_argument(std::string("bad private key in test data: ") + std::string(hex));
  return *key;
}

engine::X25519PublicKey publicKeyOf(std::string_view hex) {
  auto key = engine::Engine{}.DecodePublicKey(hex);
  if (!key)
    throw std::invalid_argument(std::string("bad public key in test data: ") + std::string(hex));
  return *key;
}
