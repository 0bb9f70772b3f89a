#include "terminal_line_editor-posix.hpp"

#include "terminal_device-posix.hpp"

namespace posix_terminal {

char shownAs(unsigned char c) {
  return c == '\t' ? ' ' : (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
}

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

}  // namespace posix_terminal
