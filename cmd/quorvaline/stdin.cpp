/*
 * Buffers standard input in pending_, from which texts, key lines and raw bytes are taken in turn.
 * A text read starts with takeTextStart, which settles the encoding and drops the mark; readInto
 * skips that step and copies bytes as they are. pending_ keeps UTF-16 unconverted, so what follows
 * a key is still raw for the next read.
 */
#include "stdin.hpp"

#include <algorithm>
#include <cstring>

#include "system.hpp"

// A count of 0 is kept in ended_, and later calls give 0 without reading again, so a terminal's
// end of input need not be typed twice. `size` must not be 0, or the empty read would pass for the
// end.
std::expected<std::size_t, std::string> StandardInput::readSome(char* out, std::size_t size) {
  if (ended_) return 0;
  auto got = readInput(out, size);
  if (!got) return std::unexpected(std::string(std::strerror(got.error())));
  ended_ = *got == 0;
  return *got;
}

std::expected<std::size_t, std::string> StandardInput::readMorePending() {
  // Growth is by 64 KiB at first and by doubling later: 10000 bytes ask for 75536, 100000 ask for
  // 200000. Doubling keeps the copying of a long input in proportion to its size.
  if (pending_.room() < 4096)
    pending_.reserve(std::max(pending_.size() + 65536, 2 * pending_.size()));
  auto got = readSome(pending_.end(), pending_.room());
  if (got) pending_.grew(*got);
  return got;
}

std::expected<engine::TextEncoding, std::string> StandardInput::takeTextStart() {
  // A pipe may give one byte at a time, so one read may not be enough; a text shorter than this is
  // judged by what it has.
  while (pending_.size() < engine::kTextStartSize && !ended_) {
    if (auto got = readMorePending(); !got) return std::unexpected(got.error());
  }
  // textEncoding_ still holds the encoding of the text before this one, so it is passed on before
  // it is replaced.
  const engine::TextStart start = engine::TextStartAfter(textEncoding_, pending_.view());
  pending_.removePrefix(start.markSize);
  textEncoding_ = start.encoding;
  textUtf16Kind_ = engine::TextKind::kAscii;
  return start.encoding;
}

namespace {

// The characters of UTF-16 `bytes` as ASCII, through `utf16`; `atEnd` says
// that `bytes` ends the text.
SecretText asciiOf(std::string_view bytes, engine::Utf16AsAscii& utf16, bool atEnd) {
  SecretText ascii;
  // Two bytes make one character, and one more place is for a byte left over: 7 bytes reserve 4.
  ascii.reserve(bytes.size() / 2 + 1);
  ascii.grew(utf16.Convert(bytes, ascii.end()));
  if (atEnd) ascii.grew(utf16.Finish(ascii.end()));
  return ascii;
}

}  // namespace

std::expected<SecretText, std::string> StandardInput::readAll(std::size_t limit,
                                                              std::string_view tooLarge) {
  auto encoding = takeTextStart();
  if (!encoding) return std::unexpected(encoding.error());
  // Reading one byte past the limit tells "exactly at the limit" from "over".
  while (pending_.size() <= limit) {
    auto got = readMorePending();
    if (!got) return std::unexpected(got.error());
    if (*got != 0) continue;
    // Only the end of input leads here. The limit was held against raw bytes, so UTF-16 gets about
    // half as many characters.
    if (!engine::IsUtf16(*encoding)) return std::move(pending_);
    engine::Utf16AsAscii utf16(*encoding == engine::TextEncoding::kUtf16Be);
    SecretText ascii = asciiOf(pending_.view(), utf16, true);
    textUtf16Kind_ = utf16.KindOf();
    pending_ = SecretText();
    return ascii;
  }
  return std::unexpected(std::string(tooLarge));
}

std::expected<SecretText, std::string> StandardInput::readKeyLines() {
  auto encoding = takeTextStart();
  if (!encoding) return std::unexpected(encoding.error());
  // Counts characters of `text`, not raw bytes, so that each newline search covers only what the
  // last read added.
  std::size_t scanned = 0;
  for (;;) {
    // UTF-16 is looked at as its characters, converted anew after each read.
    std::optional<engine::Utf16AsAscii> utf16;
    SecretText converted;
    if (engine::IsUtf16(*encoding)) {
      utf16.emplace(*encoding == engine::TextEncoding::kUtf16Be);
      converted = asciiOf(pending_.view(), *utf16, ended_);
    }
    const std::string_view text = utf16 ? converted.view() : pending_.view();
    // The key's lines can only be complete once a line has ended.
    const std::string_view fresh = text.substr(scanned);
    const std::size_t newlines = std::count(fresh.begin(), fresh.end(), '\n');
    scanned = text.size();
    if (newlines == 0 && !ended_ && scanned <= kKeyInputLimit) {
      if (auto got = readMorePending(); !got) return std::unexpected(got.error());
      continue;
    }
    const engine::KeyLines lines = engine::KeyLinesOf(text, ended_);
    if (lines.outcome == engine::KeyLines::Outcome::kCutShort) {
      return std::unexpected(std::string(
          "the key block is cut short: keygen writes three lines, \"Generated KeyPair:\", "
          "\"Private Key: \" and \"Public Key:  \""));
    }
    if (lines.outcome == engine::KeyLines::Outcome::kComplete) {
      // Copied before removePrefix below, since `text` may be a view of pending_ itself.
      SecretText key(lines.keyText);
      keyLinesEnded_ = lines.ended;
      if (lines.publicKeyText) keyLinesPublicKey_.emplace(*lines.publicKeyText);
      textUtf16Kind_ = utf16 ? utf16->KindOf(lines.length) : engine::TextKind::kAscii;
      // lines.length counts characters: key lines of 70 characters take 140 bytes of UTF-16 off
      // pending_.
      pending_.removePrefix(utf16 ? 2 * lines.length : lines.length);
      return key;
    }
    // Checked after KeyLinesOf, so a complete key is taken even when the bytes read along with it
    // pass the limit.
    if (pending_.size() > kKeyInputLimit) {
      return std::unexpected(std::string("the private key's lines are longer than 1 MiB"));
    }
    // At the end of input this adds nothing, so the loop ends only if KeyLinesOf, told of the end,
    // gives one of the outcomes above.
    if (auto got = readMorePending(); !got) return std::unexpected(got.error());
  }
}

// May wait for input; a byte it reads stays in pending_ for the next read.
std::expected<bool, std::string> StandardInput::atEnd() {
  if (pending_.size() > 0) return false;
  auto got = readMorePending();
  if (!got) return std::unexpected(got.error());
  return *got == 0;
}

std::size_t StandardInput::knownSizeLeft() const {
  return pending_.size() + (ended_ ? 0 : inputFileBytesLeft());
}

std::expected<std::size_t, std::string> StandardInput::readInto(std::span<std::uint8_t> out,
                                                                std::size_t limit,
                                                                std::string_view tooLarge) {
  // With limit 10 and room for 11, 20 pending bytes copy 11, skip the loop and fail; exactly 10
  // need one more read, which gives 0.
  std::size_t size = std::min(pending_.size(), out.size());
  if (size > 0) std::memcpy(out.data(), pending_.view().data(), size);
  pending_ = SecretText();
  while (size <= limit && size < out.size()) {
    auto got = readSome(reinterpret_cast<char*>(out.data()) + size, out.size() - size);
    if (!got) return std::unexpected(got.error());
    if (*got == 0) return size;
    size += *got;
  }
  return std::unexpected(std::string(tooLarge));
}
