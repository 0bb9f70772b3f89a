#include <windows.h>

#include <algorithm>
#include <cstring>

#include "console-win32.hpp"
#include "terminal.hpp"

namespace {

// Text typed at the console, converted to UTF-8 and not yet handed out.
struct ConsoleInput {
  std::string pending;
  std::size_t taken = 0;
  bool ended = false;

  void drop() {
    wipe(pending);
    taken = 0;
  }
};
ConsoleInput consoleInput;

// Reads what the console gives at once (a line, or as much of one as fits)
// into consoleInput.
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
  consoleInput.drop();
  appendUtf8(line, consoleInput.pending);
  if (newline) consoleInput.pending.push_back('\n');
  SecureZeroMemory(wide, sizeof wide);
  return {};
}

// The console itself, whatever standard output and error are, so that a
// prompt stays in sight when they are redirected; created once.
HANDLE consoleOutput() {
  static const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  return output;
}

bool promptShown = false;

// Throws away what was typed at `console` and not read: what the console
// holds, and what was taken from it and not yet handed out.
void discardTyping(HANDLE console) {
  FlushConsoleInputBuffer(console);
  consoleInput.drop();
}

// The console whose typing is guarded, and its input mode as it was before,
// for the control handler.
HANDLE guardedConsole;
DWORD savedMode;

// Runs on a thread of its own for Ctrl-C, Ctrl-Break, closing the window,
// logging off and shutting down: throws away what was typed and puts the
// console back, and lets the next handler, in the end the system's, end the
// process.
BOOL WINAPI onConsoleEvent(DWORD) {
  FlushConsoleInputBuffer(guardedConsole);
  SetConsoleMode(guardedConsole, savedMode);
  return FALSE;
}

// While it lives, a secret is typed at the console in the input mode that
// `modeOf` makes of the console's: on every way out, a success too, and at a
// control event, what was typed and not read is thrown away, so that none of
// it reaches the shell or the next prompt, and the mode is put back.
class SecretTyping {
 public:
  template <typename ModeOf>
  SecretTyping(HANDLE console, ModeOf modeOf) {
    if (!GetConsoleMode(console, &savedMode)) return;
    guardedConsole = console;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    SetConsoleMode(console, modeOf(savedMode));
    guarded_ = true;
  }
  SecretTyping(const SecretTyping&) = delete;
  SecretTyping& operator=(const SecretTyping&) = delete;
  ~SecretTyping() {
    if (!guarded_) return;
    discardTyping(guardedConsole);
    SetConsoleMode(guardedConsole, savedMode);
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  }

  bool guarded() const { return guarded_; }

 private:
  bool guarded_ = false;
};

std::string reasonOf(int error) { return std::strerror(error); }

// Reads one line onto `text`, its newline included: false at the end of
// input, or the reason reading failed.
std::expected<bool, std::string> readLineOnto(HANDLE console, SecretText& text) {
  for (;;) {
    char c;
    auto got = readConsole(console, &c, 1);
    if (!got) return std::unexpected(reasonOf(got.error()));
    if (*got == 0) return false;
    text.push_back(c);
    if (c == '\n') return true;
  }
}

}  // namespace

const std::string_view kEndOfTypingKeys = "Ctrl-Z then Enter";

std::expected<std::size_t, int> readConsole(HANDLE console, char* out, std::size_t size) {
  while (consoleInput.taken == consoleInput.pending.size()) {
    if (consoleInput.ended) return 0;
    if (auto read = readConsoleLine(console); !read) return std::unexpected(read.error());
  }
  const std::size_t count = std::min(size, consoleInput.pending.size() - consoleInput.taken);
  std::memcpy(out, consoleInput.pending.data() + consoleInput.taken, count);
  consoleInput.taken += count;
  if (consoleInput.taken == consoleInput.pending.size()) consoleInput.drop();
  return count;
}

int writeConsole(HANDLE console, std::string_view text) {
  std::wstring wide = wideOf(text);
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

std::expected<SecretText, std::string> readHiddenKey(std::string_view prompt) {
  writeToTerminal(prompt);
  const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
  std::expected<SecretText, std::string> key;
  {
    const SecretTyping hidden(
        console, [](DWORD mode) { return mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT); });
    if (!hidden.guarded()) return std::unexpected(reasonOf(EBADF));
    key = readTypedKey([&](SecretText& lines) { return readLineOnto(console, lines); });
  }
  writeToTerminal("\n");
  return key;
}

std::expected<SecretText, std::string> readTypedText(std::string_view prompt, std::size_t limit,
                                                     std::string_view tooLarge) {
  writeToTerminal(prompt);
  const HANDLE console = GetStdHandle(STD_INPUT_HANDLE);
  SecretText text;
  // The console edits each line itself, and shows it as typed.
  while (text.size() <= limit) {
    if (text.room() == 0) text.reserve(std::max<std::size_t>(4096, 2 * text.size()));
    auto got = readConsole(console, text.end(), text.room());
    if (!got) return std::unexpected(reasonOf(got.error()));
    if (*got == 0) return text;
    text.grew(*got);
  }
  return std::unexpected(std::string(tooLarge));
}

void writeToTerminal(std::string_view text) {
  writeConsole(consoleOutput(), text);
  promptShown = true;
}

void discardUnreadTyping() {
  if (promptShown) discardTyping(GetStdHandle(STD_INPUT_HANDLE));
}

// A console has no job control that stops the process at a prompt: a typed
// message is guarded for the ways out it has, its mode left as it is.
struct TypingGuard::State {
  SecretTyping typing{GetStdHandle(STD_INPUT_HANDLE), [](DWORD mode) { return mode; }};
};
TypingGuard::TypingGuard(bool typed) {
  if (typed) state_ = std::make_unique<State>();
}
TypingGuard::~TypingGuard() = default;
