// Standard input as the program reads it, served here in pieces of any
// size: the key's lines are found wherever the reads split them, and what
// follows them is left whole.
#include "stdin.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "system.hpp"
#include "windows_saving.hpp"

namespace {

// The reads standard input gives, in order; then its end.
std::vector<std::string> pieces;
std::size_t nextPiece = 0;

const std::string kBobPriv = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";
const std::string kBobPub = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";

struct Split {
  std::string keyText;
  bool ended;
  std::string rest;
};

Split readSplit(const std::vector<std::string>& reads) {
  pieces = reads;
  nextPiece = 0;
  StandardInput input;
  auto key = input.readKeyLines();
  if (!key) return {"failed: " + key.error(), false, ""};
  std::string rest;
  auto read = input.readPieces(1 << 20, "too large", [&](std::string_view p) { rest += p; });
  return {std::string(key->view()), input.keyLinesEnded(), read ? rest : "failed"};
}

}  // namespace

std::expected<std::size_t, int> readInput(char* out, std::size_t size) {
  if (nextPiece == pieces.size()) return 0;
  std::string& piece = pieces[nextPiece];
  const std::size_t count = std::min(size, piece.size());
  std::memcpy(out, piece.data(), count);
  piece.erase(0, count);
  if (piece.empty()) ++nextPiece;
  return count;
}

void* reserveRegion(std::size_t capacity, std::size_t) { return std::calloc(capacity, 1); }
void releaseRegion(void* data, std::size_t) { std::free(data); }
// Standard input here is of no known size, and a file to map only when a
// test gives one: the bytes after the reads.
std::string mappedFile;
std::size_t inputFileBytesLeft() { return 0; }
std::span<const char> mapInput() { return mappedFile; }
void doneWithMappedInput(std::span<const char>) {}
void unmapInput(std::span<const char>) {}

TEST(StandardInput, KeyLinesSplitAtAnyByteAreFound) {
  const std::string keyFile =
      "Generated KeyPair:\nPrivate Key: " + kBobPriv + "\nPublic Key:  " + kBobPub + "\n";
  for (const std::string& key : {kBobPriv + "\r\n", keyFile}) {
    const std::string input = key + "the message\n";
    for (std::size_t at = 1; at < input.size(); ++at) {
      const Split split = readSplit({input.substr(0, at), input.substr(at)});
      EXPECT_EQ(split.keyText, kBobPriv) << "split at " << at;
      EXPECT_TRUE(split.ended) << "split at " << at;
      EXPECT_EQ(split.rest, "the message\n") << "split at " << at;
    }
    std::vector<std::string> bytes;
    for (const char c : input) bytes.emplace_back(1, c);
    const Split split = readSplit(bytes);
    EXPECT_EQ(split.keyText, kBobPriv);
    EXPECT_EQ(split.rest, "the message\n");
  }
}

// A UTF-16 key file, and a sealed text after it, are read as their
// characters wherever the reads split them, inside a character or a mark
// included: the text with a mark of its own, of either byte order, or
// without one, as one file saved whole as UTF-16 holds it, or as ASCII.
TEST(StandardInput, Utf16TextsSplitAtAnyByteAreRead) {
  const std::string keyFile =
      "Generated KeyPair:\r\nPrivate Key: " + kBobPriv + "\r\nPublic Key:  " + kBobPub + "\r\n";
  const std::string sealed = "Ciphertext: 00ff\r\n";
  for (const bool bigEndian : {false, true}) {
    const std::string mark = bigEndian ? "\xfe\xff" : "\xff\xfe";
    const std::string otherMark = bigEndian ? "\xff\xfe" : "\xfe\xff";
    const std::string key = mark + utf16Of(keyFile, bigEndian);
    for (const std::string& after : {utf16Of(sealed, bigEndian), mark + utf16Of(sealed, bigEndian),
                                     otherMark + utf16Of(sealed, !bigEndian), sealed}) {
      const std::string input = key + after;
      for (std::size_t at = 1; at < input.size(); ++at) {
        const Split split = readSplit({input.substr(0, at), input.substr(at)});
        EXPECT_EQ(split.keyText, kBobPriv) << "split at " << at;
        EXPECT_EQ(split.rest, sealed) << testing::PrintToString(input) << " split at " << at;
      }
    }
    // Two bytes of ASCII are no UTF-16 character.
    EXPECT_EQ(readSplit({key + "00"}).rest, "00");
  }
}

