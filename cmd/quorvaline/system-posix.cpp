#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
  signal(SIGPIPE, SIG_IGN);
}

std::vector<std::string_view> programArguments(int argc, char** argv) {
  return std::vector<std::string_view>(argv, argv + argc);
}

bool isTerminal(Stream stream) { return isatty(descriptorOf(stream)) == 1; }

bool inputIsFileOthersCanRead() {
  struct stat status;
  return fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

void restrictOutputToOwner() {
  struct stat status;
  if (fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0 &&
      (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    fchmod(STDOUT_FILENO, status.st_mode & S_IRWXU);
  }
}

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

void* reserveRegion(std::size_t capacity) {
  // Pages that are never written are never backed by memory.
  void* mapped = mmap(nullptr, std::max(capacity, std::size_t{1}), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return mapped == MAP_FAILED ? nullptr : mapped;
}

void releaseRegion(void* data, std::size_t capacity) {
  munmap(data, std::max(capacity, std::size_t{1}));
}
