// Linked into a build of the program for the signal tests alone: at the step
// of reading from the terminal that QUORVALINE_SIGNAL_AT names ("STEP
// SIGNAL", both numbers), the process sends itself that signal, so that the
// test can try every window between two changes to the terminal or the
// handlers.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "terminal_steps.hpp"

void terminalStep(TerminalStep step) {
  const char* wanted = std::getenv("QUORVALINE_SIGNAL_AT");
  int wantedStep, signalNumber;
  if (wanted == nullptr || std::sscanf(wanted, "%d %d", &wantedStep, &signalNumber) != 2) return;
  if (wantedStep == static_cast<int>(step)) kill(getpid(), signalNumber);
}
