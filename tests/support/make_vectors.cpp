// Writes the sealed-message vectors as JSON to standard output; see
// scripts/make-vectors.
#include <cstdio>

#include "format_vectors.hpp"

int main() {
  const std::string text = makeFormatVectors().dump(2) + "\n";
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
}
