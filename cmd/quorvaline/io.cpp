#include "io.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int firstOutputError = 0;

// Writes all of `text` to `fd`, unbuffered: each result is written whole by
// the call that makes it, so nothing is left to flush at exit. Gives 0, or
// the error of the write that failed, read from that write's errno alone.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;  // no progress and no reason given
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

void writeOut(std::string_view text) {
  const int error = writeAll(STDOUT_FILENO, text);
  if (firstOutputError == 0) firstOutputError = error;
}

void writeErr(std::string_view text) { writeAll(STDERR_FILENO, text); }

void exitWith(int status) {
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
