// A person at a terminal: a private key typed without being shown, a long
// sealed text pasted whole, prompts on the terminal itself. Reading from the
// terminal is each system's own (terminal-posix.cpp with its parts, the
// terminal_*-posix files; terminal-win32.cpp); what a terminal may safely
// show of a plaintext is escaping.hpp's.
//
// Prompts and typed text use the terminal that standard input is, through
// the process's controlling terminal when that is the same one, so that a
// prompt stays in sight when standard error is redirected. Until the process
// is the terminal's foreground job it waits, stopped, as a job-control
// shell's jobs do, so that a job started in the background shows nothing.
// While the terminal is switched (typing hidden, or read a byte at a time),
// it is put back on every way out: when reading ends or fails, and when a
// signal ends the process, which then ends by that signal. A signal that
// stops the process puts it back first; when the process continues in the
// foreground, the switch and the prompt come again. Signals ignored when the
// program started stay ignored. After a secret (a hidden key, a typed
// message), what was typed and not read is thrown away on every way out,
// success included, so that none of it reaches the shell or the next prompt.
#pragma once

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "framing.hpp"
#include "memory.hpp"

// Reads a private key typed or pasted at the terminal after `prompt`, hidden:
// one line, or the three lines keygen writes, given as they were read for
// the caller to take the key from, and throws away what was typed after it. Ends the prompt's line
// itself. Gives the key text, or the reason reading failed.
std::expected<SecretText, std::string> readHiddenKey(std::string_view prompt);

// The keys that end a text typed at this system's terminal, as its prompts
// name them: "Ctrl-D"; at a Windows console "Ctrl-Z then Enter", though
// Ctrl-D ends it there too.
extern const std::string_view kEndOfTypingKeys;

// Reads a text typed or pasted at the terminal after `prompt` until Ctrl-D,
// shown as typed, however long its lines: the terminal's line limit does not
// apply, and erase, word erase and kill work as on a line. More than `limit`
// bytes fails with `tooLarge`. The text is no secret: what is typed once it
// has been read stays for the shell.
std::expected<SecretText, std::string> readTypedText(std::string_view prompt, std::size_t limit,
                                                     std::string_view tooLarge);

// Writes `text` on the terminal, once the process is its foreground job: a
// prompt before a text typed to the end of input, or the line break that a
// typed text did not end with.
void writeToTerminal(std::string_view text);

// While it lives, when `typed` is true, a text typed at the terminal in the
// terminal's own mode (a message, after its prompt) is guarded as a hidden
// key is: a signal that ends or stops the process throws away first what was
// typed and not read, as Ctrl-C and Ctrl-Z do, and so does the guard when it
// goes, however reading ended, so that none of it reaches the shell. The
// terminal's mode is left as it is.
class TypingGuard {
 public:
  explicit TypingGuard(bool typed);
  ~TypingGuard();
  TypingGuard(const TypingGuard&) = delete;
  TypingGuard& operator=(const TypingGuard&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Throws away whatever was typed at the terminal and not read, once a
// prompt has been shown; called when a command fails, so that nothing typed
// or pasted for it reaches the shell.
void discardUnreadTyping();

// For each system's readHiddenKey: what is typed at the prompt, read a line at a time by
// `readLineOnto` (a callable that appends one line, its newline included, to a SecretText and gives
// false at the end of input, or the reason reading failed): one line, or the three lines keygen
// writes when its output is pasted. A carriage return read as a line break leaves an empty line
// after each, which is dropped. `promptedAgain` gives whether the prompt was written again while
// the last line was read (after a stop): the lines before that one are dropped, as the prompt asks
// for the key anew.
template <typename ReadLineOnto, typename PromptedAgain = bool (*)()>
std::expected<SecretText, std::string> readTypedKey(
    ReadLineOnto&& readLineOnto, PromptedAgain promptedAgain = [] { return false; }) {
  SecretText lines;
  for (;;) {
    std::size_t lineStart = lines.size();
    auto more = readLineOnto(lines);
    if (!more) return std::unexpected(more.error());
    if (promptedAgain()) {
      lines.removePrefix(lineStart);
      lineStart = 0;
    }
    if (!*more) break;
    if (lineStart > 0 && lines.size() == lineStart + 1) {
      lines.removeSuffix(1);
      continue;
    }
    if (engine::KeyLinesOf(lines.view(), false).outcome != engine::KeyLines::Outcome::kNeedMore)
      break;
  }
  return lines;
}
