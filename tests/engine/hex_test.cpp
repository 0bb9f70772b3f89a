/*
 * Checks hexadecimal encoding and decoding at three levels, each serving as the reference for the
 * next. Fixed strings pin down the whole-text functions and the wording of their errors; the
 * piecewise decoder must then agree with the whole-text decoder wherever the text is cut; and the
 * vector codecs must agree with the scalar one at many lengths and offsets. The codec in use is
 * state shared by the process, so tests that switch it do so through a scoped object that puts the
 * previous one back. Input is generated from fixed seeds, so a failure repeats on the next run.
 */
#include "hex.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "diagnostics.hpp"
#include "hex_codec.hpp"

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
  // Empty text is valid and gives no bytes; it is not an error.
  EXPECT_EQ(engine::HexDecode("").value(), Bytes{});
}

TEST(Hex, EveryByteRoundTrips) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  // A round trip alone would also pass if both directions swapped the nibbles; the fixed strings
  // in the tests above settle the order.
  EXPECT_EQ(engine::HexDecode(engine::HexEncode(all)).value(), all);
}

// The text is a std::string rather than a C string so that a case can contain a NUL byte.
struct BadHexCase {
  std::string text;
  std::string error;
};

TEST(Hex, ReportsTheFirstBadCharacterOrTheOddLength) {
  // Positions count characters from 1, and only the first bad one is named, so "zz0g" reports
  // position 1. Unprintable and non-ASCII bytes appear escaped, one byte at a time: a two-byte
  // UTF-8 character is reported by its first byte. The NUL case passes its length explicitly,
  // since a plain literal would end at the NUL.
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
    // Both kinds of failure share one error code; the wording that tells them apart comes from
    // hexFailure, which is given the text itself.
    EXPECT_EQ(decoded.error(), engine::ErrorCode::kInvalidHex) << c.text;
    EXPECT_EQ(diagnostics::hexFailure(c.text), c.error);
  }
}

}  // namespace

namespace {

// The decoder fed `text` cut at `cuts`, into room for `capacity` bytes, each
// piece given to Feed or, first, to FeedIfDigits, as the sealed text's
// framing does: the bytes, or the words of its failure.
std::expected<Bytes, std::string> decodeInPieces(std::string_view text,
                                                 const std::vector<std::size_t>& cuts,
                                                 std::size_t capacity, bool ifDigitsFirst) {
  Bytes out(capacity);
  // The decoder writes straight into `out`, so the buffer keeps its size until Finish has reported
  // how much of it was filled.
  engine::HexPieceDecoder decoder(out);
  const auto feed = [&](std::string_view piece) {
    // When FeedIfDigits returns false, the entire piece goes to Feed. It must therefore have
    // consumed nothing, or some digits would be counted twice.
    if (!ifDigitsFirst || !decoder.FeedIfDigits(piece)) decoder.Feed(piece);
  };
  // Cuts must be in ascending order and within the text. Equal cuts give an empty piece: "00ff"
  // cut at 1 and 1 is fed as "0", "" and "0ff".
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    feed(text.substr(from, cut - from));
    from = cut;
  }
  feed(text.substr(from));
  auto size = decoder.Finish();
  if (!size) return std::unexpected(diagnostics::hexFailure(decoder));
  EXPECT_EQ(*size, decoder.Written());
  out.resize(*size);
  return out;
}

// Cut anywhere, into two or three pieces, a text decodes as it does whole,
// whether each piece is first offered to FeedIfDigits or not.
TEST(HexPieceDecoder, PiecesDecodeAsTheWholeTextDoes) {
  // The texts put bad characters at the start, middle and end, in even and odd lengths. The last
  // literal is split in two because a \x escape takes in every hexadecimal digit after it, so a
  // joined "0" would become part of the escape.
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
      // Starting at `first` covers every ordered pair of cuts, including empty pieces and cuts
      // between the two digits of one byte. A text of 4 characters has 15 such pairs, each run
      // both ways.
      for (std::size_t second = first; second <= text.size(); ++second) {
        for (const bool ifDigitsFirst : {false, true}) {
          // The room is exactly the number of whole bytes. "abc" gets 1, and must still fail for
          // its odd length rather than for lack of room.
          const auto pieces = decodeInPieces(text, {first, second}, text.size() / 2, ifDigitsFirst);
          const std::string where = "'" + text + "' cut at " + std::to_string(first) + ", " +
                                    std::to_string(second) +
                                    (ifDigitsFirst ? ", digits first" : "");
          ASSERT_EQ(pieces.has_value(), whole.has_value()) << where;
          if (whole) {
            EXPECT_EQ(*pieces, *whole) << where;
          } else {
            // Comparing with the words for the whole text proves that positions carry across
            // pieces: "000g" cut at 2 must report position 4, not position 2 of the second piece.
            EXPECT_EQ(pieces.error(), diagnostics::hexFailure(text)) << where;
          }
        }
      }
    }
  }
}

