#include "terminal_signals-posix.hpp"

#include <termios.h>

#include <atomic>
#include <cerrno>

#include "terminal_device-posix.hpp"
#include "terminal_line_editor-posix.hpp"
#include "terminal_switch-posix.hpp"

namespace posix_terminal {

volatile std::sig_atomic_t promptsWrittenAgain = 0;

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

// The stopping signals' handler, to put back after a stop.
std::atomic<const struct sigaction*> stoppingAction{nullptr};
static_assert(std::atomic<const struct sigaction*>::is_always_lock_free);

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

struct sigaction actionFor(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_mask = handledSignals();
  action.sa_flags = SA_RESTART;
  return action;
}

}  // namespace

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

void Handlers::install() {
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

void Handlers::restore() {
  for (int n = 1; n < NSIG; ++n) {
    if (installed_[n]) sigaction(n, &previous_[n], nullptr);
  }
  stoppingAction.store(nullptr);
}

}  // namespace posix_terminal
