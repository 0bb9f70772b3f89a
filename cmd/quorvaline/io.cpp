#include "io.hpp"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "hex.hpp"
#include "system.hpp"

namespace {

int firstOutputError = 0;

}  // namespace

void writeOut(std::string_view text) {
  const int error = writeAll(Stream::kOut, text);
  if (firstOutputError == 0) firstOutputError = error;
}

void writeOutHexLine(std::string_view prefix, std::span<const std::uint8_t> bytes) {
  // A piece of text the size of a pipe's buffer: what a reader takes in one
  // go, and few enough fresh pages that a message of a few MiB does not pay
  // more for them than for its encoding.
  constexpr std::size_t kBytesAPiece = std::size_t{32} << 10;
  const std::size_t pieceBytes = std::min(bytes.size(), kBytesAPiece);
  const std::size_t capacity = prefix.size() + 2 * pieceBytes + 1;
  const auto text = std::make_unique_for_overwrite<char[]>(capacity);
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

void writeErr(std::string_view text) { writeAll(Stream::kErr, text); }

int finalStatus(int status) {
  if (firstOutputError == 0) return status;
  writeErr("Error writing output: " + std::string(std::strerror(firstOutputError)) + "\n");
  return 1;
}
