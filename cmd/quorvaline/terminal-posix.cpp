#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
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

// How the reader of a text read a byte at a time shows a typed byte other
// than a line break: printable ASCII as it is, a tab as a blank, any other
// byte as one '?', so that each takes one column and none drives the
// terminal.
char shownAs(unsigned char c) {
  return c == '\t' ? ' ' : (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
}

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

std::atomic<const Switch*> activeSwitch{nullptr};
static_assert(std::atomic<const Switch*>::is_always_lock_free);
// The stopping signals' handler, to put back after a stop.
std::atomic<const struct sigaction*> stoppingAction{nullptr};
static_assert(std::atomic<const struct sigaction*>::is_always_lock_free);
volatile std::sig_atomic_t terminalSwitched = 0;
// How many times a prompt has been written again after a stop.
volatile std::sig_atomic_t promptsWrittenAgain = 0;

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

// Writes the text kept so far as its reader showed it, as a line editor
// redraws its line, in pieces from the stack.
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
  if (s != nullptr && inForeground(s->terminal.in)) {
    tcflush(s->terminal.in, TCIFLUSH);
    if (terminalSwitched) putBack(*s);
  }
  takeDefaultAction(signalNumber);
  if (const struct sigaction* action = stoppingAction.load())
    sigaction(signalNumber, action, nullptr);
  errno = savedErrno;
}

// After any stop, SIGSTOP included: in the foreground, unless the terminal
// is still as the switch left it, switches it again, from the settings of
// before (whatever the shell set meanwhile), and writes the prompt again and
// what was typed after it and kept, when that is shown (a key's reader,
// whose typing is hidden, starts anew).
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
      if (s->kept != nullptr) writeKept(s->terminal.out, s->kept->view());
      promptsWrittenAgain = promptsWrittenAgain + 1;
    }
  }
  errno = savedErrno;
}

// The signals that have handlers while the terminal is switched.
const sigset_t& handledSignals() {
  static const sigset_t handled = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int n = 1; n < NSIG; ++n) {
      if (dispositionOf(n) != Disposition::kOther) sigaddset(&set, n);
    }
    return set;
  }();
  return handled;
}

// The handled signals blocked for as long as it lives.
class SignalsBlocked {
 public:
  SignalsBlocked() { sigprocmask(SIG_BLOCK, &handledSignals(), &previousMask_); }
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previousMask_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previousMask_;
};

// The signal handlers while the terminal is switched, and what they replaced.
class Handlers {
 public:
  Handlers() { sigprocmask(SIG_SETMASK, nullptr, &previousMask_); }

  // Both may be called again, in any order: the mask comes back to what it
  // was when the handlers were made.
  void block() { sigprocmask(SIG_BLOCK, &handledSignals(), nullptr); }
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
    action.sa_mask = handledSignals();
    action.sa_flags = SA_RESTART;
    return action;
  }

  sigset_t previousMask_;
  struct sigaction stopping_;
  struct sigaction previous_[NSIG];
  bool installed_[NSIG];
};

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

}  // namespace

const std::string_view kEndOfTypingKeys = "Ctrl-D";

std::expected<SecretText, std::string> readHiddenKey(std::string_view prompt) {
  return withSwitchedTerminal(
      prompt, ECHO | ECHONL, nullptr, true,
      [](const Switch& s) -> std::expected<SecretText, std::string> {
        std::sig_atomic_t promptsSeen = promptsWrittenAgain;
        auto key =
            readTypedKey([&](SecretText& lines) { return readLineOnto(s.terminal.in, lines); },
                         [&] {
                           const std::sig_atomic_t now = promptsWrittenAgain;
                           return std::exchange(promptsSeen, now) != now;
                         });
        writeRaw(s.terminal.out, "\n");
        return key;
      });
}

// The text is changed only with the handled signals blocked, so that the
// handler that shows it again after a stop sees it whole.
std::expected<SecretText, std::string> readTypedText(std::string_view prompt, std::size_t limit,
                                                     std::string_view tooLarge) {
  SecretText text;
  return withSwitchedTerminal(
      prompt, ICANON | ECHO | ECHONL, &text, false,
      [&](const Switch& s) -> std::expected<SecretText, std::string> {
        LineEditor editor(s, text, limit);
        char piece[4096];
        bool ended = false;
        while (!ended && !editor.overLimit()) {
          const ssize_t got = read(s.terminal.in, piece, sizeof piece);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return std::unexpected(std::string(std::strerror(errno)));
          const SignalsBlocked blocked;
          ended = got == 0 || !editor.take({piece, static_cast<std::size_t>(got)});
        }
        if (editor.overLimit()) return std::unexpected(std::string(tooLarge));
        const SignalsBlocked blocked;
        return std::move(text);
      });
}

// The handlers with a Switch that leaves the terminal as it is: after a
// stop, the terminal is set back to that.
struct TypingGuard::State {
  Switch s{theTerminal(), {}, {}, {}, nullptr, true};
  Handlers handlers;
  std::optional<PutBackOnExit> putBack;
};

TypingGuard::TypingGuard(bool typed) {
  if (!typed) return;
  state_ = std::make_unique<State>();
  Switch& s = state_->s;
  Handlers& handlers = state_->handlers;
  handlers.block();
  if (!inForeground(s.terminal.in) || tcgetattr(s.terminal.in, &s.saved) != 0) {
    handlers.unblock();
    state_.reset();
    return;
  }
  s.switched = s.saved;
  handlers.install();
  state_->putBack.emplace(s, handlers);
  activeSwitch.store(&s);
  handlers.unblock();
}

TypingGuard::~TypingGuard() = default;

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
