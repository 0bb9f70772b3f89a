/*
 * Turns the hex and JSON of the test data into bytes, keys and documents for the tests. Bad data
 * throws instead of returning an error, so the test using it ends there, with the offending text
 * or path in the message.
 */
#include "support.hpp"

#include <fstream>
#include <stdexcept>

#include "hex.hpp"

std::vector<std::uint8_t> bytesOf(std::string_view hex) {
  auto bytes = engine::HexDecode(hex);
  if (!bytes) throw std::invalid_argument(std::string("bad hex in test data: ") + std::string(hex));
  return *bytes;
}

std::vector<std::uint8_t> bytesOfText(std::string_view text) { return {text.begin(), text.end()}; }

// Goes through the engine's own decoder, so the text must be in the form the engine accepts for
// private keys.
engine::X25519PrivateKey privateKeyOf(std::string_view hex) {
  auto key = engine::Engine{}.DecodePrivateKey(hex);
  if (!key) throw std::invalid_argument(std::string("bad private key in test data: ") + std::string(hex));
  return *key;
}

engine::X25519PublicKey publicKeyOf(std::string_view hex) {
  auto key = engine::Engine{}.DecodePublicKey(hex);
  if (!key) throw std::invalid_argument(std::string("bad public key in test data: ") + std::string(hex));
  return *key;
}

nlohmann::json loadVectors(const std::string& relativePath) {
  const std::string path = std::string(QUORVALINE_TESTDATA_DIR) + "/" + relativePath;
  std::ifstream file(path);
  // Without this check a missing file would surface as a JSON syntax error that does not name the
  // path.
  if (!file) throw std::runtime_error("cannot open " + path);
  return nlohmann::json::parse(file);
}
