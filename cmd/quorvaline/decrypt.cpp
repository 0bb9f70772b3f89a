// The decrypt command: the keys and the sealed message read in their
// order, the message opened in place, and its plaintext written.
#include <optional>
#include <string>

#include "command_options.hpp"
#include "command_parsing.hpp"
#include "commands.hpp"
#include "diagnostics.hpp"
#include "escaping.hpp"
#include "io.hpp"
#include "key_hints.hpp"
#include "key_input.hpp"
#include "memory.hpp"
#include "report.hpp"
#include "sealed_input.hpp"
#include "stdin.hpp"
#include "system.hpp"

namespace {

// "Plaintext: ", the plaintext byte for byte and a newline; to a terminal,
// with the bytes it would act on escaped, and a line on standard error saying
// so.
void writePlaintext(std::span<const std::uint8_t> plaintext) {
  const std::string_view text(reinterpret_cast<const char*>(plaintext.data()), plaintext.size());
  if (!isTerminal(Stream::kOut)) {
    writeOut("Plaintext: ");
    writeOut(text);
    writeOut("\n");
    return;
  }
  SecretText shown("Plaintext: ");
  const bool escaped = appendEscapedForTerminal(text, shown);
  shown.push_back('\n');
  writeOut(shown.view());
  if (escaped) {
    writeErr(
        "Note: bytes of the plaintext that a terminal would act on are shown as \\xHH; "
        "redirect standard output to get them exactly\n");
  }
}

// decrypt's option values, as given.
struct DecryptValues {
  std::string_view recipientPrivHex;
  std::string_view senderPubHex;
  std::string_view ciphertextHex;
};

// decrypt's steps, with what each has read. Standard input is read when a
// value is needed, in the order the values are checked, unless it holds both
// the key and the sealed message: then all of it is read first. A key typed
// at a terminal is asked for only once the values on the command line have
// been found good. Each step gives the status to end with when the command
// ends there.
class Decryption {
 public:
  Decryption(const engine::Engine& e, const DecryptValues& values) : e_(e), v_(values) {}

  int run() {
    if (keyFromInput_ && atTerminal_) {
      if (auto status = checkValuesBeforePrompt()) return *status;
    }
    if (auto status = readKeyText()) return *status;
    auto recipientPriv =
        decodePrivateKey(e_, *keyText_, v_.recipientPrivHex,
                         {decrypt_options::kRecipientPriv.name, "Invalid recipient private key"});
    if (!recipientPriv) return recipientPriv.error();
    if (!senderPub_) return senderFailure();
    if (auto status = takeSealed()) return *status;
    return openAndWrite(*recipientPriv);
  }

 private:
  // Before a key is typed at the terminal: the values on the command line.
  std::optional<int> checkValuesBeforePrompt() {
    if (!senderPub_) return senderFailure();
    if (!sealedFromInput_) sealed_.emplace(sealedOfValue(v_.ciphertextHex));
    if (sealed_ && !sealed_->decoded) return sealedFailure();
    return std::nullopt;
  }

  // The key's text and, when standard input holds the sealed text too, that
  // text after it, unless what follows the key is already known to be wrong.
  std::optional<int> readKeyText() {
    const bool bothFromInput = keyFromInput_ && sealedFromInput_;
    constexpr std::string_view kNoSealed =
        "no sealed message after the private key: put it on the next line";
    constexpr AfterKey sealedAfterKey{kNoSealed, kNoSealed};
    auto text =
        privateKeyText(v_.recipientPrivHex, input_,
                       "Recipient's private key: ", bothFromInput ? &sealedAfterKey : nullptr);
    if (!text) return failReading(text.error());
    keyText_.emplace(std::move(*text));
    if (bothFromInput && keyText_->afterKeyFailure.empty()) return readSealed();
    return std::nullopt;
  }

  std::optional<int> readSealed() {
    auto read = atTerminal_ ? sealedOfTerminal() : sealedOfInput(input_);
    if (!read) return failReading(read.error());
    sealed_.emplace(std::move(*read));
    return std::nullopt;
  }

  // The sealed message, unless it came already, and whether it decoded.
  std::optional<int> takeSealed() {
    if (!sealed_) {
      if (!sealedFromInput_) {
        sealed_.emplace(sealedOfValue(v_.ciphertextHex));
      } else if (auto status = readSealed()) {
        return status;
      }
    }
    if (!sealed_->decoded) return sealedFailure();
    return std::nullopt;
  }

  // Opened in place: the plaintext takes the place of its ciphertext.
  int openAndWrite(const engine::X25519PrivateKey& recipientPriv) {
    const std::span<std::uint8_t> message(sealed_->region.data(), *sealed_->decoded);
    const std::span<std::uint8_t> plaintext =
        message.size() < engine::kHeaderSize
            ? std::span<std::uint8_t>()
            : message.subspan(engine::kHeaderSize, engine::Engine::OpenedSize(message.size()));
    auto opened = e_.DecryptInto(recipientPriv, *senderPub_, message, plaintext);
    if (!opened) return failWith("Decryption failed", diagnostics::openingFailure(opened.error()));
    writePlaintext(plaintext);
    return 0;
  }

  int senderFailure() const {
    return failWith("Invalid sender public key",
                    publicKeyFailure(senderPub_.error(), v_.senderPubHex));
  }
  int sealedFailure() const { return failWith("Invalid ciphertext hex", sealed_->decoded.error()); }

  const engine::Engine& e_;
  const DecryptValues v_;
  const bool keyFromInput_ = v_.recipientPrivHex == "-";
  const bool sealedFromInput_ = v_.ciphertextHex == "-";
  const bool atTerminal_ = isTerminal(Stream::kIn);
  const std::expected<engine::X25519PublicKey, engine::ErrorCode> senderPub_ =
      e_.DecodePublicKey(v_.senderPubHex);
  std::optional<SealedMessage> sealed_;
  StandardInput input_;
  std::optional<PrivateKeyText> keyText_;
};

}  // namespace

int handleDecrypt(const engine::Engine& e, std::span<const std::string_view> args) {
  OptionSet decryptCmd(kDecryptOptions);
  if (auto status = parseOptions(decryptCmd, args)) return *status;
  const std::string_view recipientPrivHex = decryptCmd.value(decrypt_options::kRecipientPriv.name);
  const std::string_view senderPubHex = decryptCmd.value(decrypt_options::kSenderPub.name);
  const std::string_view ciphertextHex = decryptCmd.value(decrypt_options::kCiphertext.name);
  if (recipientPrivHex.empty() || senderPubHex.empty() || ciphertextHex.empty()) {
    return failWithListing(decryptCmd);
  }
  warnOfIgnoredArguments(decryptCmd, args);
  return Decryption(e, {recipientPrivHex, senderPubHex, ciphertextHex}).run();
}