TEST(HexPieceDecoder, WritesNoMoreThanItsRoom) {
  for (const bool ifDigitsFirst : {false, true}) {
    Bytes out(3, 0xee);
    // The decoder is given only the first two of three bytes, so the third, still 0xee afterwards,
    // shows that nothing was written past the room.
    engine::HexPieceDecoder decoder(std::span<std::uint8_t>(out).first(2));
    for (const std::string_view piece : {"0102", "03"}) {
      if (!ifDigitsFirst || !decoder.FeedIfDigits(piece)) decoder.Feed(piece);
    }
    // "0102" fills the room exactly, and the valid digits "03" then have nowhere to go. The bytes
    // already written stay, the count stays at 2, and the overflow is reported by Finish.
    EXPECT_EQ(decoder.Written(), 2u);
    EXPECT_EQ(out, (Bytes{0x01, 0x02, 0xee}));
    EXPECT_EQ(decoder.Finish().error(), engine::ErrorCode::kInvalidSize);
    EXPECT_EQ(diagnostics::hexFailure(decoder),
              "text decodes to more than the largest sealed message");
  }
}

}  // namespace

namespace {

using engine::internal::HexCodec;

// Runs the whole codec on `codec` while it lives.
class CodecInUse {
 public:
  // The active codec is read in the initializer, before the body replaces it; the other way round,
  // the object would restore the codec it had just installed.
  explicit CodecInUse(const HexCodec& codec) : previous_(engine::internal::ActiveHexCodec()) {
    engine::internal::UseHexCodec(codec);
  }
  // Running in the destructor restores the codec even when a failed ASSERT returns from the test
  // early.
  ~CodecInUse() { engine::internal::UseHexCodec(previous_); }

