/*
 * Applies either set of a Switch's settings and records which in a flag the signal handlers share.
 */
#include "terminal_switch-posix.hpp"

namespace posix_terminal {

std::atomic<const Switch*> activeSwitch{nullptr};
static_assert(std::atomic<const Switch*>::is_always_lock_free);
volatile std::sig_atomic_t terminalSwitched = 0;

bool sameSettings(const termios& a, const termios& b) {
  // Compared field by field, as padding bytes could differ between equal settings.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void putBack(const Switch& s) {
  tcsetattr(s.terminal.in, TCSANOW, &s.saved);
  terminalSwitched = 0;
}

void switchTerminal(const Switch& s) {
  // Unlike TCSAFLUSH, TCSANOW does not discard unread typing.
  tcsetattr(s.terminal.in, TCSANOW, &s.switched);
  terminalSwitched = 1;
}

}  // namespace posix_terminal
