#include "sealed_input.hpp"

#include "command_options.hpp"
#include "diagnostics.hpp"
#include "engine.hpp"
#include "framing.hpp"
#include "hex.hpp"
#include "terminal.hpp"
#include "verdict.hpp"

namespace {

// The text of the largest sealed message encrypt writes: "Ciphertext: ", the
// digits of a 64 MiB message sealed, and "\r\n".
constexpr std::size_t kLargestSealed = engine::kMessageLimit + engine::kSealOverhead;
constexpr std::size_t kSealedTextLimit = engine::kSealedTextPrefix.size() + 2 * kLargestSealed + 2;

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

}  // namespace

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

std::expected<SealedMessage, std::string> sealedOfInput(StandardInput& input) {
  SealedTextDecoder decoder(input.knownSizeLeft());
  auto read = input.readPieces(kSealedTextLimit, kSealedTooLong,
                               [&](std::string_view piece) { decoder.feed(piece); });
  SealedMessage sealed = decoder.finish(input.textUtf16Kind());
  if (!read) return std::unexpected(read.error());
  return sealed;
}

std::expected<SealedMessage, std::string> sealedOfTerminal() {
  auto typed = readTypedText("Sealed message (end with " + std::string(kEndOfTypingKeys) + "): ",
                             kSealedTextLimit, kSealedTooLong);
  if (!typed) return std::unexpected(typed.error());
  SealedTextDecoder decoder(typed->size());
  decoder.feed(typed->view());
  return decoder.finish();
}
