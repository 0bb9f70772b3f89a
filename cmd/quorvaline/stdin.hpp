// Standard input, read once from its start: the lines of a private key
// first when it holds one, then the rest, either into the caller's memory or
// piece by piece. Every failure gives the reason, for the line "Error
// reading standard input: REASON".
//
// A key or a sealed text is text, and Windows may have saved each with a
// mark first (TextStartOf): the read of a text looks at its own start (and
// at the key's encoding before it, TextStartAfter), skips a UTF-8 mark, and
// reads UTF-16 as the ASCII of its characters. A message is bytes: readInto
// never looks at them; after a UTF-16 key the caller is to refuse one
// (lastTextEncoding), since its bytes would be UTF-16 too, or not what the
// file was seen to hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "framing.hpp"
#include "memory.hpp"
#include "system.hpp"

class StandardInput {
 public:
  // All that is left, at most `limit` bytes; over it, `tooLarge` is the
  // reason.
  std::expected<SecretText, std::string> readAll(std::size_t limit, std::string_view tooLarge);

  // The private key at the start, as KeyLinesOf reads it; what follows is
  // left for the reads below. Fails when the key's lines are cut short or
  // run past kKeyInputLimit. Each byte read is looked at once.
  std::expected<SecretText, std::string> readKeyLines();
  // Whether a line ending followed the key's lines, and the public key text
  // on keygen's third line when they were keygen's.
  bool keyLinesEnded() const { return keyLinesEnded_; }
  const std::optional<std::string>& keyLinesPublicKey() const { return keyLinesPublicKey_; }
  // Whether nothing at all is left to read.
  std::expected<bool, std::string> atEnd();
  // What is left to read, as far as it is known before it is read: the
  // bytes read but not yet taken, and the rest of a regular file. Only a
  // hint for reserving memory, since a file may change while it is read.
  std::size_t knownSizeLeft() const;

  // Reads what is left into `out` and gives its size. More than `limit`
  // bytes (out must have room for limit + 1) fails with `tooLarge`.
  std::expected<std::size_t, std::string> readInto(std::span<std::uint8_t> out, std::size_t limit,
                                                   std::string_view tooLarge);

  // Gives what is left to `sink` (a callable taking std::string_view) piece
  // by piece. More than `limit` characters fails with `tooLarge` as soon as
  // the limit is passed, so that an input that never ends is refused at
  // once. The limit counts the text's characters, its mark aside: bytes, or
  // UTF-16's characters, two bytes each (and a byte left over).
  template <typename Sink>
  std::expected<void, std::string> readPieces(std::size_t characterLimit, std::string_view tooLarge,
                                              Sink&& sink) {
    auto encoding = takeTextStart();
    if (!encoding) return std::unexpected(encoding.error());
    const std::size_t limit = engine::IsUtf16(*encoding) ? 2 * characterLimit : characterLimit;
    if (!buffer_) buffer_ = std::make_unique<char[]>(kPieceSize);
    std::optional<engine::Utf16AsAscii> utf16;
    if (engine::IsUtf16(*encoding)) utf16.emplace(*encoding == engine::TextEncoding::kUtf16Be);
    // UTF-16 is converted into buffer_, where a piece read may lie already.
    const auto give = [&](std::string_view piece) {
      if (!utf16) {
        sink(piece);
        return;
      }
      for (std::size_t at = 0; at < piece.size(); at += kPieceSize) {
        sink(std::string_view(buffer_.get(),
                              utf16->Convert(piece.substr(at, kPieceSize), buffer_.get())));
      }
      textUtf16Kind_ = utf16->KindOf();
    };
    std::size_t total = pending_.size();
    if (total > limit) return std::unexpected(std::string(tooLarge));
    if (total > 0) give(pending_.view());
    pending_ = SecretText();
    if (auto mapped = mapInput(); !mapped.empty()) {
      if (auto read = readMapped(mapped, total, limit, tooLarge, give); !read) return read;
    } else {
      for (;;) {
        auto got = readSome(buffer_.get(), kPieceSize);
        if (!got) return std::unexpected(got.error());
        if (*got == 0) break;
        total += *got;
        if (total > limit) return std::unexpected(std::string(tooLarge));
        give(std::string_view(buffer_.get(), *got));
      }
    }
    if (utf16) {
      sink(std::string_view(buffer_.get(), utf16->Finish(buffer_.get())));
      textUtf16Kind_ = utf16->KindOf();
    }
    return {};
  }

  // A file's bytes given to `sink` from its mapping, a piece at a time, each
  // piece let go once given; a file over the limit is refused before any.
  template <typename Sink>
  std::expected<void, std::string> readMapped(std::span<const char> mapped, std::size_t total,
                                              std::size_t limit, std::string_view tooLarge,
                                              Sink& sink) {
    ended_ = true;
    if (total + mapped.size() > limit) {
      unmapInput(mapped);
      return std::unexpected(std::string(tooLarge));
    }
    for (std::size_t at = 0; at < mapped.size(); at += kPieceSize) {
      const auto piece = mapped.subspan(at, std::min(kPieceSize, mapped.size() - at));
      sink(std::string_view(piece.data(), piece.size()));
      doneWithMappedInput(mapped.first(at + piece.size()));
    }
    unmapInput(mapped);
    return {};
  }

  // How the text read last was written, by its mark (kBytes before any),
  // and, being UTF-16, what it held that is not ASCII (Utf16AsAscii::kindOf).
  engine::TextEncoding lastTextEncoding() const { return textEncoding_; }
  engine::TextKind textUtf16Kind() const { return textUtf16Kind_; }

  static constexpr std::size_t kKeyInputLimit = engine::kKeyFileLimit;
  static constexpr std::size_t kPieceSize = std::size_t{1} << 20;

 private:
  // One read(2) of standard input into `out`: the count, 0 at its end.
  std::expected<std::size_t, std::string> readSome(char* out, std::size_t size);
  // Reads once more onto the end of pending_.
  std::expected<std::size_t, std::string> readMorePending();

  // Reads until the text at the start of what is left can tell its
  // encoding, after the text read before it, and takes its mark off.
  std::expected<engine::TextEncoding, std::string> takeTextStart();

  SecretText pending_;  // read, but not yet taken
  engine::TextEncoding textEncoding_ = engine::TextEncoding::kBytes;
  engine::TextKind textUtf16Kind_ = engine::TextKind::kAscii;
  bool ended_ = false;
  bool keyLinesEnded_ = false;
  std::optional<std::string> keyLinesPublicKey_;
  std::unique_ptr<char[]> buffer_;
};
