// Error values for the engine and its callers.
//
// An Error is a message that may wrap an inner Error. Its full text is the
// message, a colon, a blank and the inner error's full text, so a chain reads
// "outer words: inner words: innermost words". Errors are returned inside
// std::expected, never thrown.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  // An error whose own words are `words` and whose cause is `inner`.
  static Error Wrap(std::string_view words, Error inner);

  // This error's own words, without the inner error's text.
  const std::string& Message() const { return message_; }

  // The wrapped error, or nullptr when this error wraps nothing.
  const Error* Inner() const { return inner_.get(); }

  // The innermost error of the chain (this error itself when it wraps nothing).
  const Error& Root() const;

  // The full text: the words of every error in the chain joined by ": ".
  std::string Text() const;

 private:
  std::string message_;
  std::shared_ptr<const Error> inner_;
};

}  // namespace engine
