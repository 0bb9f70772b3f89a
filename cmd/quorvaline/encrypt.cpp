#include <string>

#include "commands.hpp"
#include "hex.hpp"
#include "io.hpp"
#include "support.hpp"

void handleEncrypt(const engine::Engine& e, std::span<const std::string_view> args) {
  OptionSet encryptCmd("encrypt", {
                                      {"sender-priv", "Sender's Private Key (Hex)"},
                                      {"recipient-pub", "Recipient's Public Key (Hex)"},
                                      {"msg", "Message to encrypt"},
                                  });
  parseOrExit(encryptCmd, args);
  const std::string& senderPrivHex = encryptCmd.value("sender-priv");
  const std::string& recipientPubHex = encryptCmd.value("recipient-pub");
  const std::string& message = encryptCmd.value("msg");
  if (senderPrivHex.empty() || recipientPubHex.empty() || message.empty()) {
    exitWithListing(encryptCmd);
  }

  auto senderPriv = e.DecodePrivateKey(privateKeyText(senderPrivHex, "Sender's private key: "));
  if (!senderPriv) failWith("Invalid sender private key", senderPriv.error());
  auto recipientPub = e.DecodePublicKey(recipientPubHex);
  if (!recipientPub) failWith("Invalid recipient public key", recipientPub.error());

  const std::span<const std::uint8_t> messageBytes(
      reinterpret_cast<const std::uint8_t*>(message.data()), message.size());
  auto ciphertext = e.Encrypt(*senderPriv, *recipientPub, messageBytes);
  if (!ciphertext) failWith("Encryption failed", ciphertext.error());

  constexpr std::string_view prefix = "Ciphertext: ";
  std::string line(prefix.size() + 2 * ciphertext->size() + 1, '\n');
  line.replace(0, prefix.size(), prefix);
  engine::HexEncodeTo(*ciphertext, line.data() + prefix.size());
  writeOut(line);
}
