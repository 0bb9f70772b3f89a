#include "io.hpp"

#include <unistd.h>

#include <algorithm>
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

std::expected<std::string, std::string> readStandardInput() {
  std::string data;
  char buffer[65536];
  // Reading one byte past the limit tells "exactly at the limit" from "over".
  while (data.size() <= kStandardInputLimit) {
    const std::size_t wanted = std::min(sizeof buffer, kStandardInputLimit + 1 - data.size());
    const ssize_t got = read(STDIN_FILENO, buffer, wanted);
    if (got == 0) return data;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    data.append(buffer, static_cast<std::size_t>(got));
  }
  return std::unexpected(std::string("input is larger than 64 MiB"));
}
