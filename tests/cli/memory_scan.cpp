// Linked into a build of the program for the wiping test alone. As the
// process ends, after main has returned (or std::exit was called), it looks
// through all of the process's writable memory for what must have been wiped
// by then, and writes each copy it finds, one line each, to the file that
// QUORVALINE_WIPE_LOG names (but for the process's own arguments):
//   - the private key that QUORVALINE_WIPE_CHECK gives, as its 32 bytes and
//     as its key text; the variable holds the digits of the key's bitwise
//     complement, so that the environment itself holds no copy;
//   - a "Private Key: " line with its 64 digits, as keygen writes it.
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "hex.hpp"

namespace {

// The needles, kept where the scan knows to skip them.
std::uint8_t keyBytes[32];
char keyText[64];

bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Where the process's arguments lie, from the first one's start to the last
// one's end: a key given on the command line lies there, a copy the
// program did not make and that every process of the user could read while
// it ran. glibc gives the functions of .init_array main's arguments.
std::pair<std::uintptr_t, std::uintptr_t> arguments;

void keepArguments(int argc, char** argv, char**) {
  if (argc > 0) {
    arguments = {reinterpret_cast<std::uintptr_t>(argv[0]),
                 reinterpret_cast<std::uintptr_t>(argv[argc - 1] + std::strlen(argv[argc - 1]))};
  }
}
[[gnu::section(".init_array"), gnu::used]] void (*keepArgumentsAtStart)(int, char**,
                                                                        char**) = keepArguments;

struct Scan {
  std::FILE* log;
  void report(const char* what, const void* where) {
    const auto address = reinterpret_cast<std::uintptr_t>(where);
    if (address >= arguments.first && address < arguments.second) return;
    std::fprintf(log, "%s at %p\n", what, where);
  }

  // Every copy of `needle` in [begin, end) other than at `own`.
  void find(const char* begin, const char* end, const void* needle, std::size_t size,
            const void* own, const char* what) {
    for (const char* at = begin; end - at >= static_cast<std::ptrdiff_t>(size); ++at) {
      at = static_cast<const char*>(memmem(at, static_cast<std::size_t>(end - at), needle, size));
      if (at == nullptr) return;
      if (at != own) report(what, at);
    }
  }

  void findKeygenLines(const char* begin, const char* end) {
    constexpr std::string_view prefix = "Private Key: ";
    for (const char* at = begin; end - at >= 77; ++at) {
      at = static_cast<const char*>(
          memmem(at, static_cast<std::size_t>(end - at), prefix.data(), prefix.size()));
      if (at == nullptr || end - at < 77) return;
      bool digits = true;
      for (int i = 13; i < 77 && digits; ++i) digits = isLowerHexDigit(at[i]);
      if (digits) report("a \"Private Key: \" line", at);
    }
  }
};

void scanWritableMemory(bool withKey) {
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  Scan scan{std::fopen(std::getenv("QUORVALINE_WIPE_LOG"), "w")};
  if (maps == nullptr || scan.log == nullptr) std::abort();
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long begin = 0, end = 0;
    char permissions[5] = {};
    if (std::sscanf(line, "%lx-%lx %4s", &begin, &end, permissions) != 3) continue;
    if (permissions[0] != 'r' || permissions[1] != 'w') continue;
    const char* from = reinterpret_cast<const char*>(begin);
    const char* to = reinterpret_cast<const char*>(end);
    if (withKey) {
      // The later half of each: a copy freed without a wipe has its first
      // 16 bytes taken by the allocator's own pointers.
      scan.find(from, to, keyBytes + 16, 16, keyBytes + 16, "the private key's bytes");
      scan.find(from, to, keyText + 32, 32, keyText + 32, "the private key's text");
    }
    scan.findKeygenLines(from, to);
  }
  std::fclose(maps);
  std::fclose(scan.log);
}

struct ScanAtExit {
  ~ScanAtExit() {
    if (std::getenv("QUORVALINE_WIPE_LOG") == nullptr) return;
    const char* complement = std::getenv("QUORVALINE_WIPE_CHECK");
    const bool withKey = complement != nullptr;
    if (withKey) {
      auto bytes = engine::HexDecode(complement);
      if (!bytes || bytes->size() != 32) std::abort();
      for (int i = 0; i < 32; ++i) keyBytes[i] = static_cast<std::uint8_t>(~(*bytes)[i]);
      engine::HexEncodeTo(keyBytes, keyText);
    }
    scanWritableMemory(withKey);
  }
} scanAtExit;

}  // namespace
