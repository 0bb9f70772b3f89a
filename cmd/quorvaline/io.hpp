// The program's standard streams. Only the command handlers and main use
// these; the engine never writes.
#pragma once

#include <string_view>

// Writes to standard output, byte for byte (NUL bytes included). A failed
// write is remembered and reported when the process ends.
void writeOut(std::string_view text);

// Writes to standard error.
void writeErr(std::string_view text);

// Flushes standard output and ends the process with `status`. When anything
// written to standard output was lost, it says so on standard error and ends
// with status 1 instead, so that a failure is never reported as success.
[[noreturn]] void exitWith(int status);
