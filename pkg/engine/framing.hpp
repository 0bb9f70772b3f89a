// The texts the tool writes and reads back: a key file, a key's lines before
// something else, a sealed message's line, so that one run's output is the
// next run's input. The program reads standard input through these, and the
// C interface's text calls read through them too, so that what one accepts
// the other accepts. Only parsing: no reading, no decoding. Internal to the
// engine's libraries, the program and their tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// How a text's first bytes say its characters are written. Windows writes
// a key file or a sealed text with a mark first: Notepad's "UTF-8 with BOM"
// the three bytes EF BB BF, which are skipped, and Windows PowerShell's `>`,
// `Out-File` and Notepad's "Unicode" UTF-16 with FF FE (FE FF for big-endian
// UTF-16), whose characters are read as the ASCII bytes they stand for. A
// text without a mark is read byte for byte.
enum class TextEncoding { kBytes, kUtf8WithMark, kUtf16Le, kUtf16Be };
struct TextStart {
  TextEncoding encoding;
  std::size_t markSize;  // the bytes of the mark, to be skipped
};
inline bool IsUtf16(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be;
}
// How many of a text's first bytes TextStartOf needs to tell: fewer only
// when the text is shorter.
inline constexpr std::size_t kTextStartSize = 4;
// The encoding the start of a text shows. FF FE 00 00 starts UTF-32, not
// UTF-16, and is read as bytes, to be refused as what it is.
TextStart TextStartOf(std::string_view start);
// The same for a text that follows, on the same input, a text written as
// `previous`: by its own mark; without one, after UTF-16, as UTF-16 of the
// same byte order when its first character's high byte is 0, as in one file
// saved whole as UTF-16, and else as the bytes it is, as in a file of
// another kind joined to it (`copy /b`): a sealed text's ASCII holds no 0.
TextStart TextStartAfter(TextEncoding previous, std::string_view start);

// What a text refused as a key text or a sealed text most likely is, for
// the words of its error: kAscii when nothing about its bytes tells more.
enum class TextKind {
  kAscii,
  kUtf8Mark,          // begins with EF BB BF, given where no mark is skipped
  kUtf16NotAscii,     // UTF-16 with a mark, holding a character that is not ASCII
  kUtf16CutShort,     // UTF-16 with a mark, ending in the middle of a character
  kUtf16WithoutMark,  // every other byte of its start 0
  kUtf32,             // the mark FF FE 00 00 or 00 00 FE FF
  kUtf8,              // valid UTF-8 with characters that are not ASCII
  kNotText,           // any other bytes that are not ASCII
};
TextKind KindOfText(std::string_view text);

// The characters of UTF-16 text, the mark left out, as ASCII bytes, one a
// character; one that is not ASCII becomes '?', so that whatever reads the
// ASCII refuses it, and is remembered. Bytes come in pieces; a piece may end
// inside a character.
class Utf16AsAscii {
 public:
  explicit Utf16AsAscii(bool bigEndian) : bigEndian_(bigEndian) {}
  // Writes the characters that `bytes` completes to `out`, which has room
  // for (bytes.size() + 1) / 2 and may be bytes.data() itself: each byte is
  // read before the one at its place is written. Gives how many.
  std::size_t Convert(std::string_view bytes, char* out);
  // At the end of the text: a byte left over, half a character, is written
  // to `out` as '?' too. Gives how many characters that is, 0 or 1.
  std::size_t Finish(char* out);
  // What the first `count` characters written show: kUtf16NotAscii when one
  // was not ASCII, else kUtf16CutShort when one was half a character, else
  // kAscii.
  TextKind KindOf(std::size_t count = SIZE_MAX) const {
    return firstNonAscii_ < count   ? TextKind::kUtf16NotAscii
           : halfCharacter_ < count ? TextKind::kUtf16CutShort
                                    : TextKind::kAscii;
  }

 private:
  char Ascii(unsigned char first, unsigned char second);

  bool bigEndian_;
  bool held_ = false;  // whether `heldByte_` begins a character
  unsigned char heldByte_ = 0;
  std::size_t written_ = 0;
  std::size_t firstNonAscii_ = SIZE_MAX;  // the index of the first character not ASCII
  std::size_t halfCharacter_ = SIZE_MAX;  // the index of a last byte without its pair
};

// The most of a key file read whole, its mark aside: a key file is a few
// hundred bytes, and this leaves room for what an editor adds to one.
inline constexpr std::size_t kKeyFileLimit = std::size_t{1} << 20;

// The private key text of a key file: the text on the "Private Key: " line
// when `input` is what keygen writes ("Generated KeyPair:", "Private Key: ",
// "Public Key:  "), or else its first line, when only blank lines follow.
// Lines end in "\n" or "\r\n", and the blanks and tabs at the end of a line
// are not part of it. Any other input less one trailing "\n" or "\r\n", so
// that decoding it says what is wrong.
std::string_view PrivateKeyTextOf(std::string_view input);

// The public key text on keygen's third line, when `input` begins with the
// three lines keygen writes: at most 64 digits after "Public Key:  ", to be
// checked against the private key, whose own keygen writes there.
std::optional<std::string_view> KeygenPublicKeyTextOf(std::string_view input);

