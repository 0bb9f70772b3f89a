// The terminal switched for one read (typing hidden, or read a byte at a
// time): the state the signal handlers share with its reader, switching the
// terminal with the handlers in place, and putting both back on every way
// out.
#pragma once

#include <termios.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <expected>
#include <string>
#include <string_view>

#include "memory.hpp"
#include "terminal_device-posix.hpp"
#include "terminal_signals-posix.hpp"
#include "terminal_steps.hpp"

namespace posix_terminal {

// The terminal switched for one read, as the signal handlers see it: set up
// in full before it is published through activeSwitch, and only read there.
// `kept` is the text read so far when it is shown as typed (null when typing
// is hidden); the reader changes it only with the handled signals blocked.
// When what is typed is `secret` (a key, a message), what was typed and not
// read is thrown away on every way out, a success too, as readpassphrase
// does, so that a pasted key file's other lines never reach the shell.
struct Switch {
  Terminal terminal;
  termios saved;     // as the terminal was before
  termios switched;  // as it is while the text is read
  std::string_view prompt;
  const SecretText* kept;
  bool secret;
};

extern std::atomic<const Switch*> activeSwitch;
extern volatile std::sig_atomic_t terminalSwitched;

bool sameSettings(const termios& a, const termios& b);
void putBack(const Switch& s);
void switchTerminal(const Switch& s);

// Puts back the terminal and then the handlers on every way out of a read
// switched by withSwitchedTerminal or of a TypingGuard, an exception
// included, with the handled signals blocked, and then unblocks them. After
// a secret, what was typed and not read is thrown away first, while typing
// is still hidden; in the foreground only, as a background job's flush would
// take another job's typing.
class PutBackOnExit {
 public:
  PutBackOnExit(const Switch& s, Handlers& handlers) : s_(s), handlers_(handlers) {}
  PutBackOnExit(const PutBackOnExit&) = delete;
  PutBackOnExit& operator=(const PutBackOnExit&) = delete;
  ~PutBackOnExit() {
    handlers_.block();
    terminalStep(TerminalStep::kReadEnded);
    if (s_.secret && inForeground(s_.terminal.in)) tcflush(s_.terminal.in, TCIFLUSH);
    if (terminalSwitched) putBack(s_);
    terminalStep(TerminalStep::kTerminalRestored);
    activeSwitch.store(nullptr);
    handlers_.restore();
    terminalStep(TerminalStep::kHandlersRestored);
    handlers_.unblock();
  }

 private:
  const Switch& s_;
  Handlers& handlers_;
};

// Runs `read` (taking the Switch) with the terminal switched: the flags
// `cleared` of its local modes off, reads of a byte at a time; `kept` is the
// text it reads, when typing is shown; `secret` whether it is a secret. Every
// change to the terminal and to the handlers is made with the handled signals
// blocked, so that no signal comes between them.
template <typename Read>
std::expected<SecretText, std::string> withSwitchedTerminal(std::string_view prompt,
                                                            tcflag_t cleared,
                                                            const SecretText* kept, bool secret,
                                                            Read&& read) {
  Switch s{theTerminal(), {}, {}, prompt, kept, secret};
  // The wait comes before the handlers, so that a stop in it is the
  // kernel's own, which a SIGCONT that comes first cancels.
  Handlers handlers;
  bool foreground;
  for (;;) {
    foreground = waitForForeground(s.terminal.in);
    handlers.block();
    if (!foreground || inForeground(s.terminal.in)) break;
    handlers.unblock();  // sent to the background again before the block
  }
  handlers.install();
  const PutBackOnExit putBack(s, handlers);
  terminalStep(TerminalStep::kHandlersInstalled);
  if (!foreground) {
    return std::unexpected("the terminal is another job's: run the command in the foreground");
  }
  if (tcgetattr(s.terminal.in, &s.saved) != 0) return std::unexpected(std::strerror(errno));
  s.switched = s.saved;
  s.switched.c_lflag &= ~cleared;
  s.switched.c_cc[VMIN] = 1;
  s.switched.c_cc[VTIME] = 0;
  activeSwitch.store(&s);
  switchTerminal(s);
  terminalStep(TerminalStep::kTerminalSwitched);
  writeRaw(s.terminal.out, prompt);
  promptShown = true;
  handlers.unblock();
  return read(s);
}

}  // namespace posix_terminal
