// A person at a terminal: reading a private key without showing it, and
// plaintext from a stranger shown without letting it drive the terminal.
#pragma once

#include <expected>
#include <string>
#include <string_view>

bool isTerminal(int fd);

// Writes `prompt` to standard error and reads one line from the terminal on
// standard input with echo off, ending the prompt's line itself once the line
// is read. The terminal is put back as it was on every way out: when the line
// has been read, when reading fails, and when a signal (Ctrl-C, Ctrl-\, a
// hang-up or a kill) ends the process. Gives the line without its newline,
// or the reason reading failed.
std::expected<std::string, std::string> readHiddenLine(std::string_view prompt);

// `text` as a terminal may safely show it: tab, newline, printable ASCII and
// printable UTF-8 as they are; every other byte as \xHH: the C0 controls, a
// carriage return not followed by a newline, DEL, the C1 controls (U+0080 to
// U+009F) and bytes that are not valid UTF-8. `escaped` says whether any
// byte was.
std::string escapeForTerminal(std::string_view text, bool& escaped);
