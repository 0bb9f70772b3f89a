#include "commands.hpp"
#include "hex.hpp"
#include "io.hpp"
#include "memory.hpp"
#include "messages.hpp"
#include "support.hpp"
#include "system.hpp"

namespace {

// Why no key is written to a standard output that others could read.
std::string_view sharedOutputFailure(SharedOutput why) {
  if (why == SharedOutput::kAnotherUsersFile) {
    return "standard output is a file another user owns, who can read it: write the key to a new "
           "file of your own, as (umask 077; quorvaline keygen > FILE) makes one";
  }
  return "standard output is a file others can read whose mode cannot be changed: write the key "
         "to a new file of your own, as (umask 077; quorvaline keygen > FILE) makes one";
}

}  // namespace

int handleKeygen(const engine::Engine& e) {
  if (auto restricted = restrictOutputToOwner(); !restricted) {
    return failWith("Error writing the private key", sharedOutputFailure(restricted.error()));
  }
  auto kp = e.GenerateKeyPair();
  if (!kp) return failWith("Error generating keys", messages::keyGenerationFailure(kp.error()));
  // The private key text is written from memory that is wiped afterwards.
  SecretText text("Generated KeyPair:\nPrivate Key: ");
  text.reserve(text.size() + 2 * engine::kKeySize + 1);
  engine::HexEncodeTo(kp->PrivateKey.Bytes(), text.end());
  text.grew(2 * engine::kKeySize);
  text.append("\nPublic Key:  " + kp->EncodePublicKey() + "\n");
  writeOut(text.view());
  return 0;
}
