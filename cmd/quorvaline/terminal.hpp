// A person at a terminal: reading a private key without showing it, and
// plaintext from a stranger shown without letting it drive the terminal. The
// hidden prompt is each system's own (terminal-posix.cpp, terminal-win32.cpp);
// what a terminal may safely show is the same everywhere (terminal.cpp).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "memory.hpp"

// Writes `prompt` to standard error and reads one line from the terminal on
// standard input with echo off, ending the prompt's line itself once the line
// is read. The terminal is put back as it was on every way out: when the line
// has been read, when reading fails, and when a signal ends the process,
// which then ends by that signal. A signal that stops the process (Ctrl-Z,
// or a background job's read or write) puts the terminal back before the
// process stops; when it continues, echo goes off again and the prompt is
// written again. Signals ignored when the program started stay ignored. Gives
// the line without its newline, or the reason reading failed.
std::expected<SecretText, std::string> readHiddenLine(std::string_view prompt);

// Appends `text` to `out` as a terminal may safely show it: tab, newline,
// printable ASCII and printable UTF-8 as they are; every other byte as \xHH:
// the C0 controls, a carriage return not followed by a newline, DEL, the C1
// controls (U+0080 to U+009F), the bidirectional formatting controls that
// would make a terminal show words in another order than they were written
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and bytes that
// are not valid UTF-8. Gives whether any byte was escaped.
bool appendEscapedForTerminal(std::string_view text, SecretText& out);
