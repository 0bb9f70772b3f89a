#include <string>

#include "commands.hpp"
#include "hex.hpp"
#include "io.hpp"
#include "support.hpp"

void handleDecrypt(const engine::Engine& e, std::span<const std::string_view> args) {
  OptionSet decryptCmd("decrypt", {
                                      {"recipient-priv", "Recipient's Private Key (Hex)"},
                                      {"sender-pub", "Sender's Public Key (Hex)"},
                                      {"ciphertext", "Ciphertext (Hex)"},
                                  });
  parseOrExit(decryptCmd, args);
  const std::string& recipientPrivHex = decryptCmd.value("recipient-priv");
  const std::string& senderPubHex = decryptCmd.value("sender-pub");
  const std::string& ciphertextHex = decryptCmd.value("ciphertext");
  if (recipientPrivHex.empty() || senderPubHex.empty() || ciphertextHex.empty()) {
    exitWithListing(decryptCmd);
  }
  if (recipientPrivHex == "-" && ciphertextHex == "-") {
    writeErr("Only one option may be read from standard input\n");
    exitWith(1);
  }

  auto recipientPriv = e.DecodePrivateKey(valueOrStandardInput(recipientPrivHex));
  if (!recipientPriv) failWith("Invalid recipient private key", recipientPriv.error());
  auto senderPub = e.DecodePublicKey(senderPubHex);
  if (!senderPub) failWith("Invalid sender public key", senderPub.error());
  auto ciphertextBytes = engine::HexDecode(valueOrStandardInput(ciphertextHex));
  if (!ciphertextBytes) failWith("Invalid ciphertext hex", ciphertextBytes.error());

  auto plaintext = e.Decrypt(*recipientPriv, *senderPub, *ciphertextBytes);
  if (!plaintext) failWith("Decryption failed", plaintext.error());

  std::string line = "Plaintext: ";
  line.append(reinterpret_cast<const char*>(plaintext->data()), plaintext->size());
  line += '\n';
  writeOut(line);
}
