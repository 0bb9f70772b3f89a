// Reading standard input as a key file, a sealed message, or both: never a
// crash, every text a part of the input, a key text with no line break in
// it, and what the tool writes read back exactly. The input also supplies a
// key text and a sealed text, which are framed as keygen and encrypt frame
// them and must come back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "input.hpp"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

bool within(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// `text` with every line break taken out, so that it fits on one line.
std::string oneLine(std::string_view text) {
  std::string line;
  for (char c : text) {
    if (c != '\n' && c != '\r') line += c;
  }
  return line;
}

void checkArbitrary(std::string_view input) {
  const std::string_view key = privateKeyTextOf(input);
  const std::string_view sealed = sealedTextOf(input);
  check(within(key, input) && within(sealed, input));
  if (auto split = splitKeyAndSealed(input)) {
    check(within(split->keyText, input) && within(split->sealedText, input));
    check(split->keyText.find('\n') == std::string_view::npos);
    check(input.find('\n') != std::string_view::npos);  // a line ended the key
  }
}

void checkRoundTrip(std::string_view input) {
  const std::size_t half = input.size() / 2;
  const std::string key = oneLine(input.substr(0, half));
  const std::string sealed = oneLine(input.substr(half)) + "0";  // never empty
  if (key == "Generated KeyPair:" || sealed.starts_with("Ciphertext: ")) return;

  const std::string keyFile =
      "Generated KeyPair:\nPrivate Key: " + key + "\nPublic Key:  " + sealed + "\n";
  check(privateKeyTextOf(keyFile) == key);
  check(sealedTextOf("Ciphertext: " + sealed + "\n") == sealed);
  for (const std::string& both : {key + "\n" + sealed, key + "\r\nCiphertext: " + sealed + "\r\n",
                                  keyFile + "Ciphertext: " + sealed + "\n"}) {
    auto split = splitKeyAndSealed(both);
    check(split && split->keyText == key && split->sealedText == sealed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkArbitrary(input);
  checkRoundTrip(input);
  return 0;
}
