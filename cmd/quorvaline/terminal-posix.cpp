#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <utility>

#include "terminal.hpp"
#include "terminal_steps.hpp"

// The program's own: nothing happens at a step.
[[gnu::weak]] void terminalStep(TerminalStep) {}

namespace {

// The catchable signals whose default action ends the process, with or
// without a core dump (signal(7)); the real-time signals are added at run
// time. And those whose default action stops it.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kStoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

enum class Disposition { kOther, kEnding, kStopping, kContinuing };

Disposition dispositionOf(int signalNumber) {
  if (signalNumber == SIGCONT) return Disposition::kContinuing;
  for (const int s : kStoppingSignals)
    if (s == signalNumber) return Disposition::kStopping;
  for (const int s : kEndingSignals)
    if (s == signalNumber) return Disposition::kEnding;
  if (signalNumber >= SIGRTMIN && signalNumber <= SIGRTMAX) return Disposition::kEnding;
  return Disposition::kOther;
}

// The terminal that standard input is: read and written through the
// controlling terminal when that is the same one, so that prompts do not
// depend on where standard error goes; otherwise standard input itself, with
// prompts on standard error.
struct Terminal {
  int in;
  int out;
};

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

// A terminal that is not the controlling one has no foreground job to wait
// for.
bool inForeground(int fd) {
  const pid_t owner = tcgetpgrp(fd);
  return owner == -1 || owner == getpgrp();
}

// Until the process is the terminal's foreground job, lets the terminal
// stop it as it stops a background job that acts on it (SIGTTOU), so that a
// job started with & waits for fg. tcdrain asks the kernel, which tells
// foreground from background and stops the job in one step (a test and a
// stop of our own would leave a moment between them), and changes nothing
// of the terminal. Gives false when it cannot wait: SIGTTOU is ignored, or
// the process group is orphaned and the stop never comes.
bool waitForForeground(int fd) {
  while (tcdrain(fd) != 0) {
    if (errno != EINTR) return inForeground(fd);
  }
  return inForeground(fd);
}

// Writes with write(2) alone, so that the signal handlers may call it.
void writeRaw(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The terminal switched for one read, as the signal handlers see it: set up
// in full before it is published through activeSwitch, and only read there.
struct Switch {
  Terminal terminal;
  termios saved;     // as the terminal was before
  termios switched;  // as it is while the text is read
  std::string_view prompt;
};

std::atomic<const Switch*> activeSwitch{nullptr};
static_assert(std::atomic<const Switch*>::is_always_lock_free);
// The stopping signals' handler, to put back after a stop.
std::atomic<const struct sigaction*> stoppingAction{nullptr};
static_assert(std::atomic<const struct sigaction*>::is_always_lock_free);
volatile std::sig_atomic_t terminalSwitched = 0;

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void putBack(const Switch& s) {
  tcsetattr(s.terminal.in, TCSANOW, &s.saved);
  terminalSwitched = 0;
}

void switchTerminal(const Switch& s) {
  tcsetattr(s.terminal.in, TCSANOW, &s.switched);
  terminalSwitched = 1;
}

// Lets the signal being handled take its default action: the process ends,
// or stops and returns here once it continues.
void takeDefaultAction(int signalNumber) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  raise(signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  sigprocmask(SIG_BLOCK, &only, nullptr);
}

// The handlers touch only what activeSwitch and stoppingAction publish,
// terminalSwitched and errno, and call only async-signal-safe functions.
// Each runs with every handled signal blocked.
void onEndingSignal(int signalNumber) {
  if (const Switch* s = activeSwitch.load()) {
    if (inForeground(s->terminal.in)) tcflush(s->terminal.in, TCIFLUSH);
    if (terminalSwitched) putBack(*s);
  }
  takeDefaultAction(signalNumber);
}

// Typing that was not read yet is thrown away before the stop, so that the
// shell, reading the terminal while the process is stopped, gets none of it.
void onStoppingSignal(int signalNumber) {
  const int savedErrno = errno;
  const Switch* s = activeSwitch.load();
  if (s != nullptr && terminalSwitched && inForeground(s->terminal.in)) {
    tcflush(s->terminal.in, TCIFLUSH);
    putBack(*s);
  }
  takeDefaultAction(signalNumber);
  if (const struct sigaction* action = stoppingAction.load())
    sigaction(signalNumber, action, nullptr);
  errno = savedErrno;
}

// After any stop, SIGSTOP included: in the foreground, unless the terminal
// is still as the switch left it, switches it again, from the settings of
// before (whatever the shell set meanwhile), and writes the prompt again.
void onContinue(int) {
  const int savedErrno = errno;
  const Switch* s = activeSwitch.load();
  if (s != nullptr && inForeground(s->terminal.in)) {
    termios now;
    const bool unchanged =
        terminalSwitched && tcgetattr(s->terminal.in, &now) == 0 && sameSettings(now, s->switched);
    if (!unchanged) {
      switchTerminal(*s);
      writeRaw(s->terminal.out, s->prompt);
    }
  }
  errno = savedErrno;
}

// The signal handlers while the terminal is switched, and what they replaced.
class Handlers {
 public:
  Handlers() {
    sigemptyset(&blocked_);
    for (int n = 1; n < NSIG; ++n) {
      if (dispositionOf(n) != Disposition::kOther) sigaddset(&blocked_, n);
    }
  }

  void block() { sigprocmask(SIG_BLOCK, &blocked_, &previousMask_); }
  void unblock() { sigprocmask(SIG_SETMASK, &previousMask_, nullptr); }

  // Installs a handler for every ending and stopping signal not ignored
  // from the start, and for SIGCONT. Called with the signals blocked.
  void install() {
    stopping_ = actionFor(onStoppingSignal);
    stoppingAction.store(&stopping_);
    for (int n = 1; n < NSIG; ++n) {
      const Disposition disposition = dispositionOf(n);
      installed_[n] = false;
      if (disposition == Disposition::kOther || sigaction(n, nullptr, &previous_[n]) != 0) continue;
      if (disposition != Disposition::kContinuing && previous_[n].sa_handler == SIG_IGN) continue;
      const struct sigaction action = disposition == Disposition::kStopping ? stopping_
                                      : disposition == Disposition::kEnding
                                          ? actionFor(onEndingSignal)
                                          : actionFor(onContinue);
      installed_[n] = sigaction(n, &action, nullptr) == 0;
    }
  }

  void restore() {
    for (int n = 1; n < NSIG; ++n) {
      if (installed_[n]) sigaction(n, &previous_[n], nullptr);
    }
    stoppingAction.store(nullptr);
  }

 private:
  struct sigaction actionFor(void (*handler)(int)) const {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = blocked_;
    action.sa_flags = SA_RESTART;
    return action;
  }

  sigset_t blocked_;
  sigset_t previousMask_;
  struct sigaction stopping_;
  struct sigaction previous_[NSIG];
  bool installed_[NSIG];
};

// Runs `read` (taking the terminal's descriptor for reading) with the
// terminal switched: the flags `cleared` of its local modes off, reads of a
// byte at a time. Every change to the terminal and to the handlers is made
// with the handled signals blocked, so that no signal comes between them.
template <typename Read>
std::expected<SecretText, std::string> withSwitchedTerminal(std::string_view prompt,
                                                            tcflag_t cleared, Read&& read) {
  Switch s{theTerminal(), {}, {}, prompt};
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
  terminalStep(TerminalStep::kHandlersInstalled);
  if (!foreground || tcgetattr(s.terminal.in, &s.saved) != 0) {
    const std::string reason =
        foreground ? std::strerror(errno)
                   : "the terminal is another job's: run the command in the foreground";
    handlers.restore();
    handlers.unblock();
    return std::unexpected(reason);
  }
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

  auto text = read(s);

  handlers.block();
  terminalStep(TerminalStep::kReadEnded);
  if (terminalSwitched) putBack(s);
  terminalStep(TerminalStep::kTerminalRestored);
  activeSwitch.store(nullptr);
  handlers.restore();
  terminalStep(TerminalStep::kHandlersRestored);
  handlers.unblock();
  return text;
}

// Reads one line onto `text`, its newline included: false at the end of
// input, or the reason reading failed.
std::expected<bool, std::string> readLineOnto(int fd, SecretText& text) {
  for (;;) {
    char c;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (got == 0) return false;
    text.push_back(c);
    if (c == '\n') return true;
  }
}

// Typing shown by the reader of a text read a byte at a time: printable
// ASCII as it is, any other byte as one '?', so that it takes one column and
// never drives the terminal.
class LineEditor {
 public:
  LineEditor(const termios& settings, std::size_t limit) : cc_(settings.c_cc), limit_(limit) {}

  // Takes one typed byte; false once the text has ended (Ctrl-D).
  bool take(unsigned char c) {
    if (is(c, VEOF)) return false;
    if (is(c, VERASE)) {
      eraseLast();
    } else if (is(c, VWERASE)) {
      while (lineLength() > 0 && isBlank(last())) eraseLast();
      while (lineLength() > 0 && !isBlank(last())) eraseLast();
    } else if (is(c, VKILL)) {
      while (lineLength() > 0) eraseLast();
    } else if (c == '\n' || c == '\r') {
      text_.push_back('\n');
      lineStart_ = text_.size();
      echo_.append("\r\n");
    } else {
      text_.push_back(static_cast<char>(c));
      echo_.push_back(c == '\t' ? ' ' : (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?');
    }
    return true;
  }

  bool overLimit() const { return text_.size() > limit_; }
  bool atLineStart() const { return lineLength() == 0; }
  // What to write to the terminal for the bytes taken since the last call.
  std::string takeEcho() { return std::exchange(echo_, {}); }
  SecretText& text() { return text_; }

 private:
  bool is(unsigned char c, int index) const {
    return cc_[index] != _POSIX_VDISABLE && c == cc_[index];
  }
  static bool isBlank(char c) { return c == ' ' || c == '\t'; }
  std::size_t lineLength() const { return text_.size() - lineStart_; }
  char last() const { return text_.view().back(); }
  void eraseLast() {
    if (lineLength() == 0) return;
    text_.removeSuffix(1);
    echo_.append("\b \b");
  }

  const cc_t* cc_;
  std::size_t limit_;
  SecretText text_;
  std::size_t lineStart_ = 0;
  std::string echo_;
};

}  // namespace

const std::string_view kEndOfTypingKeys = "Ctrl-D";

std::expected<SecretText, std::string> readHiddenKey(std::string_view prompt) {
  return withSwitchedTerminal(
      prompt, ECHO | ECHONL, [](const Switch& s) -> std::expected<SecretText, std::string> {
        auto key =
            readTypedKey([&](SecretText& lines) { return readLineOnto(s.terminal.in, lines); });
        writeRaw(s.terminal.out, "\n");
        return key;
      });
}

std::expected<SecretText, std::string> readTypedText(std::string_view prompt, std::size_t limit,
                                                     std::string_view tooLarge) {
  return withSwitchedTerminal(prompt, ICANON | ECHO | ECHONL,
                              [&](const Switch& s) -> std::expected<SecretText, std::string> {
                                LineEditor editor(s.switched, limit);
                                char piece[4096];
                                bool ended = false;
                                while (!ended && !editor.overLimit()) {
                                  const ssize_t got = read(s.terminal.in, piece, sizeof piece);
                                  if (got < 0 && errno == EINTR) continue;
                                  if (got < 0)
                                    return std::unexpected(std::string(std::strerror(errno)));
                                  ended = got == 0;
                                  for (ssize_t i = 0; i < got && !ended; ++i)
                                    ended = !editor.take(static_cast<unsigned char>(piece[i]));
                                  writeRaw(s.terminal.out, editor.takeEcho());
                                }
                                if (!editor.atLineStart()) writeRaw(s.terminal.out, "\r\n");
                                if (editor.overLimit())
                                  return std::unexpected(std::string(tooLarge));
                                return std::move(editor.text());
                              });
}

void writeToTerminal(std::string_view text) {
  const Terminal terminal = theTerminal();
  if (!waitForForeground(terminal.in)) return;
  writeRaw(terminal.out, text);
  promptShown = true;
}

void discardUnreadTyping() {
  if (!promptShown) return;
  const Terminal terminal = theTerminal();
  if (inForeground(terminal.in)) tcflush(terminal.in, TCIFLUSH);
}
