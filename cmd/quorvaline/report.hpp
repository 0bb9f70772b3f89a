// The lines with which a command fails or warns, on standard error. A
// handler ends by returning the status they give to main, so that
// everything holding a secret is wiped on the way.
#pragma once

#include <string_view>

// Each writes to standard error and gives 1, the status of a failure:
// "WORDS: WHY", where the fixed words say what failed and the words from the
// diagnostics module why; "Error reading standard input: REASON".
int failWith(std::string_view words, std::string_view why);
int failReading(std::string_view reason);
// Writes "Warning: WHAT" to standard error; the command goes on.
void warn(std::string_view what);
