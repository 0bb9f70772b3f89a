// The encrypt command: the keys and the message read in their order, the
// message sealed where it lies, and the sealed text written.
#include <string>

#include "command_options.hpp"
#include "command_parsing.hpp"
#include "commands.hpp"
#include "diagnostics.hpp"
#include "framing.hpp"
#include "io.hpp"
#include "key_hints.hpp"
#include "key_input.hpp"
#include "memory.hpp"
#include "message_input.hpp"
#include "report.hpp"
#include "stdin.hpp"
#include "system.hpp"

namespace {

// encrypt's option values, as given.
struct EncryptValues {
  std::string_view senderPrivHex;
  std::string_view recipientPubHex;
  std::string_view message;
};

// encrypt's steps, with what each has read. Standard input is read when a
// value is needed, in the order the values are checked; with the key and the
// message both on it, the key comes first. A key typed at a terminal is
// asked for only once the values on the command line have been found good,
// so that none is typed for nothing.
class Encryption {
 public:
  Encryption(const engine::Engine& e, const EncryptValues& values) : e_(e), v_(values) {}

  int run() {
    if (keyFromInput_ && isTerminal(Stream::kIn) && !recipientPub_) return recipientFailure();
    auto senderPrivText = readKeyText();
    if (!senderPrivText) return failReading(senderPrivText.error());
    auto senderPriv =
        decodePrivateKey(e_, *senderPrivText, v_.senderPrivHex,
                         {encrypt_options::kSenderPriv.name, "Invalid sender private key"});
    if (!senderPriv) return senderPriv.error();
    if (!recipientPub_) return recipientFailure();
    auto toSeal =
        messageFromInput_ ? messageOfInput(input_, keyFromInput_) : messageOfValue(v_.message);
    if (!toSeal) return failReading(toSeal.error());
    return sealAndWrite(*senderPriv, *toSeal);
  }

 private:
  std::expected<PrivateKeyText, std::string> readKeyText() {
    constexpr AfterKey messageAfterKey{
        "no line ending after the private key: put the message on the next line",
        "no message after the private key: put it on the next line"};
    return privateKeyText(v_.senderPrivHex, input_,
                          "Sender's private key: ", messageFromInput_ ? &messageAfterKey : nullptr);
  }

  // Sealed in place: the sealed message takes the place around its message.
  int sealAndWrite(const engine::X25519PrivateKey& senderPriv, MessageToSeal& toSeal) {
    const std::span<std::uint8_t> sealed(toSeal.region.data(), toSeal.size + engine::kSealOverhead);
    toSeal.region.used(sealed.size());
    auto done = e_.EncryptInto(senderPriv, *recipientPub_,
                               sealed.subspan(engine::kHeaderSize, toSeal.size), sealed);
    if (!done) return failWith("Encryption failed", diagnostics::sealingFailure(done.error()));
    writeOutHexLine(engine::kSealedTextPrefix, sealed);
    return 0;
  }

  int recipientFailure() const {
    return failWith("Invalid recipient public key",
                    publicKeyFailure(recipientPub_.error(), v_.recipientPubHex));
  }

  const engine::Engine& e_;
  const EncryptValues v_;
  const bool keyFromInput_ = v_.senderPrivHex == "-";
  const bool messageFromInput_ = v_.message == "-";
  const std::expected<engine::X25519PublicKey, engine::ErrorCode> recipientPub_ =
      e_.DecodePublicKey(v_.recipientPubHex);
  StandardInput input_;
};

}  // namespace

int handleEncrypt(const engine::Engine& e, std::span<const std::string_view> args) {
  OptionSet encryptCmd(kEncryptOptions);
  if (auto status = parseOptions(encryptCmd, args)) return *status;
  const std::string_view senderPrivHex = encryptCmd.value(encrypt_options::kSenderPriv.name);
  const std::string_view recipientPubHex = encryptCmd.value(encrypt_options::kRecipientPub.name);
  const std::string_view message = encryptCmd.value(encrypt_options::kMsg.name);
  if (senderPrivHex.empty() || recipientPubHex.empty() || message.empty()) {
    return failWithListing(encryptCmd);
  }
  warnOfIgnoredArguments(encryptCmd, args);
  return Encryption(e, {senderPrivHex, recipientPubHex, message}).run();
}
