// The program's standard streams. Only the command handlers and main use
// these; the engine never writes.
#pragma once

#include <expected>
#include <string>
#include <string_view>

// Writes to standard output, byte for byte (NUL bytes included), at once. A
// failed write is remembered and reported when the process ends.
void writeOut(std::string_view text);

// Writes to standard error.
void writeErr(std::string_view text);

// Ends the process with `status`. When anything written to standard output
// was lost, it says so on standard error and ends with status 1 instead, so
// that a failure is never reported as success.
[[noreturn]] void exitWith(int status);

// Reads standard input to its end. Fails, with the reason as its text, on a
// read error or when there are more than kStandardInputLimit bytes.
inline constexpr std::size_t kStandardInputLimit = std::size_t{64} << 20;
std::expected<std::string, std::string> readStandardInput();
