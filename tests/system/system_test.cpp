// Standard input mapped from a file: its bytes from the offset on, the
// offset moved to the end, no mapping for what is not a regular file, and a
// file cut short while mapped read as zeros past its new end, never
// stopping the process. Regions: writable to their last byte, and nothing
// of them left mapped once released.
#include "system.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Standard input is `fd` while it lives.
class StandardInputFrom {
 public:
  explicit StandardInputFrom(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StandardInputFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// An unlinked file holding `text`, open for reading and writing, at `offset`.
int fileHolding(const std::string& text, off_t offset) {
  char path[] = "/tmp/quorvaline-system-XXXXXX";
  const int fd = mkstemp(path);
  unlink(path);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  lseek(fd, offset, SEEK_SET);
  return fd;
}

std::string textOf(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

TEST(MappedInput, HoldsTheFileFromItsOffsetAndMovesTheOffsetToTheEnd) {
  const std::string text = textOf(3 * 4096 + 17);
  for (off_t offset : {0, 1, 4095, 4096, 4097, 3 * 4096 + 16}) {
    const int fd = fileHolding(text, offset);
    const StandardInputFrom input(fd);
    const auto mapped = mapInput();
    EXPECT_EQ(std::string(mapped.data(), mapped.size()), text.substr(offset)) << offset;
    EXPECT_EQ(lseek(STDIN_FILENO, 0, SEEK_CUR), static_cast<off_t>(text.size())) << offset;
    doneWithMappedInput(mapped.first(mapped.size() / 2));
    EXPECT_EQ(std::string(mapped.data(), mapped.size()), text.substr(offset)) << offset;
    unmapInput(mapped);
    close(fd);
  }
}

TEST(MappedInput, NothingToMapInAPipeOrAtTheEndOfAFile) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    const StandardInputFrom input(fds[0]);
    EXPECT_TRUE(mapInput().empty());
  }
  close(fds[0]);
  close(fds[1]);
  const int fd = fileHolding("abc", 3);
  const StandardInputFrom input(fd);
  EXPECT_TRUE(mapInput().empty());
  close(fd);
}

// Under an emulator whose bus errors name another page than the one that
// faulted, the handler cannot mend the fault: it must end the process as the
// bus error would, and never fault for ever.
TEST(MappedInput, AFileCutShortUnderAnEmulatorThatMisplacesFaultsEndsTheProcess) {
#ifndef QUORVALINE_EMULATED_BUS_ADDRESS
  GTEST_SKIP() << "bus errors here say where they faulted";
#endif
  const std::string text = textOf(5 * 4096 + 100);
  const auto zerosOrBusError = [](int status) {
    return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
           (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS);
  };
  EXPECT_EXIT(
      {
        const int fd = fileHolding(text, 0);
        const StandardInputFrom input(fd);
        const auto mapped = mapInput();
        if (ftruncate(fd, 4096 + 10) != 0) std::_Exit(2);
        std::_Exit(mapped[2 * 4096 + 5] == '\0' ? 0 : 3);
      },
      zerosOrBusError, "");
}

TEST(MappedInput, AFileCutShortWhileMappedReadsAsZerosPastItsNewEnd) {
#ifdef QUORVALINE_EMULATED_BUS_ADDRESS
  GTEST_SKIP() << "under this emulator a bus error does not say where it faulted";
#endif
  // Its last page holds one byte, read too.
  const std::string text = textOf(5 * 4096 + 1);
  const int fd = fileHolding(text, 0);
  const StandardInputFrom input(fd);
  const auto mapped = mapInput();
  ASSERT_EQ(mapped.size(), text.size());
  ASSERT_EQ(ftruncate(fd, 4096 + 10), 0);
  const std::string after(mapped.data(), mapped.size());
  EXPECT_EQ(after.substr(0, 4096 + 10), text.substr(0, 4096 + 10));
  EXPECT_EQ(after.substr(2 * 4096), std::string(text.size() - 2 * 4096, '\0'));
  unmapInput(mapped);
  close(fd);
}

// A bus error for a read at `address`, sent to this thread: with BUS_ADRERR
// as if it had faulted there, with SI_QUEUE as a process sends one.
void busErrorAt(const volatile char* address, int code = BUS_ADRERR) {
  siginfo_t info{};
  info.si_signo = SIGBUS;
  info.si_code = code;
  info.si_addr = const_cast<char*>(address);
  syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGBUS, &info);
}

