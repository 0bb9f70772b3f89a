// The terminal of terminal.hpp on POSIX, put together from its parts: the
// terminal itself (terminal_device-posix), the switch for one read
// (terminal_switch-posix), signals and job control (terminal_signals-posix)
// and the line editor of a text shown as typed (terminal_line_editor-posix).
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "terminal.hpp"
#include "terminal_device-posix.hpp"
#include "terminal_line_editor-posix.hpp"
#include "terminal_signals-posix.hpp"
#include "terminal_steps.hpp"
#include "terminal_switch-posix.hpp"

// The program's own: nothing happens at a step.
[[gnu::weak]] void terminalStep(TerminalStep) {}

using namespace posix_terminal;

namespace {

// Reads one line onto `text`, its newline included: false at the end of
// input, or the reason reading failed.
std::expected<bool, std::string> readLineOnto(int fd, SecretText& text) {
  for (;;) {
    char c;
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(std::string(std::strerror(errno)));
    if (got == 0) return false;
    text.push_back(c);
    if (c == '\n') return true;
  }
}

}  // namespace

const std::string_view kEndOfTypingKeys = "Ctrl-D";

std::expected<SecretText, std::string> readHiddenKey(std::string_view prompt) {
  return withSwitchedTerminal(
      prompt, ECHO | ECHONL, nullptr, true,
      [](const Switch& s) -> std::expected<SecretText, std::string> {
        std::sig_atomic_t promptsSeen = promptsWrittenAgain;
        auto key =
            readTypedKey([&](SecretText& lines) { return readLineOnto(s.terminal.in, lines); },
                         [&] {
                           const std::sig_atomic_t now = promptsWrittenAgain;
                           return std::exchange(promptsSeen, now) != now;
                         });
        writeRaw(s.terminal.out, "\n");
        return key;
      });
}

// The text is changed only with the handled signals blocked, so that the
// handler that shows it again after a stop sees it whole.
std::expected<SecretText, std::string> readTypedText(std::string_view prompt, std::size_t limit,
                                                     std::string_view tooLarge) {
  SecretText text;
  return withSwitchedTerminal(
      prompt, ICANON | ECHO | ECHONL, &text, false,
      [&](const Switch& s) -> std::expected<SecretText, std::string> {
        LineEditor editor(s, text, limit);
        char piece[4096];
        bool ended = false;
        while (!ended && !editor.overLimit()) {
          const ssize_t got = read(s.terminal.in, piece, sizeof piece);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0) return std::unexpected(std::string(std::strerror(errno)));
          const SignalsBlocked blocked;
          ended = got == 0 || !editor.take({piece, static_cast<std::size_t>(got)});
        }
        if (editor.overLimit()) return std::unexpected(std::string(tooLarge));
        const SignalsBlocked blocked;
        return std::move(text);
      });
}

// The handlers with a Switch that leaves the terminal as it is: after a
// stop, the terminal is set back to that.
struct TypingGuard::State {
  Switch s{theTerminal(), {}, {}, {}, nullptr, true};
  Handlers handlers;
  std::optional<PutBackOnExit> putBack;
};

TypingGuard::TypingGuard(bool typed) {
  if (!typed) return;
  state_ = std::make_unique<State>();
  Switch& s = state_->s;
  Handlers& handlers = state_->handlers;
  handlers.block();
  if (!inForeground(s.terminal.in) || tcgetattr(s.terminal.in, &s.saved) != 0) {
    handlers.unblock();
    state_.reset();
    return;
  }
  s.switched = s.saved;
  handlers.install();
  state_->putBack.emplace(s, handlers);
  activeSwitch.store(&s);
  handlers.unblock();
}

TypingGuard::~TypingGuard() = default;

void writeToTerminal(std::string_view text) {
  const Terminal terminal = theTerminal();
  if (!waitForForeground(terminal.in)) return;
  writeRaw(terminal.out, text);
  promptShown = true;
}

void discardUnreadTyping() {
  if (!promptShown) return;
  const Terminal terminal = theTerminal();
  if (inForeground(terminal.in)) tcflush(terminal.in, TCIFLUSH);
}
