#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "system.hpp"

// msvcrt's own parse of the UTF-16 command line, the one wmain receives;
// its header is the C runtime's internal one.
struct _startupinfo {
  int newmode;
};
extern "C" int __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expandWildcards,
                              _startupinfo* info);

// Windows Error Reporting's flags, of Windows Vista and later (mingw-w64's
// werapi.h does not compile on its own).
extern "C" HRESULT WINAPI WerSetFlags(DWORD flags);
constexpr DWORD kWerReportWithoutHeap = 1;  // WER_FAULT_REPORTING_FLAG_NOHEAP

// libssp seeds the stack protector's guard through CryptoAPI, which under
// Wine loads a cryptographic provider and much of the graphical system at
// every start. Seeded here first from the system's generator, as libsodium
// draws it, libssp leaves the guard alone. No frame of this function holds a
// guard, since it changes it.
extern "C" std::uintptr_t __stack_chk_guard;
extern "C" BOOLEAN NTAPI SystemFunction036(PVOID buffer, ULONG length);  // RtlGenRandom
[[gnu::constructor(101), gnu::no_stack_protector]] static void seedStackGuard() {
  std::uintptr_t guard = 0;
  if (SystemFunction036(&guard, sizeof guard) && guard != 0) __stack_chk_guard = guard;
}

namespace {

HANDLE handleOf(Stream stream) {
  switch (stream) {
    case Stream::kIn:
      return GetStdHandle(STD_INPUT_HANDLE);
    case Stream::kOut:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case Stream::kErr:
      return GetStdHandle(STD_ERROR_HANDLE);
  }
  return INVALID_HANDLE_VALUE;
}

bool isConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

// The errno value whose text says what the system's error code does, so
// that the shared code words every failure as on POSIX.
int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_FUNCTION:  // a handle that cannot be read or written so
    case ERROR_ACCESS_DENIED:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// An unusable standard handle (none given, as when the parent closed it)
// reads and writes as a closed descriptor does on POSIX.
bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A crash ends the process at once, before Windows Error Reporting can
// write a dump of memory that holds keys.
LONG WINAPI endWithoutReport(EXCEPTION_POINTERS* exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
}

// Text typed at the console, converted to UTF-8 and not yet handed out.
// Line endings are "\n", as a POSIX terminal gives them.
struct ConsoleInput {
  std::string pending;
  std::size_t taken = 0;
  bool ended = false;
};
ConsoleInput consoleInput;

void wipe(std::string& text) {
  SecureZeroMemory(text.data(), text.size());
  text.clear();
}

// Appends the UTF-8 form of `wide` to `out`.
void appendUtf8(std::wstring_view wide, std::string& out) {
  if (wide.empty()) return;
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data() + at,
                      length, nullptr, nullptr);
}

// Reads one line from the console into consoleInput. A line holding Ctrl-Z
// or Ctrl-D ends the input there, as Ctrl-D ends it on a POSIX terminal.
std::expected<void, int> readConsoleLine(HANDLE console) {
  wchar_t wide[4096];
  DWORD got = 0;
  if (!ReadConsoleW(console, wide, static_cast<DWORD>(std::size(wide)), &got, nullptr)) {
    return std::unexpected(errnoOf(GetLastError()));
  }
  std::wstring_view line(wide, got);
  const std::size_t end = line.find_first_of(L"\x1a\x04");
  bool newline = false;
  if (got == 0 || end != line.npos) {
    consoleInput.ended = true;
    line = line.substr(0, end);
  } else if (line.ends_with(L'\n')) {
    newline = true;
    line.remove_suffix(line.ends_with(L"\r\n") ? 2 : 1);
  }
  wipe(consoleInput.pending);
  consoleInput.taken = 0;
  appendUtf8(line, consoleInput.pending);
  if (newline) consoleInput.pending.push_back('\n');
  SecureZeroMemory(wide, sizeof wide);
  return {};
}

std::expected<std::size_t, int> readConsole(HANDLE console, char* out, std::size_t size) {
  while (consoleInput.taken == consoleInput.pending.size()) {
    if (consoleInput.ended) return 0;
    if (auto read = readConsoleLine(console); !read) return std::unexpected(read.error());
  }
  const std::size_t count = std::min(size, consoleInput.pending.size() - consoleInput.taken);
  std::memcpy(out, consoleInput.pending.data() + consoleInput.taken, count);
  consoleInput.taken += count;
  if (consoleInput.taken == consoleInput.pending.size()) wipe(consoleInput.pending);
  return count;
}

// The arguments as UTF-8, kept for the views main holds; a value may be a
// secret.
struct ConvertedArguments {
  std::vector<std::string> texts;
  ~ConvertedArguments() {
    for (std::string& text : texts) wipe(text);
  }
};
ConvertedArguments convertedArguments;

// A console shows UTF-16: the UTF-8 text is converted and written with the
// console's own call, so that what is not ASCII shows as it is.
int writeConsole(HANDLE console, std::string_view text) {
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(
                        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0)),
                    L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      static_cast<int>(wide.size()));
  int error = 0;
  for (std::wstring_view rest = wide; !rest.empty() && error == 0;) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(rest.size(), 16384));
    if (!WriteConsoleW(console, rest.data(), count, &written, nullptr) || written == 0) {
      error = errnoOf(GetLastError());
    }
    rest.remove_prefix(written);
  }
  SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
  return error;
}

}  // namespace

void prepareProcess() {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  SetUnhandledExceptionFilter(endWithoutReport);
  // Should a report be made all the same, it leaves the heap out.
  WerSetFlags(kWerReportWithoutHeap);
}

std::vector<std::string_view> programArguments(int, char**) {
  int count = 0;
  wchar_t** wide = nullptr;
  wchar_t** environment = nullptr;
  _startupinfo info{0};
  std::vector<std::string_view> arguments;
  if (__wgetmainargs(&count, &wide, &environment, 0, &info) != 0) return arguments;
  convertedArguments.texts.resize(static_cast<std::size_t>(count));
  for (std::string& text : convertedArguments.texts) {
    appendUtf8(*wide++, text);
    arguments.push_back(text);
  }
  return arguments;
}

bool isTerminal(Stream stream) { return isConsole(handleOf(stream)); }

std::expected<std::size_t, int> readInput(char* out, std::size_t size) {
  const HANDLE input = handleOf(Stream::kIn);
  if (!usable(input)) return std::unexpected(EBADF);
  if (isConsole(input)) return readConsole(input, out, size);
  DWORD got = 0;
  if (ReadFile(input, out, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &got,
               nullptr)) {
    return got;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_BROKEN_PIPE) return 0;  // the writer closed its end
  return std::unexpected(errnoOf(error));
}

int writeAll(Stream stream, std::string_view text) {
  const HANDLE output = handleOf(stream);
  if (!usable(output)) return EBADF;
  if (isConsole(output)) return writeConsole(output, text);
  while (!text.empty()) {
    DWORD written = 0;
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    if (!WriteFile(output, text.data(), count, &written, nullptr)) {
      return errnoOf(GetLastError());
    }
    if (written == 0) return EIO;  // no progress and no reason given
    text.remove_prefix(written);
  }
  return 0;
}

void* reserveRegion(std::size_t capacity) {
  // Committed pages are backed by memory only once they are written.
  return VirtualAlloc(nullptr, std::max(capacity, std::size_t{1}), MEM_RESERVE | MEM_COMMIT,
                      PAGE_READWRITE);
}

void releaseRegion(void* data, std::size_t) { VirtualFree(data, 0, MEM_RELEASE); }
