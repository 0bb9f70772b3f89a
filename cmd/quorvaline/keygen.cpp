#include "commands.hpp"
#include "hex.hpp"
#include "io.hpp"
#include "memory.hpp"
#include "messages.hpp"
#include "support.hpp"
#include "system.hpp"

int handleKeygen(const engine::Engine& e) {
  auto kp = e.GenerateKeyPair();
  if (!kp) return failWith("Error generating keys", messages::keyGenerationFailure(kp.error()));
  // The private key text is written from memory that is wiped afterwards.
  SecretText text("Generated KeyPair:\nPrivate Key: ");
  text.reserve(text.size() + 2 * engine::kKeySize + 1);
  engine::HexEncodeTo(kp->PrivateKey.Bytes(), text.end());
  text.grew(2 * engine::kKeySize);
  text.append("\nPublic Key:  " + kp->EncodePublicKey() + "\n");
  restrictOutputToOwner();
  writeOut(text.view());
  return 0;
}
