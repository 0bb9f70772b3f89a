// The texts the tool writes and reads back: a key file, a key's lines before
// something else, a sealed message's line, so that one run's output is the
// next run's input. The program reads standard input through these, and the
// C interface's text calls read through them too, so that what one accepts
// the other accepts. Only parsing: no reading, no decoding. Internal to the
// engine's libraries, the program and their tests.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// The private key text of a key file: the text on the "Private Key: " line
// when `input` is what keygen writes ("Generated KeyPair:", "Private Key: ",
// "Public Key:  "), or else its first line, when only blank lines follow.
// Lines end in "\n" or "\r\n", and the blanks and tabs at the end of a line
// are not part of it. Any other input less one trailing "\n" or "\r\n", so
// that decoding it says what is wrong.
std::string_view privateKeyTextOf(std::string_view input);

// How many lines that are not blank follow the key's lines in `input`
// (keygen's three, or else the first): 0 for a key file.
std::size_t linesAfterKey(std::string_view input);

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
  bool ended = false;      // whether a line ending follows the key
};
// `atEnd` says that `input` is all there is.
KeyLines keyLinesOf(std::string_view input, bool atEnd);

// A sealed message text as standard input holds it, arriving in pieces: it
// passes on the text less a leading "Ciphertext: " and one trailing newline,
// holding back the few bytes that may yet turn out to be either, and less
// the blanks and line breaks of a text wrapped over lines.
class SealedTextFraming {
 public:
  // Passes what is known of the text so far to `sink`, a callable taking a
  // std::string_view, in order. A sink may also offer
  //   bool feedIfDigits(std::string_view text)
  // taking `text` whole when it is all digits (HexPieceDecoder::FeedIfDigits)
  // and else nothing: then a text that is not wrapped is passed on without
  // first being looked at for blanks.
  template <typename Sink>
  void feed(std::string_view piece, Sink&& sink) {
    if (piece.size() >= kHeld) {
      pass(tail_, sink);
      pass(piece.substr(0, piece.size() - kHeld), sink);
      tail_.assign(piece.substr(piece.size() - kHeld));
      return;
    }
    tail_ += piece;
    if (tail_.size() > kHeld) {
      const std::string released = tail_.substr(0, tail_.size() - kHeld);
      tail_.erase(0, released.size());
      pass(released, sink);
    }
  }

  // Passes the rest, once the input has ended.
  template <typename Sink>
  void finish(Sink&& sink) {
    std::string_view last = tail_;
    if (last.ends_with("\r\n")) {
      last.remove_suffix(2);
    } else if (last.ends_with('\n')) {
      last.remove_suffix(1);
    }
    pass(last, sink);
    if (!decided_ && !head_.empty()) passUnwrapped(head_, sink);
  }

 private:
  static constexpr std::size_t kHeld = 2;  // "\r\n"
  static constexpr std::string_view kPrefix = "Ciphertext: ";

  template <typename Sink>
  void pass(std::string_view text, Sink& sink) {
    if (!decided_) {
      const std::size_t taken = std::min(kPrefix.size() - head_.size(), text.size());
      head_ += text.substr(0, taken);
      text.remove_prefix(taken);
      if (head_.size() < kPrefix.size()) return;
      decided_ = true;
      if (head_ != kPrefix) passUnwrapped(head_, sink);
    }
    passUnwrapped(text, sink);
  }

  // Passes the runs of `text` between blanks and line breaks. Most texts are
  // not wrapped: a sink that can take the text if it is all digits is asked
  // to, until a blank has been seen; else one pass that the compiler
  // vectorises tells, before any blank is looked for. (It vectorises an OR
  // of bytes, not of bools.)
  template <typename Sink>
  void passUnwrapped(std::string_view text, Sink& sink) {
    if constexpr (requires { sink.feedIfDigits(text); }) {
      if (!wrapped_ && sink.feedIfDigits(text)) return;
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
