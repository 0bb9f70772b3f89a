#include <unistd.h>

#include <string>

#include "commands.hpp"
#include "hex.hpp"
#include "io.hpp"
#include "support.hpp"
#include "terminal.hpp"

namespace {

// "Plaintext: " and the plaintext, byte for byte; to a terminal, with the
// bytes it would act on escaped, and a line on standard error saying so.
void writePlaintext(const engine::Bytes& plaintext) {
  std::string_view text(reinterpret_cast<const char*>(plaintext.data()), plaintext.size());
  bool escaped = false;
  std::string shown;
  if (isTerminal(STDOUT_FILENO)) {
    shown = escapeForTerminal(text, escaped);
    text = shown;
  }
  std::string line = "Plaintext: ";
  line += text;
  line += '\n';
  writeOut(line);
  if (escaped) {
    writeErr(
        "Note: bytes of the plaintext that a terminal would act on are shown as \\xHH; "
        "redirect standard output to get them exactly\n");
  }
}

}  // namespace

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

  // Standard input is read when a value is needed, in the order the values
  // are checked, unless it holds both the key and the sealed message.
  constexpr std::string_view prompt = "Recipient's private key: ";
  KeyAndSealed fromStandardInput;
  const bool bothFromStandardInput = recipientPrivHex == "-" && ciphertextHex == "-";
  if (bothFromStandardInput) fromStandardInput = privateKeyAndSealedText(prompt);

  auto recipientPriv = e.DecodePrivateKey(
      bothFromStandardInput ? fromStandardInput.keyText : privateKeyText(recipientPrivHex, prompt));
  if (!recipientPriv) failWith("Invalid recipient private key", recipientPriv.error());
  auto senderPub = e.DecodePublicKey(senderPubHex);
  if (!senderPub) failWith("Invalid sender public key", senderPub.error());
  auto ciphertextBytes = engine::HexDecode(bothFromStandardInput ? fromStandardInput.sealedText
                                                                 : sealedText(ciphertextHex));
  if (!ciphertextBytes) failWith("Invalid ciphertext hex", ciphertextBytes.error());

  auto plaintext = e.Decrypt(*recipientPriv, *senderPub, *ciphertextBytes);
  if (!plaintext) failWith("Decryption failed", plaintext.error());
  writePlaintext(*plaintext);
}
