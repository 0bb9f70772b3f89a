#include <windows.h>

#include <cstring>

#include "io.hpp"
#include "system.hpp"
#include "terminal.hpp"

namespace {

// The console's input mode as it was, for the control handler to put back.
HANDLE hiddenConsole;
DWORD savedMode;

// Runs on a thread of its own for Ctrl-C, Ctrl-Break, closing the window,
// logging off and shutting down: puts the console back and lets the next
// handler, in the end the system's, end the process.
BOOL WINAPI onConsoleEvent(DWORD) {
  SetConsoleMode(hiddenConsole, savedMode);
  return FALSE;
}

// Reads up to and without the first newline, or to the end of input.
std::expected<SecretText, std::string> readLine() {
  SecretText line;
  char c;
  for (;;) {
    auto got = readInput(&c, 1);
    if (!got) return std::unexpected(std::string(std::strerror(got.error())));
    if (*got == 0 || c == '\n') return line;
    line.push_back(c);
  }
}

}  // namespace

std::expected<SecretText, std::string> readHiddenLine(std::string_view prompt) {
  writeErr(prompt);
  hiddenConsole = GetStdHandle(STD_INPUT_HANDLE);
  if (!GetConsoleMode(hiddenConsole, &savedMode)) {
    return std::unexpected(std::string("standard input is not a console"));
  }
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  SetConsoleMode(hiddenConsole, savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));

  auto line = readLine();

  SetConsoleMode(hiddenConsole, savedMode);
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  writeErr("\n");
  return line;
}
