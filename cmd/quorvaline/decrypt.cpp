#include <optional>
#include <string>

#include "command_options.hpp"
#include "commands.hpp"
#include "diagnostics.hpp"
#include "escaping.hpp"
#include "framing.hpp"
#include "hex.hpp"
#include "io.hpp"
#include "memory.hpp"
#include "stdin.hpp"
#include "support.hpp"
#include "system.hpp"
#include "terminal.hpp"
#include "verdict.hpp"

namespace {

// The text of the largest sealed message encrypt writes: "Ciphertext: ", the
// digits of a 64 MiB message sealed, and "\r\n".
constexpr std::size_t kLargestSealed = engine::kMessageLimit + engine::kSealOverhead;
constexpr std::size_t kSealedTextLimit = engine::kSealedTextPrefix.size() + 2 * kLargestSealed + 2;

// A sealed message decoded from its text into a region, where it is opened
// in place: its size, or why its text is not hexadecimal, which waits to be
// reported in its turn.
struct SealedMessage {
  Region region;
  std::expected<std::size_t, std::string> decoded;
};

// The outcome of `decoder`, which has been fed the whole text, judged with
// what `origin` knows of it when it is not hexadecimal: a file's name given
// as the value is advised to come on standard input instead.
std::expected<std::size_t, std::string> decodedBy(const engine::HexPieceDecoder& decoder,
                                                  const engine::TextOrigin& origin) {
  auto size = decoder.Finish();
  if (size) return *size;
  return std::unexpected(diagnostics::verdictWords(
      engine::SealedTextVerdict(engine::SealedDigits::Of(decoder), origin),
      engine::TextRole::kSealed, origin.asValue ? decrypt_options::kCiphertext.name : ""));
}

// A sealed text given as a value, exactly: no blank or line break in it.
SealedMessage sealedOfValue(std::string_view text) {
  Region region = Region::Reserve(text.size() / 2 + 1, text.size() / 2);
  engine::HexPieceDecoder decoder({region.data(), region.capacity()});
  decoder.Feed(text);
  region.used(decoder.Written());
  engine::TextOrigin origin;
  origin.start = text;
  origin.asValue = true;
  return {std::move(region), decodedBy(decoder, origin)};
}

// A sealed text from standard input or the terminal, framed as
// SealedTextFraming frames it and decoded as it comes, so that it is never
// held whole (a bad character's position is counted without the blanks and
// line breaks that the framing drops).
class SealedTextDecoder {
 public:
  // `expectedText` is the text's length as far as it is known, or 0.
  explicit SealedTextDecoder(std::size_t expectedText)
      : region_(Region::Reserve(kSealedTextLimit / 2 + 1, expectedText / 2)),
        decoder_({region_.data(), region_.capacity()}) {}

  void feed(std::string_view piece) {
    if (start_.size() < kStartKept) start_ += piece.substr(0, kStartKept - start_.size());
    framing_.Feed(piece, engine::HexDecodingSink{decoder_});
  }

  // A text that is not hexadecimal is told by what its start shows it is,
  // or by `utf16Kind`, what its UTF-16 held that is not ASCII.
  SealedMessage finish(engine::TextKind utf16Kind = engine::TextKind::kAscii) {
    framing_.Finish(engine::HexDecodingSink{decoder_});
    region_.used(decoder_.Written());
    engine::TextOrigin origin;
    origin.start = start_;
    origin.utf16Kind = utf16Kind;
    return {std::move(region_), decodedBy(decoder_, origin)};
  }

 private:
  static constexpr std::size_t kStartKept = 64;