// A refused text is told by what its bytes are, at each edge of UTF-8's
// ranges, of the marks and of a start long enough to look like UTF-16.
TEST(TextKinds, EachEdgeIsToldApart) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    engine::TextKind kind;
  } cases[] = {
      {"0g\x7f", engine::TextKind::kAscii},
      {"0\x00"s, engine::TextKind::kAscii},  // one character: too short to tell
      {"\x80", engine::TextKind::kNotText},
      {"\xc1\xbf", engine::TextKind::kNotText},
      {"\xc2\x80", engine::TextKind::kUtf8},
      {"\xdf\xbf", engine::TextKind::kUtf8},
      {"\xe0\xa0\x80", engine::TextKind::kUtf8},
      {"\xef\xbf\xbf", engine::TextKind::kUtf8},
      {"\xf0\x90\x80\x80", engine::TextKind::kUtf8},
      {"\xf4\x8f\xbf\xbf", engine::TextKind::kUtf8},
      {"\xf5\x80\x80\x80", engine::TextKind::kNotText},
      {"\xc3", engine::TextKind::kNotText},
      {"\xc3(", engine::TextKind::kNotText},
      {"\xe2\x82(", engine::TextKind::kNotText},
      {"\357\273\27701", engine::TextKind::kUtf8Mark},  // EF BB BF, then "01"
      {"\xff\xfe\x00\x00"s, engine::TextKind::kUtf32},
      {"\x00\x00\xfe\xff"s, engine::TextKind::kUtf32},
      {"0\0001\000"s, engine::TextKind::kUtf16WithoutMark},
      {"\0000\0001"s, engine::TextKind::kUtf16WithoutMark},
      {"0\x00\xe9\x00"s, engine::TextKind::kNotText},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::KindOfText(c.text), c.kind) << testing::PrintToString(c.text);
  }
}

// The limit on a text counts its characters, UTF-16's too, read or mapped.
TEST(StandardInput, TheLimitOnAUtf16TextCountsItsCharacters) {
  constexpr std::size_t kLimit = 100;
  const auto read = [](const std::string& text, bool mapped) {
    // The first reads tell the text's start; a mapping holds the rest.
    pieces = {mapped ? text.substr(0, engine::kTextStartSize) : text};
    nextPiece = 0;
    mappedFile = mapped ? text.substr(engine::kTextStartSize) : "";
    StandardInput input;
    std::string got;
    auto done = input.readPieces(kLimit, "too long", [&](std::string_view p) { got += p; });
    mappedFile.clear();
    return done ? got : done.error();
  };
  const std::string characters(kLimit, '0');
  for (const bool bigEndian : {false, true}) {
    const std::string mark = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (const bool mapped : {false, true}) {
      const std::string where =
          std::string(bigEndian ? "big" : "little") + "-endian, " + (mapped ? "mapped" : "read");
      EXPECT_EQ(read(mark + utf16Of(characters, bigEndian), mapped), characters) << where;
      EXPECT_EQ(read(mark + utf16Of(characters + "0", bigEndian), mapped), "too long") << where;
      EXPECT_EQ(read(mark + utf16Of(characters, bigEndian) + "0", mapped), "too long") << where;
    }
  }
  EXPECT_EQ(read(characters, false), characters);
  EXPECT_EQ(read(characters + "0", true), "too long");
}

TEST(StandardInput, KeyLinesWithoutAnEndAreRefusedAtTheLimit) {
  const std::string line(StandardInput::kKeyInputLimit + 1, '0');
  EXPECT_EQ(readSplit({line}).keyText, "failed: the private key's lines are longer than 1 MiB");
  EXPECT_EQ(readSplit({line.substr(0, 1000)}).keyText, line.substr(0, 1000));
}

// What a text gives up is wiped, not left in its buffer past its end.
TEST(SecretText, DroppedBytesAreWiped) {
  SecretText text("a private key text");
  const char* data = text.view().data();
  text.removeSuffix(9);
  EXPECT_EQ(text.view(), "a private");
  EXPECT_EQ(std::string(data + text.size(), 9), std::string(9, '\0'));
  text.removePrefix(2);
  EXPECT_EQ(text.view(), "private");
  EXPECT_EQ(std::string(data + text.size(), 2), std::string(2, '\0'));
}
