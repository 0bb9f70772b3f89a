// Hexadecimal text for keys and sealed messages.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace engine {

// Key texts are secrets: encoding, and decoding a text that decodes, take
// the same steps whatever its digits are, with no branch and no table lookup
// on their values.

// Writes `bytes` as lower-case hexadecimal: two digits a byte, high nibble
// first, no separators.
std::string HexEncode(std::span<const std::uint8_t> bytes);

// Writes the 2 * bytes.size() digits of `bytes` to `out`, which must have room
// for them.
void HexEncodeTo(std::span<const std::uint8_t> bytes, char* out);

// Reads hexadecimal digits of either case; no prefix, blank or separator is
// allowed. kInvalidHex for any other character or an odd number of digits.
// A failed decoding wipes what it had decoded.
std::expected<std::vector<std::uint8_t>, ErrorCode> HexDecode(std::string_view text);

// The index of the first character of `text` that is not a hexadecimal
// digit, or text.size() when all are; and whether `text` is an even number
// of digits. Not for secrets: both stop at the first character that is not
// a digit.
std::size_t FirstNonHexDigit(std::string_view text);
bool IsHexText(std::string_view text);

// Decodes hexadecimal text that arrives in pieces, such as a sealed message
// read from a pipe, into the caller's `out`: the pieces together decode as
// HexDecode decodes the whole text. Not for key texts: it looks for a bad
// character with branches as soon as a piece fails.
class HexPieceDecoder {
 public:
  explicit HexPieceDecoder(std::span<std::uint8_t> out) : out_(out) {}

  // Decodes `piece`, the text's next characters. Once a character is bad, or
  // out is full, the rest is only counted.
  void Feed(std::string_view piece);

  // Decodes `piece` as Feed does and gives true when it is whole pairs of
  // digits that fit, nothing is carried over and nothing has failed: the
  // common case, in the one pass that checks it. Otherwise gives false,
  // and all the decoder reports is as before; it may have written bytes
  // decoded from `piece` to out past Written(), which later pieces write
  // over. For a text that is not secret, such as a sealed message's.
  bool FeedIfDigits(std::string_view piece);

  // The number of bytes written to out so far.
  std::size_t Written() const { return written_; }

  // The number of bytes the whole text decoded to; kInvalidHex for a bad
  // character or an odd number of digits, kInvalidSize when the text
  // decodes to more than out holds.
  std::expected<std::size_t, ErrorCode> Finish() const;

  // What a person is told of a failure: the first bad character and its
  // position in the text, counted from 1 (0 when there is none), and the
  // number of characters fed.
  std::size_t BadPosition() const { return badPosition_; }
  unsigned char BadCharacter() const { return badCharacter_; }
  std::size_t Characters() const { return characters_; }

 private:
  void Fail(unsigned char c, std::size_t position);

  std::span<std::uint8_t> out_;
  std::size_t written_ = 0;
  std::size_t characters_ = 0;
  char carried_ = 0;  // a first digit whose second is still to come
  bool carrying_ = false;
  bool full_ = false;
  std::size_t badPosition_ = 0;
  unsigned char badCharacter_ = 0;
};

// A sink for SealedTextFraming that decodes what it is passed: a text that
// is not wrapped over lines is decoded in the pass that checks its digits.
struct HexDecodingSink {
  HexPieceDecoder& decoder;
  void operator()(std::string_view piece) { decoder.Feed(piece); }
  bool FeedIfDigits(std::string_view piece) { return decoder.FeedIfDigits(piece); }
};

namespace internal {

// The constant-time core of HexDecode: decodes the first 2 * out.size()
// characters of `digits` into `out` and gives 0xff when each was a digit, 0
// otherwise.
std::uint8_t HexDecodeDigits(std::string_view digits, std::span<std::uint8_t> out);

}  // namespace internal

}  // namespace engine
