// What a terminal may safely show of a text from outside, the same on every
// system: a plaintext from a stranger shown without letting it drive the
// terminal.
#pragma once

#include <string_view>

#include "memory.hpp"

// Appends `text` to `out` as a terminal may safely show it: tab, newline,
// printable ASCII and printable UTF-8 as they are; every other byte as \xHH:
// the C0 controls, a carriage return not followed by a newline, DEL, the C1
// controls (U+0080 to U+009F), the bidirectional formatting controls that
// would make a terminal show words in another order than they were written
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069) and bytes that
// are not valid UTF-8. Gives whether any byte was escaped.
bool appendEscapedForTerminal(std::string_view text, SecretText& out);
