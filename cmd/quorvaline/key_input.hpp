// What the command handlers share: option parsing, the lines that end a
// command with a failure or warn, and private key texts from an option's
// value, from standard input or typed at a terminal. A handler ends by
// returning its exit status to main, so that everything holding a secret is
// wiped on the way.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine.hpp"
#include "error.hpp"
#include "memory.hpp"
#include "options.hpp"
#include "stdin.hpp"

// Parses `args` into `options`. Gives the status to end with when the command
// ends here: 2 after an option error, whose line and the listing go to
// standard error, and 0 after a help request, whose listing does.
std::optional<int> parseOptions(OptionSet& options, std::span<const std::string_view> args);

// Each writes to standard error and gives 1, the status of a failure: the
// listing; "WORDS: WHY", where the fixed words say what failed and the words
// from the messages module why; "Error reading standard input: REASON".
int failWithListing(const OptionSet& options);
int failWith(std::string_view words, std::string_view why);
int failReading(std::string_view reason);
// Writes "Warning: WHAT" to standard error; the command goes on.
void warn(std::string_view what);
// When parsing `args` stopped before their end, warns how many were ignored
// and from which one (not what they say: a message may be among them),
// counting the command's name as argument 1.
void warnOfIgnoredArguments(const OptionSet& options, std::span<const std::string_view> args);

// What must follow a private key on standard input when something else is
// read after it, with the reasons given when it does not.
struct AfterKey {
  std::string_view noLineEnding;  // the key's line is the last of the input
  std::string_view nothing;       // nothing follows the key's line ending
};

// A private key text and, when it came from standard input, what is wrong
// with what follows it there (something missing, or something more): to be
// reported only once the key has decoded, so that a wrong key is told as
// such.
struct PrivateKeyText {
  SecretText text;
  std::string afterKeyFailure;
  // Read from UTF-16, what it held that is not ASCII (Utf16AsAscii::kindOf).
  engine::TextKind utf16Kind = engine::TextKind::kAscii;
  // The public key text on keygen's third line, when the key came from
  // keygen's lines, on standard input or typed at the terminal.
  std::optional<std::string> publicKeyText = std::nullopt;
};

// A private key text from an option's value: the value itself; for "-", the
// key typed at the terminal after `prompt`, hidden, when standard input is
// one; otherwise, without `afterKey`, the key of what standard input holds
// (a bare key text or all that keygen writes, and nothing else), and with it
// the key's lines at the start of standard input, leaving the rest unread. A
// key file on standard input that other users can read gets a warning.
// Fails with the reason reading failed.
std::expected<PrivateKeyText, std::string> privateKeyText(std::string_view value,
                                                          StandardInput& input,
                                                          std::string_view prompt,
                                                          const AfterKey* afterKey);

// Why what came with a private key text that decoded as `key` is refused:
// what is wrong with what follows it on standard input, or else a public
// key on keygen's third line that is not the key's own. Empty when nothing
// is wrong.
std::string keyFileFailure(const engine::X25519PrivateKey& key, const PrivateKeyText& text);

// Why a key text failed to decode with `code`, with the advice that fits
// what was given: `value` is the option's value, `option` the name of the
// private key's option, `key` the text read for it. A private key's
// characters are never shown.
std::string privateKeyFailure(engine::ErrorCode code, std::string_view option,
                              std::string_view value, const PrivateKeyText& key);
std::string publicKeyFailure(engine::ErrorCode code, std::string_view value);
