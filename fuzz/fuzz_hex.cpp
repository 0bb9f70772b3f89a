// The hex decoder agrees with a plain reference decoder on every input:
// the bytes, or a failure whose words name the first bad character's
// position, or the odd length; and the piece decoder, fed the input in
// pieces (each offered first to FeedIfDigits, or not), agrees with it, words
// included; with each codec the processor runs, the scalar one and every
// vector one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics.hpp"
#include "hex.hpp"
#include "hex_codec.hpp"

namespace {

int referenceNibble(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void check(bool condition) {
  if (!condition) std::abort();
}

// Decodes `text` in pieces whose lengths the text's own bytes choose, each
// given to Feed or, when `ifDigitsFirst`, first to FeedIfDigits, and checks
// the outcome against HexDecode's.
void checkPieces(std::string_view text,
                 const std::expected<std::vector<std::uint8_t>, engine::ErrorCode>& whole,
                 bool ifDigitsFirst) {
  std::vector<std::uint8_t> out(text.size() / 2);
  engine::HexPieceDecoder decoder(out);
  for (std::size_t at = 0, i = 0; at < text.size(); ++i) {
    const std::size_t step = 1 + static_cast<unsigned char>(text[i % text.size()]) % 7;
    const std::string_view piece = text.substr(at, step);
    if (!ifDigitsFirst || !decoder.FeedIfDigits(piece)) decoder.Feed(piece);
    at += step;
  }
  const auto pieces = decoder.Finish();
  check(pieces.has_value() == whole.has_value());
  if (!whole) {
    check(pieces.error() == whole.error() &&
          diagnostics::hexFailure(decoder) == diagnostics::hexFailure(text));
    return;
  }
  check(*pieces == whole->size() && std::equal(whole->begin(), whole->end(), out.begin()));
}

void checkText(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = engine::HexDecode(text);
  checkPieces(text, decoded, false);
  checkPieces(text, decoded, true);

  std::size_t firstBad = 0;
  while (firstBad < size && referenceNibble(data[firstBad]) >= 0) ++firstBad;
  if (firstBad < size) {
    check(!decoded.has_value());
    const std::string message = diagnostics::hexFailure(text);
    check(message.starts_with("invalid hex character '"));
    check(message.ends_with("' at position " + std::to_string(firstBad + 1)));
    for (unsigned char c : message) check(c >= 0x20 && c < 0x7f);
    return;
  }
  if (size % 2 != 0) {
    check(!decoded.has_value());
    check(diagnostics::hexFailure(text) ==
          "odd number of hex digits (" + std::to_string(size) + ")");
    return;
  }
  check(decoded.has_value());
  check(decoded->size() == size / 2);
  std::string lower;
  for (std::size_t i = 0; i < decoded->size(); ++i) {
    check((*decoded)[i] == (referenceNibble(data[2 * i]) << 4 | referenceNibble(data[2 * i + 1])));
  }
  for (unsigned char c : text) lower += static_cast<char>(c >= 'A' && c <= 'F' ? c + 32 : c);
  check(engine::HexEncode(*decoded) == lower);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::internal::UseHexCodec(engine::internal::kScalarHexCodec);
  checkText(data, size);
  for (const auto* codec : engine::internal::VectorHexCodecs()) {
    engine::internal::UseHexCodec(*codec);
    checkText(data, size);
  }
  return 0;
}
