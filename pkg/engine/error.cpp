/*
 * Chains errors by wrapping, outermost words first; Root and Text walk inward until no inner error
 * is left.
 */
#include "error.hpp"

namespace engine {

Error Error::Wrap(std::string_view words, Error inner) {
  // Reads the code before inner is moved from below.
  Error outer{inner.Code(), std::string(words)};
  outer.inner_ = std::make_shared<const Error>(std::move(inner));
  return outer;
}

const Error& Error::Root() const {
  const Error* error = this;
  while (error->inner_) error = error->inner_.get();
  return *error;
}

std::string Error::Text() const {
  std::string text = message_;
  // "a" wrapped around "b" gives "a: b".
  for (const Error* error = inner_.get(); error; error = error->inner_.get()) {
    text += ": ";
    text += error->message_;
  }
  return text;
}

}  // namespace engine