// A handler that cannot make progress ends the process as the bus error
// would have, never faulting for ever: a second fault on a page it has
// replaced, a fault outside the mapping (a read past the end of another file
// cut short while mapped), and a bus error sent by a process.
TEST(MappedInput, ABusErrorThatCannotBeMendedEndsTheProcessAsTheSignalWould) {
#ifdef QUORVALINE_EMULATED
  GTEST_SKIP() << "qemu-user fails an assertion of its own on a bus error a process queues";
#endif
  const std::string text = textOf(3 * 4096);
  const auto mapped = [&text](int fd) {
    const StandardInputFrom input(fd);
    const auto view = mapInput();
    EXPECT_EQ(view.size(), text.size());
    return view;
  };
  EXPECT_EXIT(
      {
        const auto view = mapped(fileHolding(text, 0));
        busErrorAt(view.data() + 4096);
        const bool zeros = view[4096] == '\0';  // replaced: the read goes on
        busErrorAt(view.data() + 4096 + 100);
        std::_Exit(zeros ? 0 : 3);
      },
      testing::KilledBySignal(SIGBUS), "");
  EXPECT_EXIT(
      {
        const auto view = mapped(fileHolding(text, 0));
        const int other = fileHolding(text, 0);
        auto* elsewhere = static_cast<volatile char*>(
            mmap(nullptr, text.size(), PROT_READ, MAP_SHARED, other, 0));
        if (ftruncate(other, 0) != 0 || elsewhere == MAP_FAILED) std::_Exit(2);
        std::_Exit(elsewhere[4096] + view[0]);
      },
      testing::KilledBySignal(SIGBUS), "");
  EXPECT_EXIT(
      {
        const auto view = mapped(fileHolding(text, 0));
        busErrorAt(view.data(), SI_QUEUE);      // not a fault: ends the process
        if (view[0] != text[0]) std::_Exit(3);  // a page of the file's taken for a missing one
        kill(getpid(), SIGBUS);
        std::_Exit(0);
      },
      testing::KilledBySignal(SIGBUS), "");
}

// This process's mappings that overlap [from, to), as /proc/self/maps gives
// them. Read before a region is reserved, the window is known only later.
std::vector<std::string> mappingsIn(const std::vector<std::string>& maps, std::uintptr_t from,
                                    std::uintptr_t to) {
  std::vector<std::string> overlapping;
  for (const std::string& line : maps) {
    std::uintptr_t start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2 && start < to &&
        end > from) {
      overlapping.push_back(line);
    }
  }
  return overlapping;
}

std::vector<std::string> processMappings() {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> lines;
  for (std::string line; std::getline(maps, line);) lines.push_back(line);
  return lines;
}

// Large regions are cut out of a larger mapping, to put a large page's
// boundary where it pays, after small pages or not; what is cut off must go
// too, whatever the capacity's remainder in pages. The mapping reaches at
// most 2 MiB past the region on either side.
TEST(Region, ReleasedRegionsLeaveNothingMapped) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const std::size_t capacity : {std::size_t{100}, std::size_t{4096}, 4 * kMiB, 5 * kMiB + 73,
                                     64 * kMiB + 157, 64 * kMiB + 4096}) {
    for (const std::size_t expected : {std::size_t{0}, capacity}) {
      SCOPED_TRACE(std::to_string(capacity) + " bytes, " + std::to_string(expected) + " expected");
      const auto before = processMappings();
      auto* region = static_cast<volatile char*>(reserveRegion(capacity, expected));
      ASSERT_NE(region, nullptr);
      region[0] = 1;
      region[capacity - 1] = 1;
      releaseRegion(const_cast<char*>(region), capacity);
      const auto start = reinterpret_cast<std::uintptr_t>(region);
      const std::uintptr_t from = start - 2 * kMiB, to = start + capacity + 2 * kMiB;
      EXPECT_EQ(mappingsIn(processMappings(), from, to), mappingsIn(before, from, to));
    }
  }
}

}  // namespace