 private:
  // Held by reference, so the codec that was active before must outlive this object.
  const HexCodec& previous_;
};

constexpr std::size_t kLongest = 130;  // bytes: vectors of every width, and a tail of any length
constexpr std::size_t kOffsets = 32;   // every alignment of the widest vector
constexpr std::uint8_t kGuard = 0xa5;

Bytes randomBytes(std::size_t size, unsigned seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    // A linear congruential generator on unsigned arithmetic, where wrapping is well defined. The
    // byte is taken from bits 16 to 23 because the lowest bits of such a generator repeat after
    // very short periods.
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// Hexadecimal digits of both cases, drawn from `bytes`.
std::string randomDigits(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789abcdefABCDEF";
  std::string text;
  // Each byte yields one digit, so callers pass two bytes for every byte to be decoded. The
  // remainder picks from 22 digits: 37 gives 15, which is 'f', and 38 gives 16, which is 'A'.
  for (std::uint8_t b : bytes) text += kDigits[b % 22];
  return text;
}

// What `codec` makes of `text`, decoded from `offset` bytes into a buffer,
// into `size` bytes with guards on either side: the bytes and the validity.
std::pair<Bytes, std::uint8_t> decodeWith(const HexCodec& codec, std::string_view text,
                                          std::size_t size, std::size_t offset) {
  // The filler shifts the digits away from the start of the buffer, and it is not a hexadecimal
  // digit itself, so a codec that began reading too early would meet invalid input.
  std::string in(offset, 'x');
  in += text;
  Bytes out(size + 2 * kOffsets, kGuard);
  // `size` counts decoded bytes, so the codec reads twice that many characters. The tests below
  // expect 0xff when all of them are digits.
  const std::uint8_t valid = codec.decode(in.data() + offset, size, out.data() + kOffsets);
  for (std::size_t i = 0; i < kOffsets; ++i) {
    EXPECT_EQ(out[i], kGuard) << codec.name << " wrote before its output";
    EXPECT_EQ(out[kOffsets + size + i], kGuard) << codec.name << " wrote past its output";
  }
  return {Bytes(out.begin() + kOffsets, out.begin() + kOffsets + size), valid};
}

// The reference for the vector codecs, called directly so that it does not depend on which codec
// is in use.
const auto& scalar = engine::internal::kScalarHexCodec;

TEST(HexCodecs, EncodeAsTheScalarCodecAtEveryLengthAndAlignment) {
  for (const HexCodec* codec : engine::internal::VectorHexCodecs()) {
    for (std::size_t size = 0; size <= kLongest; ++size) {
      // The extra kOffsets bytes keep a read of `size` bytes inside the buffer from the largest
      // offset, 31.
      const Bytes bytes = randomBytes(size + kOffsets, static_cast<unsigned>(size));
      for (std::size_t offset = 0; offset < kOffsets; ++offset) {
        std::string expected(2 * size, '\0');
        scalar.encode(bytes.data() + offset, size, expected.data());
        // 0x7f is no hexadecimal digit, so correct output cannot contain it and anything written
        // past the end shows up. Even at offset 31 one filler character remains after the output
        // to be checked.
        std::string text(2 * size + kOffsets, '\x7f');
        codec->encode(bytes.data() + offset, size, text.data() + offset);
        ASSERT_EQ(text.substr(offset, 2 * size), expected)
            << codec->name << ", " << size << " bytes at offset " << offset;
        ASSERT_EQ(text.find_first_not_of('\x7f', offset + 2 * size), std::string::npos)
            << codec->name << " wrote past " << size << " bytes";
      }
    }
  }
}

TEST(HexCodecs, DecodeAsTheScalarCodecAtEveryLengthAndAlignment) {
  for (const HexCodec* codec : engine::internal::VectorHexCodecs()) {
    for (std::size_t size = 0; size <= kLongest; ++size) {
      const std::string text = randomDigits(randomBytes(2 * size, static_cast<unsigned>(size) + 7));
      const auto expected = decodeWith(scalar, text, size, 0);
      // Makes sure the comparison below is between successful decodings, not between two codecs
      // that reject the same text.
      ASSERT_EQ(expected.second, 0xff);
      for (std::size_t offset = 0; offset < kOffsets; ++offset) {
        ASSERT_EQ(decodeWith(*codec, text, size, offset), expected)
            << codec->name << ", " << size << " bytes at offset " << offset;
      }
    }
  }
}

// In place, every codec the scalar one included, for every value of the
// first byte (its digits in either case) at every length.
TEST(HexCodecs, DecodeInPlaceAsIntoAnotherBuffer) {
  std::vector<const HexCodec*> codecs = {&scalar};
  for (const HexCodec* codec : engine::internal::VectorHexCodecs()) codecs.push_back(codec);
  for (const HexCodec* codec : codecs) {
    // Byte i is written at index i while its digits lie at 2i and 2i + 1, so the output overruns
    // the start of the input. A codec must load the digits of a block before storing over them,
    // and the first byte is the one whose digits are overwritten at once.
    for (std::size_t size = 1; size <= kLongest; ++size) {
      std::string text = randomDigits(randomBytes(2 * size, static_cast<unsigned>(size) + 3));
      for (int first = 0; first < 256; ++first) {
        const std::string digits = engine::HexEncode(Bytes{static_cast<std::uint8_t>(first)});
        // The case of the two digits varies separately: an odd value raises the first and a
        // multiple of 3 raises the second. 171 is both and gives "AB", while 175 is only odd and
        // gives "Af".
        text[0] = first % 2 ? static_cast<char>(std::toupper(digits[0])) : digits[0];
        text[1] = first % 3 ? digits[1] : static_cast<char>(std::toupper(digits[1]));
        const auto expected = decodeWith(scalar, text, size, 0);
        std::string inPlace = text;
        auto* bytes = reinterpret_cast<std::uint8_t*>(inPlace.data());
        ASSERT_EQ(codec->decode(inPlace.data(), size, bytes), 0xff) << codec->name << ", " << size;
        ASSERT_EQ(Bytes(bytes, bytes + size), expected.first)
            << codec->name << ", " << size << " bytes, the first " << first;
      }
    }
  }
}

// The tests that run a codec through the whole codec run the one chosen.
TEST(HexCodecs, TheCodecChosenIsTheOneInUse) {
  std::vector<const HexCodec*> codecs = {&scalar};
  for (const HexCodec* codec : engine::internal::VectorHexCodecs()) codecs.push_back(codec);
  for (const HexCodec* codec : codecs) {
    const CodecInUse inUse(*codec);
    // Addresses are compared, so it must be the very same codec object and not one that merely
    // behaves alike.
    EXPECT_EQ(&engine::internal::ActiveHexCodec(), codec) << codec->name;
  }
}

// The C interface's encoding in place ends with one byte turned into its
// own two digits: every codec reads it first, for every value.
TEST(HexCodecs, EncodeOneByteOntoItselfForEveryValue) {
  std::vector<const HexCodec*> codecs = {&scalar};
  for (const HexCodec* codec : engine::internal::VectorHexCodecs()) codecs.push_back(codec);
  for (const HexCodec* codec : codecs) {
    for (int value = 0; value < 256; ++value) {
      // The first digit lands on the byte being encoded. For 0xa5, a codec that stored 'a' and
      // then read the byte again would take its low nibble from 0x61 and give "a1" instead of
      // "a5".
      char text[2] = {static_cast<char>(value), 'x'};
      codec->encode(reinterpret_cast<const std::uint8_t*>(text), 1, text);
      ASSERT_EQ(std::string(text, 2), engine::HexEncode(Bytes{static_cast<std::uint8_t>(value)}))
          << codec->name << ", byte " << value;
    }
  }
}

// Every character in every lane of a vector and of the tail after it: the
// same bytes and the same validity as the scalar codec's; and through the
// whole codec the same first bad position.
TEST(HexCodecs, TellEveryCharacterAtEveryPositionAsTheScalarCodec) {
  // 67 bytes, or 134 characters: two runs of 32 bytes and a tail of 3.
  constexpr std::size_t kSize = 2 * kOffsets + 3;
  const std::string digits = randomDigits(randomBytes(2 * kSize, 99));
  for (const HexCodec* codec : engine::internal::VectorHexCodecs()) {
    for (std::size_t position = 0; position < 2 * kSize; ++position) {
      for (int c = 0; c < 256; ++c) {
        std::string text = digits;
        text[position] = static_cast<char>(c);
        const auto expected = decodeWith(scalar, text, kSize, 0);
        // The decoded bytes are compared as well as the validity, so a vector codec has to leave
        // the same output as the scalar one even for text that is invalid.
        ASSERT_EQ(decodeWith(*codec, text, kSize, position % kOffsets), expected)
            << codec->name << ", character " << c << " at " << position;
      }
    }
    // HexDecode and the piecewise decoder take no codec argument, so the one under test is
    // installed for the rest of this iteration.
    const CodecInUse inUse(*codec);
    for (std::size_t position = 0; position < 2 * kSize; ++position) {
      // The printable characters are the direct neighbours of the ranges 0-9, A-F and a-f, where a
      // comparison off by one would show. 0xc1 and 0xe6 are 'A' and 'f' with the top bit set,
      // which a codec that ignores that bit would accept.
      for (char bad : {'/', ':', '@', 'G', '`', 'g', '\0', '\x80', '\xc1', '\xe6', '\xff'}) {
        std::string text = digits;
        text[position] = bad;
        ASSERT_FALSE(engine::HexDecode(text).has_value()) << codec->name << " at " << position;
        for (const bool ifDigitsFirst : {false, true}) {
          // Except at position 0, this cut leaves the bad character in the second piece, so its
          // position has to include the length of the first. Index 9 gives a cut at 5: the fifth
          // character of the second piece, reported as position 10.
          const auto pieces = decodeInPieces(text, {position / 2 + 1}, kSize, ifDigitsFirst);
          ASSERT_FALSE(pieces.has_value()) << codec->name << " at " << position;
          EXPECT_EQ(pieces.error(), diagnostics::hexFailure(text)) << codec->name;
          // The previous check compares two reports that could both be wrong in the same way; this
          // one compares the position with the index where the character was actually placed,
          // counted from 1.
          EXPECT_TRUE(pieces.error().ends_with("at position " + std::to_string(position + 1)))
              << codec->name << ": " << pieces.error();
        }
      }
    }
  }
}

}  // namespace
