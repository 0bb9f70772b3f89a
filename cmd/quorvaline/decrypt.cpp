#include <optional>
#include <string>

#include "command_options.hpp"
#include "commands.hpp"
#include "diagnostics.hpp"
#include "escaping.hpp"
#include "framing.hpp"
#include "hex.hpp"
#include "io.hpp"
#include "key_hints.hpp"
#include "key_input.hpp"
#include "memory.hpp"
#include "report.hpp"
#include "stdin.hpp"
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
      engine::TextRole::kSealed, origin.asValue ? "ciphertext" : ""));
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
    auto recipientPriv = decodePrivateKey(e_, *keyText_, v_.recipientPrivHex,
                                          {"recipient-priv", "Invalid recipient private key"});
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
  OptionSet decryptCmd("decrypt", {
                                      {"recipient-priv", "Recipient's Private Key (Hex)"},
                                      {"sender-pub", "Sender's Public Key (Hex)"},
                                      {"ciphertext", "Ciphertext (Hex)"},
                                  });
  if (auto status = parseOptions(decryptCmd, args)) return *status;
  const std::string_view recipientPrivHex = decryptCmd.value("recipient-priv");
  const std::string_view senderPubHex = decryptCmd.value("sender-pub");
  const std::string_view ciphertextHex = decryptCmd.value("ciphertext");
  if (recipientPrivHex.empty() || senderPubHex.empty() || ciphertextHex.empty()) {
    return failWithListing(decryptCmd);
  }
  warnOfIgnoredArguments(decryptCmd, args);
  return Decryption(e, {recipientPrivHex, senderPubHex, ciphertextHex}).run();
}
