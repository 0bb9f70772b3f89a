#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "io.hpp"
#include "terminal.hpp"

namespace {

// The catchable signals whose default action ends the process, and those
// whose default action stops it.
constexpr int kEndingSignals[] = {SIGINT,  SIGQUIT, SIGHUP,  SIGTERM, SIGALRM,   SIGPIPE,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr int kStoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::size_t kHandledCount = std::size(kEndingSignals) + std::size(kStoppingSignals);

// What the signal handler needs while a line is read hidden: the terminal as
// it was, the same with echo off, the prompt, and its own disposition to put
// back after a stop.
termios savedTerminal;
termios hiddenTerminal;
std::string_view activePrompt;
struct sigaction hidingAction;

int handledSignal(std::size_t i) {
  return i < std::size(kEndingSignals) ? kEndingSignals[i]
                                       : kStoppingSignals[i - std::size(kEndingSignals)];
}

// Writes with write(2) alone, so that the signal handler may call it.
void writePromptAgain() {
  std::string_view rest = activePrompt;
  while (!rest.empty()) {
    const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written <= 0 && errno != EINTR) return;
    if (written > 0) rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

void hideTyping() {
  hiddenTerminal = savedTerminal;
  hiddenTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  tcsetattr(STDIN_FILENO, TCSANOW, &hiddenTerminal);
}

// Puts the terminal back and lets the signal take its default action. A
// signal that ends the process ends it here, by that signal; one that stops
// it returns once it continues, and then the typing is hidden again under
// the terminal's settings of that moment and the prompt written again. Only
// async-signal-safe calls.
void onSignal(int signalNumber) {
  const int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigaction(signalNumber, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(signalNumber, &hidingAction, nullptr);
  tcgetattr(STDIN_FILENO, &savedTerminal);
  hideTyping();
  writePromptAgain();
  errno = savedErrno;
}

// Installs onSignal for every handled signal not ignored from the start
// (nohup), keeping what was there in `previous`.
void installHandlers(struct sigaction (&previous)[kHandledCount],
                     bool (&installed)[kHandledCount]) {
  hidingAction = {};
  hidingAction.sa_handler = onSignal;
  hidingAction.sa_flags = SA_RESTART;
  sigemptyset(&hidingAction.sa_mask);
  for (std::size_t i = 0; i < kHandledCount; ++i)
    sigaddset(&hidingAction.sa_mask, handledSignal(i));
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    sigaction(handledSignal(i), nullptr, &previous[i]);
    installed[i] = previous[i].sa_handler != SIG_IGN;
    if (installed[i]) sigaction(handledSignal(i), &hidingAction, nullptr);
  }
}

// Reads up to and without the first newline, or to the end of input.
std::expected<SecretText, std::string> readLine() {
  SecretText line;
  char c;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got == 0 || (got == 1 && c == '\n')) return line;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    line.push_back(c);
  }
}

}  // namespace

std::expected<SecretText, std::string> readHiddenLine(std::string_view prompt) {
  writeErr(prompt);
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
    return std::unexpected(std::string(std::strerror(errno)));
  }
  activePrompt = prompt;
  struct sigaction previous[kHandledCount];
  bool installed[kHandledCount];
  installHandlers(previous, installed);
  hideTyping();

  auto line = readLine();

  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    if (installed[i]) sigaction(handledSignal(i), &previous[i], nullptr);
  }
  writeErr("\n");
  return line;
}
