/*
 * Checks hex encoding and the two ways of decoding: HexDecode takes a whole text, while
 * HexPieceDecoder takes it through calls of Feed and gives the size or the error at Finish. Fixed
 * values and error wordings pin down the first. The second is then held against it, over every way
 * of cutting a set of texts in two places. Error words come from messages::hexFailure, which
 * accepts either the text or the piece decoder.
 */
#include "hex.hpp"

#include <gtest/gtest.h>

#include <string>

#include "messages.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(Hex, EncodesLowerCaseHighNibbleFirst) {
  EXPECT_EQ(engine::HexEncode(Bytes{}), "");
  EXPECT_EQ(engine::HexEncode(Bytes{0x00, 0x0f, 0xa5, 0xff}), "000fa5ff");
}

TEST(Hex, DecodesEitherCase) {
  const Bytes expected{0xab, 0xcd, 0xef, 0x09};
  EXPECT_EQ(engine::HexDecode("abcdef09").value(), expected);
  EXPECT_EQ(engine::HexDecode("ABCDEF09").value(), expected);
  EXPECT_EQ(engine::HexDecode("aBcDeF09").value(), expected);
  EXPECT_EQ(engine::HexDecode("").value(), Bytes{});
}

TEST(Hex, EveryByteRoundTrips) {
  Bytes all(256);
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the loop.
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(engine::HexDecode(engine::HexEncode(all)).value(), all);
}

// The text is a std::string so that it can hold a NUL byte; such a case needs an explicit length,
// as a bare literal would end at the NUL.
struct BadHexCase {
  std::string text;
  std::string error;
};

TEST(Hex, ReportsTheFirstBadCharacterOrTheOddLength) {
  // Positions count bytes from 1, so in "0g" the 'g' is at 2. Printable characters appear as they
  // are, except that quote and backslash are escaped, and control or non-ASCII bytes appear as
  // escapes. A two-byte UTF-8 character is reported by its first byte alone.
  const BadHexCase cases[] = {
      {"abc", "odd number of hex digits (3)"},
      {"0", "odd number of hex digits (1)"},
      {"0g", "invalid hex character 'g' at position 2"},
      {"g", "invalid hex character 'g' at position 1"},
      {"00g", "invalid hex character 'g' at position 3"},
      {"0g1", "invalid hex character 'g' at position 2"},  // odd too: the character wins
      {"zz0g", "invalid hex character 'z' at position 1"},
      {"0x00", "invalid hex character 'x' at position 2"},
      {"00 11", "invalid hex character ' ' at position 3"},
      {"00\n", "invalid hex character '\\n' at position 3"},
      {"00\r\n", "invalid hex character '\\r' at position 3"},
      {"\t0", "invalid hex character '\\t' at position 1"},
      {"\x1b[31m", "invalid hex character '\\x1b' at position 1"},
      {std::string("0\0", 2), "invalid hex character '\\x00' at position 2"},
      {"'0", "invalid hex character '\\'' at position 1"},
      {"\\0", "invalid hex character '\\\\' at position 1"},
      {"\xc3\xa9", "invalid hex character '\\xc3' at position 1"},
      {"-", "invalid hex character '-' at position 1"},
  };
  for (const BadHexCase& c : cases) {
    auto decoded = engine::HexDecode(c.text);
    ASSERT_FALSE(decoded.has_value()) << c.text;
    // One code covers both kinds of failure, so the character, position or length can be learned
    // only from hexFailure.
    EXPECT_EQ(decoded.error(), engine::ErrorCode::kInvalidHex) << c.text;
    EXPECT_EQ(messages::hexFailure(c.text), c.error);
  }
}

}  // namespace

namespace {

// The decoder fed `text` cut at `cuts`, into room for `capacity` bytes: the
// bytes, or the words of its failure.
std::expected<Bytes, std::string> decodeInPieces(std::string_view text,
                                                 const std::vector<std::size_t>& cuts,
                                                 std::size_t capacity) {
  Bytes out(capacity);
  engine::HexPieceDecoder decoder(out);
  std::size_t from = 0;
  // Cuts must rise and stay within the text; equal cuts feed an empty piece. "abcd" cut at 1 and 3
  // is fed as "a", "bc", "d", so that both bytes straddle a boundary.
  for (std::size_t cut : cuts) {
    decoder.Feed(text.substr(from, cut - from));
    from = cut;
  }
  decoder.Feed(text.substr(from));
  // An odd length can be known only here, since a digit left over from one piece may be completed
  // by the next.
  auto size = decoder.Finish();
  if (!size) return std::unexpected(messages::hexFailure(decoder));
  EXPECT_EQ(*size, decoder.Written());
  out.resize(*size);
  return out;
}

// Cut anywhere, into two or three pieces, a text decodes as it does whole.
TEST(HexPieceDecoder, PiecesDecodeAsTheWholeTextDoes) {
  // Covers valid texts, odd lengths, bad characters in the high and the low digit, and texts with
  // both faults. The last literal is split because "\x1b0" would be read as one longer escape.
  const std::string texts[] = {"",
                               "a",
                               "00ff",
                               "ABcd01",
                               "0g",
                               "g0",
                               "000g",
                               "00g0",
                               "abc",
                               "abcde",
                               "ab\ncd",
                               "abcd\n",
                               "ab cdxy",
                               "12345z7",
                               "\x1b"
                               "0"};
  for (const std::string& text : texts) {
    const auto whole = engine::HexDecode(text);
    for (std::size_t first = 0; first <= text.size(); ++first) {
      // Starting at first and running to the text's end includes empty pieces in every place. A
      // text of 4 characters gives 15 pairs of cuts.
      for (std::size_t second = first; second <= text.size(); ++second) {
        // Half the length is exactly the room needed, so a failure must come from the text and not
        // from the capacity.
        const auto pieces = decodeInPieces(text, {first, second}, text.size() / 2);
        const std::string where =
            "'" + text + "' cut at " + std::to_string(first) + ", " + std::to_string(second);
        ASSERT_EQ(pieces.has_value(), whole.has_value()) << where;
        if (whole) {
          EXPECT_EQ(*pieces, *whole) << where;
        } else {
          EXPECT_EQ(pieces.error(), messages::hexFailure(text)) << where;
        }
      }
    }
  }
}

TEST(HexPieceDecoder, WritesNoMoreThanItsRoom) {
  // The third byte lies outside the two given to the decoder, and keeps its 0xee only if nothing
  // is written past them. "0102" fills the room exactly, so "03" is the byte too many.
  Bytes out(3, 0xee);
  engine::HexPieceDecoder decoder(std::span<std::uint8_t>(out).first(2));
  decoder.Feed("0102");
  decoder.Feed("03");
  EXPECT_EQ(decoder.Written(), 2u);
  EXPECT_EQ(out, (Bytes{0x01, 0x02, 0xee}));
  EXPECT_EQ(decoder.Finish().error(), engine::ErrorCode::kInvalidSize);
  EXPECT_EQ(messages::hexFailure(decoder), "text decodes to more than the largest sealed message");
}

}  // namespace
