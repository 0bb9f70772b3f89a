#include "terminal_line_editor-posix.hpp"

#include <unistd.h>

#include <utility>

#include "terminal_device-posix.hpp"

namespace posix_terminal {

namespace {

// How the reader of a text read a byte at a time shows a typed byte other
// than a line break: printable ASCII as it is, a tab as a blank, any other
// byte as one '?', so that each takes one column and none drives the
// terminal.
char shownAs(unsigned char c) {
  return c == '\t' ? ' ' : (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
}

}  // namespace

void writeKept(int fd, std::string_view kept) {
  char piece[256];
  std::size_t filled = 0;
  for (const char c : kept) {
    if (filled + 2 > sizeof piece) {
      writeRaw(fd, {piece, filled});
      filled = 0;
    }
    if (c == '\n') {
      piece[filled++] = '\r';
      piece[filled++] = '\n';
    } else {
      piece[filled++] = shownAs(static_cast<unsigned char>(c));
    }
  }
  writeRaw(fd, {piece, filled});
}

LineEditor::~LineEditor() {
  if (lineLength_ > 0) writeRaw(out_, "\r\n");
}

bool LineEditor::take(std::string_view piece) {
  bool more = true;
  for (std::size_t i = 0; i < piece.size() && more; ++i)
    more = take(static_cast<unsigned char>(piece[i]));
  writeRaw(out_, std::exchange(echo_, {}));
  return more;
}

bool LineEditor::take(unsigned char c) {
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

bool LineEditor::is(unsigned char c, int index) const {
  return cc_[index] != _POSIX_VDISABLE && c == cc_[index];
}

void LineEditor::eraseLast() {
  if (lineLength_ == 0) return;
  text_.removeSuffix(1);
  --lineLength_;
  echo_.append("\b \b");
}

}  // namespace posix_terminal
