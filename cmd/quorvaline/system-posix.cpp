#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "system.hpp"

namespace {

int descriptorOf(Stream stream) {
  switch (stream) {
    case Stream::kIn:
      return STDIN_FILENO;
    case Stream::kOut:
      return STDOUT_FILENO;
    case Stream::kErr:
      return STDERR_FILENO;
  }
  return STDERR_FILENO;
}

}  // namespace

void prepareProcess() {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

bool isTerminal(Stream stream) { return isatty(descriptorOf(stream)) == 1; }

std::expected<std::size_t, int> readInput(char* out, std::size_t size) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, out, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::unexpected(errno);
  }
}

int writeAll(Stream stream, std::string_view text) {
  const int fd = descriptorOf(stream);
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

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// The region's first large page stays in small pages, so that a short
// message costs what it did; from there on, where the kernel gives large
// pages to those who ask, each page fault backs 2 MiB at once rather than
// 4 KiB. The mapping is cut to a large page's alignment for that.
void* reserveLargeRegion(std::size_t capacity) {
  void* mapped = mmap(nullptr, capacity + kLargePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
  if (aligned > start) munmap(mapped, aligned - start);
  const std::size_t tail = start + kLargePage - aligned;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + capacity), tail);
  madvise(reinterpret_cast<void*>(aligned + kLargePage), capacity - kLargePage, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

}  // namespace

void* reserveRegion(std::size_t capacity) {
  if (capacity >= 2 * kLargePage) return reserveLargeRegion(capacity);
  // Pages that are never written are never backed by memory.
  void* mapped = mmap(nullptr, std::max(capacity, std::size_t{1}), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return mapped == MAP_FAILED ? nullptr : mapped;
}

void releaseRegion(void* data, std::size_t capacity) {
  munmap(data, std::max(capacity, std::size_t{1}));
}
