#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

bool isRegularFile(std::string_view path) {
  struct stat status;
  return stat(std::string(path).c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool namesAnotherMachine(std::string_view) { return false; }

namespace {

constexpr mode_t kOthersRead = S_IRGRP | S_IROTH;

bool isFileOthersCanRead(int fd) {
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & kOthersRead) != 0;
}

}  // namespace

std::string_view ownerAloneCommand() { return "chmod 600 FILE"; }

bool inputIsFileOthersCanRead() { return isFileOthersCanRead(STDIN_FILENO); }
bool outputIsFileOthersCanRead() { return isFileOthersCanRead(STDOUT_FILENO); }

namespace {

// Whether what reads a socket on standard output is this user: a local
// socket's other end, as the system recorded it when the two were joined.
// Any other family carries what is written off the machine.
std::expected<void, SharedOutput> socketOfThisUser() {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getsockname(STDOUT_FILENO, reinterpret_cast<sockaddr*>(&address), &size) == 0 &&
      address.ss_family != AF_UNIX) {
    return std::unexpected(SharedOutput::kNetworkConnection);
  }
  ucred peer{};
  size = sizeof peer;
  if (getsockopt(STDOUT_FILENO, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
      peer.uid != geteuid()) {
    return std::unexpected(SharedOutput::kAnotherUsersPipe);
  }
  return {};
}

// A pipe's reader has it open already, so a mode changed now would keep no
// one out: a pipe or socket is this user's alone, or gets nothing.
std::expected<void, SharedOutput> pipeOfThisUser(const struct stat& status) {
  if (status.st_uid != geteuid()) return std::unexpected(SharedOutput::kAnotherUsersPipe);
  if (S_ISSOCK(status.st_mode)) return socketOfThisUser();
  if ((status.st_mode & kOthersRead) != 0) {
    return std::unexpected(SharedOutput::kPipeOthersCanRead);
  }
  return {};
}

}  // namespace

std::expected<void, SharedOutput> restrictOutputToOwner() {
  struct stat status;
  if (fstat(STDOUT_FILENO, &status) != 0) return {};
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return pipeOfThisUser(status);
  if (!S_ISREG(status.st_mode)) return {};
  if (status.st_uid != geteuid()) return std::unexpected(SharedOutput::kAnotherUsersFile);
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0) return {};
  // Whether or not the change is reported as made, the mode is read again:
  // some file systems report success and keep the mode.
  fchmod(STDOUT_FILENO, status.st_mode & S_IRWXU);
  if (fstat(STDOUT_FILENO, &status) != 0 || (status.st_mode & kOthersRead) != 0) {
    return std::unexpected(SharedOutput::kModeUnchanged);
  }
  return {};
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

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;
// The small pages of a region that may hold only a short message.
constexpr std::size_t kSmallHead = std::size_t{256} << 10;

// The region's first `head` bytes stay in small pages; from the next large
// page's boundary on, where the kernel gives large pages to those who ask,
// a page fault backs 2 MiB at once rather than 4 KiB. The mapping is cut to
// put that boundary there.
void* reserveLargeRegion(std::size_t capacity, std::size_t head) {
  void* mapped = mmap(nullptr, capacity + kLargePage, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t boundary = (start + head + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t region = boundary - head;
  if (region > start) munmap(mapped, region - start);
  // The tail goes from the first whole page past the region's end.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t end = (region + capacity + page - 1) & ~(page - 1);
  const std::uintptr_t mappedEnd = start + capacity + kLargePage;
  if (mappedEnd > end) munmap(reinterpret_cast<void*>(end), mappedEnd - end);
  madvise(reinterpret_cast<void*>(boundary), capacity - head, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(region);
}

}  // namespace

void* reserveRegion(std::size_t capacity, std::size_t expected) {
  // Zeroing a whole large page for a short message costs more than the few
  // small pages it takes. A large message keeps one small page at its head,
  // where a sealed message's header lies, so that the header and the tag do
  // not take one more large page than the message itself.
  if (capacity >= 2 * kLargePage) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return reserveLargeRegion(capacity, expected >= kSmallHead ? page : kSmallHead);
  }
  // Pages that are never written are never backed by memory.
  void* mapped = mmap(nullptr, std::max(capacity, std::size_t{1}), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return mapped == MAP_FAILED ? nullptr : mapped;
}

void releaseRegion(void* data, std::size_t capacity) {
  munmap(data, std::max(capacity, std::size_t{1}));
}

namespace {

// Standard input's offset and size, when it is a regular file with bytes
// left past its offset.
struct InputFile {
  off_t offset;
  off_t size;
};

std::optional<InputFile> inputFileWithBytesLeft() {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const off_t offset = lseek(STDIN_FILENO, 0, SEEK_CUR);
  if (offset < 0 || offset >= status.st_size) return std::nullopt;
  return InputFile{offset, status.st_size};
}

}  // namespace

std::size_t inputFileBytesLeft() {
  const auto file = inputFileWithBytesLeft();
  return file ? static_cast<std::size_t>(file->size - file->offset) : 0;
}

namespace {

// The mapping of standard input, for the SIGBUS handler.
struct MappedInput {
  char* start = nullptr;
  std::size_t size = 0;        // from start, whole pages
  std::size_t released = 0;    // the leading bytes let go, whole pages
  std::vector<bool> replaced;  // for each page, whether one was put in place of a missing one
  struct sigaction previous {};
} mappedInput;

// Lets the signal end the process as it would have: raised again with the
// default action while its handler runs, it is delivered as the handler
// returns and the signal is no longer blocked.
void endByDefault(int signal) {
  std::signal(signal, SIG_DFL);
  raise(signal);
}

// A read past the end of a file that was cut short while mapped raises
// SIGBUS; a page of zeros put in the place of the missing one lets the read
// go on. Any other SIGBUS ends the process as it would have: one sent by a
// process, one outside the mapping, and one on a page already replaced, which
// would fault again for ever.
void onBusError(int signal, siginfo_t* info, void*) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const auto start = reinterpret_cast<std::uintptr_t>(mappedInput.start);
  if (info->si_code != BUS_ADRERR || address < start || address - start >= mappedInput.size) {
    return endByDefault(signal);
  }
  const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t index = (address - start) / pageSize;
  if (index >= mappedInput.replaced.size() || mappedInput.replaced[index]) {
    return endByDefault(signal);
  }
  if (mmap(mappedInput.start + index * pageSize, pageSize, PROT_READ,
           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
    return endByDefault(signal);
  }
  mappedInput.replaced[index] = true;
}

}  // namespace

std::span<const char> mapInput() {
  const auto file = inputFileWithBytesLeft();
  if (!file) return {};
  const off_t offset = file->offset;
  const auto page = static_cast<off_t>(sysconf(_SC_PAGESIZE));
  const off_t from = offset - offset % page;
  const auto size = static_cast<std::size_t>(file->size - from);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, STDIN_FILENO, from);
  if (mapped == MAP_FAILED) return {};
  mappedInput.start = static_cast<char*>(mapped);
  mappedInput.size = size;
  mappedInput.replaced.assign(
      (size + static_cast<std::size_t>(page) - 1) / static_cast<std::size_t>(page), false);
  struct sigaction onBus {};
  onBus.sa_sigaction = onBusError;
  onBus.sa_flags = SA_SIGINFO;
  sigemptyset(&onBus.sa_mask);
  sigaction(SIGBUS, &onBus, &mappedInput.previous);
  madvise(mapped, size, MADV_SEQUENTIAL);
  lseek(STDIN_FILENO, file->size, SEEK_SET);
  return {mappedInput.start + (offset - from), static_cast<std::size_t>(file->size - offset)};
}

void doneWithMappedInput(std::span<const char> done) {
  const auto start = reinterpret_cast<std::uintptr_t>(mappedInput.start);
  const auto end = reinterpret_cast<std::uintptr_t>(done.data() + done.size());
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t whole = (end - start) & ~(page - 1);
  if (whole <= mappedInput.released) return;
  madvise(mappedInput.start + mappedInput.released, whole - mappedInput.released, MADV_DONTNEED);
  mappedInput.released = whole;
}

void unmapInput(std::span<const char>) {
  munmap(mappedInput.start, mappedInput.size);
  sigaction(SIGBUS, &mappedInput.previous, nullptr);
  mappedInput = MappedInput();
}
