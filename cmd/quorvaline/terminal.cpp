#include "terminal.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "io.hpp"

namespace {

// The catchable signals whose default action ends the process, and those
// whose default action stops it.
constexpr int kEndingSignals[] = {SIGINT,  SIGQUIT, SIGHUP,  SIGTERM, SIGALRM,   SIGPIPE,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr int kStoppingSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::size_t kHandledCount = std::size(kEndingSignals) + std::size(kStoppingSignals);

// What the signal handler needs while a line is read hidden: the terminal as
// it was, the same with echo off, the prompt, and its own disposition to put
// back after a stop.
termios savedTerminal;
termios hiddenTerminal;
std::string_view activePrompt;
struct sigaction hidingAction;

int handledSignal(std::size_t i) {
  return i < std::size(kEndingSignals) ? kEndingSignals[i]
                                       : kStoppingSignals[i - std::size(kEndingSignals)];
}

// Writes with write(2) alone, so that the signal handler may call it.
void writePromptAgain() {
  std::string_view rest = activePrompt;
  while (!rest.empty()) {
    const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written <= 0 && errno != EINTR) return;
    if (written > 0) rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

void hideTyping() {
  hiddenTerminal = savedTerminal;
  hiddenTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  tcsetattr(STDIN_FILENO, TCSANOW, &hiddenTerminal);
}

// Puts the terminal back and lets the signal take its default action. A
// signal that ends the process ends it here, by that signal; one that stops
// it returns once it continues, and then the typing is hidden again under
// the terminal's settings of that moment and the prompt written again. Only
// async-signal-safe calls.
void onSignal(int signalNumber) {
  const int savedErrno = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigaction(signalNumber, &defaultAction, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signalNumber);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signalNumber);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(signalNumber, &hidingAction, nullptr);
  tcgetattr(STDIN_FILENO, &savedTerminal);
  hideTyping();
  writePromptAgain();
  errno = savedErrno;
}

// Installs onSignal for every handled signal not ignored from the start
// (nohup), keeping what was there in `previous`.
void installHandlers(struct sigaction (&previous)[kHandledCount],
                     bool (&installed)[kHandledCount]) {
  hidingAction = {};
  hidingAction.sa_handler = onSignal;
  hidingAction.sa_flags = SA_RESTART;
  sigemptyset(&hidingAction.sa_mask);
  for (std::size_t i = 0; i < kHandledCount; ++i)
    sigaddset(&hidingAction.sa_mask, handledSignal(i));
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    sigaction(handledSignal(i), nullptr, &previous[i]);
    installed[i] = previous[i].sa_handler != SIG_IGN;
    if (installed[i]) sigaction(handledSignal(i), &hidingAction, nullptr);
  }
}

// Reads up to and without the first newline, or to the end of input.
std::expected<SecretText, std::string> readLine() {
  SecretText line;
  char c;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got == 0 || (got == 1 && c == '\n')) return line;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    line.push_back(c);
  }
}

// The length of the valid UTF-8 sequence of two to four bytes at the start of
// `text`, or 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  unsigned char secondLow = 0x80, secondHigh = 0xbf;  // the second byte's range
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) secondLow = 0xa0;   // no overlong forms
    if (lead == 0xed) secondHigh = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) secondLow = 0x90;   // no overlong forms
    if (lead == 0xf4) secondHigh = 0x8f;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < secondLow || byte(1) > secondHigh) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

// Whether the valid UTF-8 sequence `sequence` is a character a terminal shows
// as it is: not a C1 control (U+0080 to U+009F) and not a bidirectional
// formatting control.
bool isPrintableSequence(std::string_view sequence) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (sequence.size() == 2) {
    if (byte(0) == 0xc2 && byte(1) < 0xa0) return false;  // C1 controls
    return !(byte(0) == 0xd8 && byte(1) == 0x9c);         // U+061C
  }
  if (sequence.size() == 3 && byte(0) == 0xe2) {
    if (byte(1) == 0x80) {
      return !(byte(2) == 0x8e || byte(2) == 0x8f ||   // U+200E, U+200F
               (byte(2) >= 0xaa && byte(2) <= 0xae));  // U+202A to U+202E
    }
    if (byte(1) == 0x81) return !(byte(2) >= 0xa6 && byte(2) <= 0xa9);  // U+2066 to U+2069
  }
  return true;
}

void appendEscaped(SecretText& out, std::string_view bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    const char escaped[] = {'\\', 'x', kDigits[c >> 4], kDigits[c & 0x0f]};
    out.append({escaped, sizeof escaped});
  }
}

}  // namespace

bool isTerminal(int fd) { return isatty(fd) == 1; }

std::expected<SecretText, std::string> readHiddenLine(std::string_view prompt) {
  writeErr(prompt);
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
    return std::unexpected(std::string(std::strerror(errno)));
  }
  activePrompt = prompt;
  struct sigaction previous[kHandledCount];
  bool installed[kHandledCount];
  installHandlers(previous, installed);
  hideTyping();

  auto line = readLine();

  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  for (std::size_t i = 0; i < kHandledCount; ++i) {
    if (installed[i]) sigaction(handledSignal(i), &previous[i], nullptr);
  }
  writeErr("\n");
  return line;
}

bool appendEscapedForTerminal(std::string_view text, SecretText& out) {
  bool escaped = false;
  std::size_t shownFrom = 0;  // the start of the run of bytes shown as they are
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    bool shown = c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7f);
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      length = 2;
      shown = true;
    } else if (c >= 0x80) {
      length = utf8SequenceLength(text.substr(i));
      shown = length > 0 && isPrintableSequence(text.substr(i, length));
      if (length == 0) length = 1;
    }
    if (!shown) {
      out.append(text.substr(shownFrom, i - shownFrom));
      appendEscaped(out, text.substr(i, length));
      shownFrom = i + length;
      escaped = true;
    }
    i += length;
  }
  out.append(text.substr(shownFrom));
  return escaped;
}
