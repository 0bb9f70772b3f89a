// The program's standard streams. Only the command handlers and main use
// these; the engine never writes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Writes to standard output, byte for byte (NUL bytes included), at once. A
// failed write is remembered and reported when the process ends.
void writeOut(std::string_view text);

// Writes `prefix`, `bytes` as lower-case hexadecimal, and a newline to
// standard output, encoding a piece at a time so that the text is never held
// whole.
void writeOutHexLine(std::string_view prefix, std::span<const std::uint8_t> bytes);

// Writes to standard error.
void writeErr(std::string_view text);

// The status the process ends with, given the command's: when anything
// written to standard output was lost, it says so on standard error and
// gives 1 instead, so that a failure is never reported as success.
int finalStatus(int status);
