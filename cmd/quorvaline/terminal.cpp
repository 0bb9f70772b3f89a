#include "terminal.hpp"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io.hpp"

namespace {

// The terminal as it was before echo was turned off, for the signal handler.
termios savedTerminal;

constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGHUP, SIGTERM};

void restoreTerminal() { tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal); }

void restoreTerminalAndDie(int signalNumber) {
  restoreTerminal();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// Reads up to and without the first newline, or to the end of input.
std::expected<std::string, std::string> readLine() {
  std::string line;
  char c;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got == 0 || (got == 1 && c == '\n')) return line;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string(std::strerror(errno)));
    }
    line += c;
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

void appendEscaped(std::string& out, unsigned char c) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[c >> 4];
  out += kDigits[c & 0x0f];
}

}  // namespace

bool isTerminal(int fd) { return isatty(fd) == 1; }

std::expected<std::string, std::string> readHiddenLine(std::string_view prompt) {
  writeErr(prompt);
  if (tcgetattr(STDIN_FILENO, &savedTerminal) != 0) {
    return std::unexpected(std::string(std::strerror(errno)));
  }
  struct sigaction restoring {};
  restoring.sa_handler = restoreTerminalAndDie;
  struct sigaction previous[std::size(kEndingSignals)];
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &restoring, &previous[i]);
  }
  termios hidden = savedTerminal;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  tcsetattr(STDIN_FILENO, TCSANOW, &hidden);

  auto line = readLine();

  restoreTerminal();
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], &previous[i], nullptr);
  }
  writeErr("\n");
  return line;
}

std::string escapeForTerminal(std::string_view text, bool& escaped) {
  std::string out;
  out.reserve(text.size());
  escaped = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || c == '\n' || (c >= 0x20 && c < 0x7f)) {
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      i += 2;
    } else if (const std::size_t length = utf8SequenceLength(text.substr(i));
               length > 0 && !(c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0)) {
      out.append(text.substr(i, length));  // printable: U+00A0 and up
      i += length;
    } else {
      appendEscaped(out, c);
      escaped = true;
      ++i;
    }
  }
  return out;
}
