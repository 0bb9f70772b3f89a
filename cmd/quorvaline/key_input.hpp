// A command's private key: its text from an option's value, from standard
// input or typed at a terminal, and the key decoded from it, with what came
// with it on standard input held to it.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "engine.hpp"
#include "memory.hpp"
#include "stdin.hpp"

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

// What a private key's failures are told by: the option it is given with,
// and the words of the line when its text does not decode.
struct PrivateKeyOption {
  std::string_view name;          // as "recipient-priv"
  std::string_view invalidWords;  // as "Invalid recipient private key"
};

// The private key of `text`, read for `option` given `value`, its text wiped
// once it has decoded; or the status of the failure, reported: "WORDS: WHY"
// when the text does not decode, and then, as a failure to read standard
// input, what is wrong with what follows the key there, or else a public key
// on keygen's third line that is not the key's own.
std::expected<engine::X25519PrivateKey, int> decodePrivateKey(const engine::Engine& e,
                                                              PrivateKeyText& text,
                                                              std::string_view value,
                                                              const PrivateKeyOption& option);
