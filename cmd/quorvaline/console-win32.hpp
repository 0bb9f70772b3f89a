// What the two Windows files share (system-win32.cpp, terminal-win32.cpp):
// the console, whose text is UTF-16, read and written as UTF-8, the
// conversions between the two, and the words of a system error as an errno
// value, for the shared code to word as on POSIX.
#pragma once

#include <windows.h>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

bool isConsole(HANDLE handle);

// The errno value whose text says what the system's error code does.
int errnoOf(DWORD error);

// Appends the UTF-8 form of `wide` to `out`.
void appendUtf8(std::wstring_view wide, std::string& out);
// The UTF-16 form of `text`, UTF-8.
std::wstring wideOf(std::string_view text);
// Zeroes `text`, which may have held a secret, and empties it.
void wipe(std::string& text);

// Reads what is typed at `console` into `out`: line endings as "\n", as a
// POSIX terminal gives them; 0 at the end of input, which a line holding
// Ctrl-Z or Ctrl-D makes, as Ctrl-D does on a POSIX terminal. Fails with an
// errno value.
std::expected<std::size_t, int> readConsole(HANDLE console, char* out, std::size_t size);

// Writes `text` to `console` as UTF-16 with the console's own call, so that
// what is not ASCII shows as it is. Gives 0 or an errno value.
int writeConsole(HANDLE console, std::string_view text);
