#include "commands.hpp"
#include "io.hpp"
#include "support.hpp"

void handleKeygen(const engine::Engine& e) {
  auto kp = e.GenerateKeyPair();
  if (!kp) failWith("Error generating keys", kp.error());
  writeOut("Generated KeyPair:\nPrivate Key: " + kp->EncodePrivateKey() +
           "\nPublic Key:  " + kp->EncodePublicKey() + "\n");
}
