#include "io.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "hex.hpp"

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

void writeOutHexLine(std::string_view prefix, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kBytesAPiece = std::size_t{512} << 10;
  const std::size_t pieceBytes = std::min(bytes.size(), kBytesAPiece);
  const std::size_t capacity = prefix.size() + 2 * pieceBytes + 1;
  const auto text = std::make_unique<char[]>(capacity);
  std::memcpy(text.get(), prefix.data(), prefix.size());
  std::size_t size = prefix.size();
  do {
    const auto piece = bytes.first(std::min(bytes.size(), kBytesAPiece));
    engine::HexEncodeTo(piece, text.get() + size);
    size += 2 * piece.size();
    bytes = bytes.subspan(piece.size());
    if (bytes.empty()) text[size++] = '\n';
    writeOut({text.get(), size});
    size = 0;
  } while (!bytes.empty() && firstOutputError == 0);
}

void writeErr(std::string_view text) { writeAll(STDERR_FILENO, text); }

int finalStatus(int status) {
  if (firstOutputError == 0) return status;
  writeErr("Error writing output: " + std::string(std::strerror(firstOutputError)) + "\n");
  return 1;
}
