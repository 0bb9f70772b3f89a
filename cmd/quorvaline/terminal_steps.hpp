// The points at which reading from a POSIX terminal changes the terminal or
// the signal handlers, in their order. The program's own terminalStep does
// nothing; a build of the program for the tests defines it to deliver a
// signal or throw at a chosen point (tests/terminal/signal_points.cpp), so
// that every window between two changes, and every way out, can be tried.
#pragma once

enum class TerminalStep {
  kHandlersInstalled,  // signals blocked, the handlers in place
  kTerminalSwitched,   // typing hidden or read a byte at a time
  kReadEnded,          // the text read, the terminal still switched
  kTerminalRestored,   // the terminal put back, the handlers still in place
  kHandlersRestored,   // the handlers put back, signals still blocked
};

void terminalStep(TerminalStep step);
