// Typing shown as it is read a byte at a time, as a line editor shows it:
// each byte in one column and none driving the terminal, erase, word erase
// and kill working as on a line, and the text redrawn after a stop.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "memory.hpp"
#include "terminal_switch-posix.hpp"

namespace posix_terminal {

// How the reader of a text read a byte at a time shows a typed byte other
// than a line break: printable ASCII as it is, a tab as a blank, any other
// byte as one '?', so that each takes one column and none drives the
// terminal.
char shownAs(unsigned char c);

// Writes the text kept so far as its reader showed it, as a line editor
// redraws its line, in pieces from the stack.
void writeKept(int fd, std::string_view kept);

// The text read a byte at a time, and typing shown as shownAs shows it.
// Ends the line it was typed on when it goes, however reading ends.
class LineEditor {
 public:
  LineEditor(const Switch& s, SecretText& text, std::size_t limit)
      : cc_(s.switched.c_cc), out_(s.terminal.out), text_(text), limit_(limit) {}
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;
  ~LineEditor() {
    if (lineLength_ > 0) writeRaw(out_, "\r\n");
  }

  // Takes the typed bytes of `piece` and shows them; false once the text
  // has ended (Ctrl-D), at which the bytes after it are dropped.
  bool take(std::string_view piece) {
    bool more = true;
    for (std::size_t i = 0; i < piece.size() && more; ++i)
      more = take(static_cast<unsigned char>(piece[i]));
    writeRaw(out_, std::exchange(echo_, {}));
    return more;
  }

  bool overLimit() const { return text_.size() > limit_; }

 private:
  bool take(unsigned char c) {
    if (is(c, VEOF)) return false;
    if (is(c, VERASE)) {
      eraseLast();
    } else if (is(c, VWERASE)) {
      while (lineLength_ > 0 && isBlank(last())) eraseLast();
      while (lineLength_ > 0 && !isBlank(last())) eraseLast();
    } else if (is(c, VKILL)) {
      while (lineLength_ > 0) eraseLast();
    } else if (c == '\n' || c == '\r') {
      text_.push_back('\n');
      lineLength_ = 0;
      echo_.append("\r\n");
    } else {
      text_.push_back(static_cast<char>(c));
      ++lineLength_;
      echo_.push_back(shownAs(c));
    }
    return true;
  }
  bool is(unsigned char c, int index) const {
    return cc_[index] != _POSIX_VDISABLE && c == cc_[index];
  }
  static bool isBlank(char c) { return c == ' ' || c == '\t'; }
  char last() const { return text_.view().back(); }
  void eraseLast() {
    if (lineLength_ == 0) return;
    text_.removeSuffix(1);
    --lineLength_;
    echo_.append("\b \b");
  }

  const cc_t* cc_;
  int out_;
  SecretText& text_;
  std::size_t limit_;
  std::size_t lineLength_ = 0;  // the bytes taken since the last line break
  std::string echo_;
};

}  // namespace posix_terminal
