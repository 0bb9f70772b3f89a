// Linked into a build of the program for the terminal tests alone. At the
// step of reading from the terminal that QUORVALINE_SIGNAL_AT names ("STEP
// SIGNAL", both numbers), the process sends itself that signal, or with
// SIGNAL 0 throws std::bad_alloc as an allocation that fails there would, so
// that the test can try every window between two changes to the terminal or
// the handlers. And when the program returns from main, it writes into the
// file that QUORVALINE_DISPOSITIONS names each signal whose disposition is not
// the default ("ignored N" or "handled N") and each signal left blocked
// ("blocked N"), so that the test sees the handlers put back.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "terminal_steps.hpp"

void terminalStep(TerminalStep step) {
  const char* wanted = std::getenv("QUORVALINE_SIGNAL_AT");
  int wantedStep, signalNumber;
  if (wanted == nullptr || std::sscanf(wanted, "%d %d", &wantedStep, &signalNumber) != 2) return;
  if (wantedStep != static_cast<int>(step)) return;
  if (signalNumber == 0) throw std::bad_alloc();
  kill(getpid(), signalNumber);
}

namespace {

void writeDispositions() {
  const char* path = std::getenv("QUORVALINE_DISPOSITIONS");
  if (path == nullptr) return;
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) return;
  sigset_t mask;
  sigprocmask(SIG_SETMASK, nullptr, &mask);
  for (int n = 1; n < NSIG; ++n) {
    struct sigaction action;
    if (sigaction(n, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_IGN)
      std::fprintf(out, "ignored %d\n", n);
    else if (action.sa_handler != SIG_DFL)
      std::fprintf(out, "handled %d\n", n);
    if (sigismember(&mask, n) == 1) std::fprintf(out, "blocked %d\n", n);
  }
  std::fclose(out);
}

[[maybe_unused]] const int registered = std::atexit(writeDispositions);

}  // namespace
