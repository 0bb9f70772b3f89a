// The keygen command: the output kept from other users, a new key pair, and
// its lines written.
#include "commands.hpp"
#include "diagnostics.hpp"
#include "hex.hpp"
#include "io.hpp"
#include "memory.hpp"
#include "report.hpp"
#include "system.hpp"

namespace {

std::string_view sharedOutputFailure(SharedOutput why) {
  switch (why) {
    case SharedOutput::kAnotherUsersFile:
      return diagnostics::kOutputAnotherUsersFile;
    case SharedOutput::kModeUnchanged:
      return diagnostics::kOutputModeUnchanged;
    case SharedOutput::kAnotherUsersPipe:
      return diagnostics::kOutputAnotherUsersPipe;
    case SharedOutput::kPipeOthersCanRead:
      return diagnostics::kOutputPipeOthersCanRead;
    case SharedOutput::kNetworkConnection:
      return diagnostics::kOutputNetworkConnection;
  }
  return diagnostics::kOutputModeUnchanged;
}

// The private key text is written from memory that is wiped afterwards.
void writeKeyPair(const engine::KeyPair& kp) {
  SecretText text("Generated KeyPair:\nPrivate Key: ");
  text.reserve(text.size() + 2 * engine::kKeySize + 1);
  engine::HexEncodeTo(kp.PrivateKey.Bytes(), text.end());
  text.grew(2 * engine::kKeySize);
  text.append("\nPublic Key:  " + kp.EncodePublicKey() + "\n");
  writeOut(text.view());
}

}  // namespace

int handleKeygen(const engine::Engine& e) {
  // A process that opened the file while others could read it keeps its
  // access once the mode has changed.
  const bool othersCouldRead = outputIsFileOthersCanRead();
  if (auto restricted = restrictOutputToOwner(); !restricted) {
    return failWith("Error writing the private key", sharedOutputFailure(restricted.error()));
  }
  if (othersCouldRead) warn(diagnostics::kOutputOthersCouldRead);
  auto kp = e.GenerateKeyPair();
  if (!kp) return failWith("Error generating keys", diagnostics::keyGenerationFailure(kp.error()));
  writeKeyPair(*kp);
  return 0;
}
