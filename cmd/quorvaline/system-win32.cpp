#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "console-win32.hpp"
#include "path-win32.hpp"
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

bool isConsole(HANDLE handle) {
  DWORD mode;
  return GetConsoleMode(handle, &mode) != 0;
}

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_FUNCTION:  // a handle that cannot be read or written so
    case ERROR_ACCESS_DENIED:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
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

void appendUtf8(std::wstring_view wide, std::string& out) {
  if (wide.empty()) return;
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(length));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data() + at,
                      length, nullptr, nullptr);
}

std::wstring wideOf(std::string_view text) {
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(
                        CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0)),
                    L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                      static_cast<int>(wide.size()));
  return wide;
}

void wipe(std::string& text) {
  SecureZeroMemory(text.data(), text.size());
  text.clear();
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

// An unusable standard handle (none given, as when the parent closed it)
// reads and writes as a closed descriptor does on POSIX.
bool usable(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// A crash ends the process at once, before Windows Error Reporting can
// write a dump of memory that holds keys.
LONG WINAPI endWithoutReport(EXCEPTION_POINTERS* exception) {
  TerminateProcess(GetCurrentProcess(), exception->ExceptionRecord->ExceptionCode);
  return EXCEPTION_EXECUTE_HANDLER;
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

// Standard output's access list is not looked at.
bool outputIsFileOthersCanRead() { return false; }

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

bool namesAnotherMachine(std::string_view path) { return mayNameAnotherMachine(path); }

// Windows files carry access lists rather than modes: see below.
bool isRegularFile(std::string_view path) {
  if (mayNameAnotherMachine(path)) return false;  // never connected to
  const DWORD attributes = GetFileAttributesW(wideOf(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

namespace {

// The process's user, for telling the file's readers apart.
std::vector<BYTE> processUser() {
  std::vector<BYTE> user;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return user;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  user.resize(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, user.data(), size, &size)) user.clear();
  CloseHandle(token);
  return user;
}

// Whether `reader`, granted to read by an entry of a file owned by `owner`,
// is another user: not this process's, nor the system or the
// administrators, who may read any file anyway, as root may on POSIX.
bool isAnotherReader(PSID reader, PSID owner, PSID user) {
  if (EqualSid(reader, user) || IsWellKnownSid(reader, WinLocalSystemSid) ||
      IsWellKnownSid(reader, WinBuiltinAdministratorsSid)) {
    return false;
  }
  return !(IsWellKnownSid(reader, WinCreatorOwnerRightsSid) && owner != nullptr &&
           EqualSid(owner, user));
}

}  // namespace

// Whether an entry of the access list lets another reader read the bytes.
// Entries that deny are not weighed against those that allow, so a list
// that allows a group and denies each of its members is warned of all the
// same; a file without a list is anyone's.
bool inputIsFileOthersCanRead() {
  const HANDLE input = handleOf(Stream::kIn);
  if (!usable(input) || GetFileType(input) != FILE_TYPE_DISK) return false;
  // A file this handle cannot read (Wine gives one for a closed descriptor)
  // holds no key to warn of; a read of no bytes checks the handle alone.
  char none = 0;
  DWORD got = 0;
  if (!ReadFile(input, &none, 0, &got, nullptr)) return false;
  const std::vector<BYTE> user = processUser();
  if (user.empty()) return false;
  const PSID userSid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(input, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                      &owner, nullptr, &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  bool othersRead = list == nullptr;
  for (DWORD index = 0; list != nullptr && index < list->AceCount && !othersRead; ++index) {
    void* entry = nullptr;
    if (!GetAce(list, index, &entry)) break;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    const BYTE type = allowed->Header.AceType;
    othersRead = (type == ACCESS_ALLOWED_ACE_TYPE || type == ACCESS_ALLOWED_CALLBACK_ACE_TYPE) &&
                 (allowed->Header.AceFlags & INHERIT_ONLY_ACE) == 0 &&
                 (allowed->Mask & (FILE_READ_DATA | GENERIC_READ | GENERIC_ALL)) != 0 &&
                 isAnotherReader(const_cast<DWORD*>(&allowed->SidStart), owner, userSid);
  }
  LocalFree(descriptor);
  return othersRead;
}

// keygen's file is left with the access list its folder gives it.
std::expected<void, SharedOutput> restrictOutputToOwner() { return {}; }

std::string_view ownerAloneCommand() {
  return "icacls FILE /inheritance:r /grant:r \"%USERNAME%:F\"";
}

void* reserveRegion(std::size_t capacity, std::size_t) {
  // Committed pages are backed by memory only once they are written.
  return VirtualAlloc(nullptr, std::max(capacity, std::size_t{1}), MEM_RESERVE | MEM_COMMIT,
                      PAGE_READWRITE);
}

void releaseRegion(void* data, std::size_t) { VirtualFree(data, 0, MEM_RELEASE); }

// Regions here are in small pages, whatever their use.
std::size_t inputFileBytesLeft() { return 0; }

// Standard input is read, never mapped, on Windows: a file's bytes come in
// as a pipe's do.
std::span<const char> mapInput() { return {}; }

void doneWithMappedInput(std::span<const char>) {}

void unmapInput(std::span<const char>) {}
