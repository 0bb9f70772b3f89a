/*
 * Composes each failure or warning line whole and hands it to writeErr in one call; the failures
 * then give 1.
 */
#include "report.hpp"

#include <string>

#include "io.hpp"

int failWith(std::string_view words, std::string_view why) {
  writeErr(std::string(words) + ": " + std::string(why) + "\n");
  return 1;
}

int failReading(std::string_view reason) {
  writeErr("Error reading standard input: " + std::string(reason) + "\n");
  return 1;
}

void warn(std::string_view what) { writeErr("Warning: " + std::string(what) + "\n"); }