// How many lines that are not blank follow the key's lines in `input`
// (keygen's three, or else the first): 0 for a key file. Anything after the
// public key and blanks on keygen's third line counts as one.
std::size_t LinesAfterKey(std::string_view input);

// The private key at the start of input that holds a key and then something
// else: the first line or, when that line is "Generated KeyPair:", the
// private key of the three lines keygen writes. Lines are read as above.
struct KeyLines {
  enum class Outcome {
    kComplete,  // keyText and length are set
    kNeedMore,  // the key's lines may go on past what has been read so far
    kCutShort,  // "Generated KeyPair:" without the two lines that follow it
  };
  Outcome outcome;
  std::string_view keyText;
  std::size_t length = 0;  // the bytes the key's lines take, line endings included
  // Whether a line ending follows the key: not when anything but blanks
  // follows the public key on keygen's third line.
  bool ended = false;
  // The public key text on keygen's third line, as KeygenPublicKeyTextOf
  // gives it.
  std::optional<std::string_view> publicKeyText = std::nullopt;
};
// `atEnd` says that `input` is all there is.
KeyLines KeyLinesOf(std::string_view input, bool atEnd);

// A sealed message text as standard input holds it, arriving in pieces: it
// passes on the text less a leading "Ciphertext: " and one trailing newline,
// holding back the few bytes that may yet turn out to be either, and less
// the blanks and line breaks of a text wrapped over lines.
// What encrypt writes before a sealed message's digits on its line.
inline constexpr std::string_view kSealedTextPrefix = "Ciphertext: ";

class SealedTextFraming {
 public:
  // Passes what is known of the text so far to `sink`, a callable taking a
  // std::string_view, in order. A sink may also offer
  //   bool FeedIfDigits(std::string_view text)
  // taking `text` whole when it is all digits (HexPieceDecoder::FeedIfDigits)
  // and else nothing: then a text that is not wrapped is passed on without
  // first being looked at for blanks.
  template <typename Sink>
  void Feed(std::string_view piece, Sink&& sink) {
    if (piece.size() >= kHeld) {
      Pass(tail_, sink);
      Pass(piece.substr(0, piece.size() - kHeld), sink);
      tail_.assign(piece.substr(piece.size() - kHeld));
      return;
    }
    tail_ += piece;
    if (tail_.size() > kHeld) {
      const std::string released = tail_.substr(0, tail_.size() - kHeld);
      tail_.erase(0, released.size());
      Pass(released, sink);
    }
  }

  // Passes the rest, once the input has ended.
  template <typename Sink>
  void Finish(Sink&& sink) {
    std::string_view last = tail_;
    if (last.ends_with("\r\n")) {
      last.remove_suffix(2);
    } else if (last.ends_with('\n')) {
      last.remove_suffix(1);
    }
    Pass(last, sink);
    if (!decided_ && !head_.empty()) PassUnwrapped(head_, sink);
  }

 private:
  static constexpr std::size_t kHeld = 2;  // "\r\n"

  template <typename Sink>
  void Pass(std::string_view text, Sink& sink) {
    if (!decided_) {
      const std::size_t taken = std::min(kSealedTextPrefix.size() - head_.size(), text.size());
      head_ += text.substr(0, taken);
      text.remove_prefix(taken);
      if (head_.size() < kSealedTextPrefix.size()) return;
      decided_ = true;
      if (head_ != kSealedTextPrefix) PassUnwrapped(head_, sink);
    }
    PassUnwrapped(text, sink);
  }

  // Passes the runs of `text` between blanks and line breaks. Most texts are
  // not wrapped: a sink that can take the text if it is all digits is asked
  // to, until a blank has been seen; else one pass that the compiler
  // vectorises tells, before any blank is looked for. (It vectorises an OR
  // of bytes, not of bools.)
  template <typename Sink>
  void PassUnwrapped(std::string_view text, Sink& sink) {
    if constexpr (requires { sink.FeedIfDigits(text); }) {
      if (!wrapped_ && sink.FeedIfDigits(text)) return;
    }
    unsigned char maybeBlank = 0;
    for (const char c : text) maybeBlank |= static_cast<unsigned char>(c) <= ' ';
    if (!maybeBlank) {
      if (!text.empty()) sink(text);
      return;
    }
    wrapped_ = true;
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty()) {
      std::size_t run = 0;
      while (run < text.size() && !isBlank(text[run])) ++run;
      if (run > 0) sink(text.substr(0, run));
      while (run < text.size() && isBlank(text[run])) ++run;
      text.remove_prefix(run);
    }
  }

  std::string head_;  // the first bytes, until they tell whether the prefix is there
  std::string tail_;  // the last bytes passed in
  bool decided_ = false;
  bool wrapped_ = false;  // whether a blank or line break has been passed over
};

// The public key text of a text that holds one: a key file of its digits,
// keygen's "Public Key:  " line, or all three lines keygen writes, read as
// PrivateKeyTextOf reads a private key's (blank lines after it ignored);
// else, as there, the input less one trailing "\n" or "\r\n".
std::string_view PublicKeyTextOf(std::string_view input);

}  // namespace engine
