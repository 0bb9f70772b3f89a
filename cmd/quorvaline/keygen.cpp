#include "commands.hpp"
#include "hex.hpp"
#include "io.hpp"
#include "memory.hpp"
#include "messages.hpp"
#include "support.hpp"
#include "system.hpp"

namespace {

std::string_view sharedOutputFailure(SharedOutput why) {
  switch (why) {
    case SharedOutput::kAnotherUsersFile:
      return messages::kOutputAnotherUsersFile;
    case SharedOutput::kModeUnchanged:
      return messages::kOutputModeUnchanged;
    case SharedOutput::kAnotherUsersPipe:
      return messages::kOutputAnotherUsersPipe;
    case SharedOutput::kPipeOthersCanRead:
      return messages::kOutputPipeOthersCanRead;
    case SharedOutput::kNetworkConnection:
      return messages::kOutputNetworkConnection;
  }
  return messages::kOutputModeUnchanged;
}

}  // namespace

int handleKeygen(const engine::Engine& e) {
  // A process that opened the file while others could read it keeps its
  // access once the mode has changed.
  const bool othersCouldRead = outputIsFileOthersCanRead();
  if (auto restricted = restrictOutputToOwner(); !restricted) {
    return failWith("Error writing the private key", sharedOutputFailure(restricted.error()));
  }
  if (othersCouldRead) warn(messages::kOutputOthersCouldRead);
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