  Region region_;
  engine::HexPieceDecoder decoder_;
  engine::SealedTextFraming framing_;
  std::string start_;  // the first bytes of the text, as read
};

constexpr std::string_view kSealedTooLong =
    "input is longer than the text of a sealed 64 MiB message";

std::expected<SealedMessage, std::string> sealedOfInput(StandardInput& input) {
  SealedTextDecoder decoder(input.knownSizeLeft());
  auto read = input.readPieces(kSealedTextLimit, kSealedTooLong,
                               [&](std::string_view piece) { decoder.feed(piece); });
  SealedMessage sealed = decoder.finish(input.textUtf16Kind());
  if (!read) return std::unexpected(read.error());
  return sealed;
}

// A sealed text pasted or typed at the terminal, however long its lines.
std::expected<SealedMessage, std::string> sealedOfTerminal() {
  auto typed = readTypedText("Sealed message (end with " + std::string(kEndOfTypingKeys) + "): ",
                             kSealedTextLimit, kSealedTooLong);
  if (!typed) return std::unexpected(typed.error());
  SealedTextDecoder decoder(typed->size());
  decoder.feed(typed->view());
  return decoder.finish();
}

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

  // Standard input is read when a value is needed, in the order the values
  // are checked, unless it holds both the key and the sealed message: then
  // all of it is read first. A key typed at a terminal is asked for only
  // once the values on the command line have been found good.
  const bool keyFromInput = recipientPrivHex == "-";
  const bool sealedFromInput = ciphertextHex == "-";
  const bool atTerminal = isTerminal(Stream::kIn);
  const auto senderPub = e.DecodePublicKey(senderPubHex);
  const auto senderFailure = [&] {
    return failWith("Invalid sender public key", publicKeyFailure(senderPub.error(), senderPubHex));
  };
  const auto readSealed = [&](StandardInput& input) {
    return atTerminal ? sealedOfTerminal() : sealedOfInput(input);
  };
  std::optional<SealedMessage> sealed;
  if (keyFromInput && atTerminal) {
    if (!senderPub) return senderFailure();
    if (!sealedFromInput) sealed.emplace(sealedOfValue(ciphertextHex));
    if (sealed && !sealed->decoded)
      return failWith("Invalid ciphertext hex", sealed->decoded.error());
  }

  StandardInput input;
  const bool bothFromInput = keyFromInput && sealedFromInput;
  constexpr std::string_view kNoSealed =
      "no sealed message after the private key: put it on the next line";
  constexpr AfterKey sealedAfterKey{kNoSealed, kNoSealed};
  auto recipientPrivText =
      privateKeyText(recipientPrivHex, input,
                     "Recipient's private key: ", bothFromInput ? &sealedAfterKey : nullptr);
  if (!recipientPrivText) return failReading(recipientPrivText.error());
  if (bothFromInput && recipientPrivText->afterKeyFailure.empty()) {
    auto read = readSealed(input);
    if (!read) return failReading(read.error());
    sealed.emplace(std::move(*read));
  }

  auto recipientPriv = e.DecodePrivateKey(recipientPrivText->text.view());
  if (!recipientPriv) {
    return failWith("Invalid recipient private key",
                    privateKeyFailure(recipientPriv.error(), decrypt_options::kRecipientPriv.name,
                                      recipientPrivHex, *recipientPrivText));
  }
  recipientPrivText->text = SecretText();
  if (auto failure = keyFileFailure(*recipientPriv, *recipientPrivText); !failure.empty())
    return failReading(failure);
  if (!senderPub) return senderFailure();
  if (!sealed) {
    if (!sealedFromInput) {
      sealed.emplace(sealedOfValue(ciphertextHex));
    } else if (auto read = readSealed(input)) {
      sealed.emplace(std::move(*read));
    } else {
      return failReading(read.error());
    }
  }
  if (!sealed->decoded) return failWith("Invalid ciphertext hex", sealed->decoded.error());

  // Opened in place: the plaintext takes the place of its ciphertext.
  const std::span<std::uint8_t> message(sealed->region.data(), *sealed->decoded);
  const std::span<std::uint8_t> plaintext =
      message.size() < engine::kHeaderSize
          ? std::span<std::uint8_t>()
          : message.subspan(engine::kHeaderSize, engine::Engine::OpenedSize(message.size()));
  auto opened = e.DecryptInto(*recipientPriv, *senderPub, message, plaintext);
  if (!opened) return failWith("Decryption failed", diagnostics::openingFailure(opened.error()));
  writePlaintext(plaintext);
  return 0;
}
