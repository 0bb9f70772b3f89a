#include "io.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int firstOutputError = 0;

}  // namespace

void writeOut(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && firstOutputError == 0) {
    firstOutputError = errno != 0 ? errno : EIO;
  }
}

void writeErr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

void exitWith(int status) {
  if (std::fflush(stdout) != 0 && firstOutputError == 0) {
    firstOutputError = errno != 0 ? errno : EIO;
  }
  if (firstOutputError != 0) {
    writeErr("Error writing output: " + std::string(std::strerror(firstOutputError)) + "\n");
    status = 1;
  }
  std::exit(status);
}
