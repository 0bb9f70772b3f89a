// Seals a message from Alice to Bob, opens it as Bob, and shows that an
// altered copy does not open.
#include <cstdio>
#include <quorvaline/engine.hpp>
#include <string_view>

// Carries one message through sealing and opening with a single engine, leaving with 1 at the
// first failed step, then requires the altered copy to fail for one particular reason before
// giving 0.
int main() {
  const engine::Engine e;
  auto alice = e.GenerateKeyPair();
  auto bob = e.GenerateKeyPair();
  if (!alice || !bob) {
    std::fprintf(stderr, "keygen failed: libsodium could not be initialised\n");
    return 1;
  }

  constexpr std::string_view message = "hello from a consumer";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data());
  // Sealing pairs the sender's private key with the recipient's public key; opening below takes
  // the opposite halves.
  auto sealed = e.Encrypt(alice->PrivateKey, bob->PublicKey, {bytes, message.size()});
  if (!sealed) {
    std::fprintf(stderr, "sealing failed: error code %d\n", static_cast<int>(sealed.error()));
    return 1;
  }

  auto opened = e.Decrypt(bob->PrivateKey, alice->PublicKey, *sealed);
  if (!opened) {
    std::fprintf(stderr, "opening failed: error code %d\n", static_cast<int>(opened.error()));
    return 1;
  }
  std::printf("sealed %zu bytes as %zu\n", message.size(), sealed->size());
  std::printf("opened: %.*s\n", static_cast<int>(opened->size()),
              reinterpret_cast<const char*>(opened->data()));

  (*sealed)[60] ^= 1;
  // One bit of byte 60 now differs, an index that must lie inside the sealed bytes.
  auto altered = e.Decrypt(bob->PrivateKey, alice->PublicKey, *sealed);
  // The value is tested first because error() may be read only when there is none.
  if (altered || altered.error() != engine::ErrorCode::kAuthenticationFailed) {
    std::printf("altered copy: not refused as unauthenticated\n");
    return 1;
  }
  std::printf("altered copy: refused, it could not be authenticated\n");
  return 0;
}
