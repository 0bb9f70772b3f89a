#include "terminal_device-posix.hpp"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace posix_terminal {

Terminal theTerminal() {
  static const Terminal terminal = [] {
    // Standard input is the controlling terminal when the system tells its
    // foreground process group, which it tells the terminal's own session
    // alone.
    if (tcgetpgrp(STDIN_FILENO) != -1) {
      const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (tty >= 0) return Terminal{tty, tty};
    }
    return Terminal{STDIN_FILENO, STDERR_FILENO};
  }();
  return terminal;
}

bool promptShown = false;

bool inForeground(int fd) {
  const pid_t owner = tcgetpgrp(fd);
  return owner == -1 || owner == getpgrp();
}

bool waitForForeground(int fd) {
  while (tcdrain(fd) != 0) {
    if (errno != EINTR) return inForeground(fd);
  }
  return inForeground(fd);
}

void writeRaw(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace posix_terminal
