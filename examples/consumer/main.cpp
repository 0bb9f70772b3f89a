// Seals a message from Alice to Bob, opens it as Bob, and shows that an
// altered copy does not open.
#include <cstdio>
#include <quorvaline/engine.hpp>
#include <quorvaline/hex.hpp>
#include <string_view>

// Takes one engine through key generation, sealing, opening and a refused opening, testing each
// result before its value is used; the exit status is 0 only when the altered copy fails to open.
int main() {
  const engine::Engine e;
  auto alice = e.GenerateKeyPair();
  auto bob = e.GenerateKeyPair();
  if (!alice || !bob) {
    // When alice holds a value, bob must be the failure; when both failed, alice's error is the
    // one shown.
    std::fprintf(stderr, "keygen failed: %s\n", (alice ? bob : alice).error().Text().c_str());
    return 1;
  }

  constexpr std::string_view message = "hello from a consumer";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
  auto sealed = e.Encrypt(alice->PrivateKey, bob->PublicKey, {bytes, message.size()});
  if (!sealed) {
    std::fprintf(stderr, "sealing failed: %s\n", sealed.error().Text().c_str());
    return 1;
  }

  auto opened = e.Decrypt(bob->PrivateKey, alice->PublicKey, *sealed);
  if (!opened) {
    std::fprintf(stderr, "opening failed: %s\n", opened.error().Text().c_str());
    return 1;
  }
  std::printf("sealed %zu bytes as %zu: %s\n", message.size(), sealed->size(),
              engine::HexEncode(*sealed).c_str());
  // The opened bytes carry no terminating zero, so the precision, which must be an int, bounds the
  // print.
  std::printf("opened: %.*s\n", static_cast<int>(opened->size()),
              reinterpret_cast<const char*>(opened->data()));

  (*sealed)[60] ^= 1;
  auto altered = e.Decrypt(bob->PrivateKey, alice->PublicKey, *sealed);
  std::printf("altered copy: %s\n", altered ? "opened (wrong!)" : altered.error().Text().c_str());
  // Any error counts as a refusal here, whatever its cause.
  return altered ? 1 : 0;
}
