// Error values for the engine and its callers.
//
// An Error is a code, which says what kind of failure it is, and a message,
// and it may wrap an inner Error. Its full text is the message, a colon, a
// blank and the inner error's full text, so a chain reads "outer words: inner
// words: innermost words". A wrapper has its inner error's code, so a caller
// acts on Code() and shows Text(). Errors are returned inside std::expected,
// never thrown.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {

// The kinds of failure a caller may act on.
enum class ErrorCode {
  kInvalidHex,            // a text that is not hexadecimal, or has an odd number of digits
  kInvalidSize,           // a key or a nonce of the wrong size
  kMessageTooShort,       // a sealed message shorter than its 56-byte header
  kAuthenticationFailed,  // a wrong recipient or sender key, or an altered message
  kLowOrderPoint,         // a public key of small order: the shared secret would be all zero
  kLibraryUnavailable,    // libsodium could not be initialised, so no random bytes either
  kOutputTooLong,         // more key derivation output than HKDF-SHA256 can give
};

class Error {
 public:
  Error(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}

  // An error whose own words are `words`, whose cause is `inner`, and whose
  // code is the inner error's.
  static Error Wrap(std::string_view words, Error inner);

  ErrorCode Code() const { return code_; }

  // This error's own words, without the inner error's text.
  const std::string& Message() const { return message_; }

  // The wrapped error, or nullptr when this error wraps nothing.
  const Error* Inner() const { return inner_.get(); }

  // The innermost error of the chain (this error itself when it wraps nothing).
  const Error& Root() const;

  // The full text: the words of every error in the chain joined by ": ".
  std::string Text() const;

 private:
  ErrorCode code_;
  std::string message_;
  std::shared_ptr<const Error> inner_;
};

}  // namespace engine
