// Typing shown as it is read a byte at a time, as a line editor shows it:
// each byte in one column and none driving the terminal, erase, word erase
// and kill working as on a line, and the text redrawn after a stop.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "memory.hpp"
#include "terminal_switch-posix.hpp"

namespace posix_terminal {

// Writes the text kept so far as its reader showed it, as a line editor
// redraws its line, in pieces from the stack.
void writeKept(int fd, std::string_view kept);

// The text read a byte at a time, and typing shown a byte to a column:
// printable ASCII as it is, a tab as a blank, any other byte as '?'. Ends the
// line it was typed on when it goes, however reading ends.
class LineEditor {
 public:
  LineEditor(const Switch& s, SecretText& text, std::size_t limit)
      : cc_(s.switched.c_cc), out_(s.terminal.out), text_(text), limit_(limit) {}
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;
  ~LineEditor();

  // Takes the typed bytes of `piece` and shows them; false once the text
  // has ended (Ctrl-D), at which the bytes after it are dropped.
  bool take(std::string_view piece);

  bool overLimit() const { return text_.size() > limit_; }

 private:
  bool take(unsigned char c);
  bool is(unsigned char c, int index) const;
  static bool isBlank(char c) { return c == ' ' || c == '\t'; }
  char last() const { return text_.view().back(); }
  void eraseLast();

  const cc_t* cc_;
  int out_;
  SecretText& text_;
  std::size_t limit_;
  std::size_t lineLength_ = 0;  // the bytes taken since the last line break
  std::string echo_;
};

}  // namespace posix_terminal
