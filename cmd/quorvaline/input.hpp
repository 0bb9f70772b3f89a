// What standard input may hold: a private key, a sealed message, or both,
// each as the tool itself writes them, so that one run's output is the next
// run's input.
#pragma once

#include <expected>
#include <string>
#include <string_view>

// The private key text of a key file: the text on the "Private Key: " line
// when `input` is all that keygen writes ("Generated KeyPair:", "Private
// Key: ", "Public Key:  "); any other input less one trailing "\n" or
// "\r\n".
std::string_view privateKeyTextOf(std::string_view input);

// The sealed message text of what encrypt writes: `input` less one trailing
// newline and a leading "Ciphertext: ".
std::string_view sealedTextOf(std::string_view input);

struct KeyAndSealedText {
  std::string_view keyText;
  std::string_view sealedText;
};

// Splits input that holds a private key and then a sealed message. The key
// is the first line or, when that line is "Generated KeyPair:", the private
// key of the three lines keygen writes; everything after it is the sealed
// message, read as sealedTextOf reads it. Lines end in "\n" or "\r\n". Fails,
// with the reason, when nothing follows the key or the three lines are cut
// short.
std::expected<KeyAndSealedText, std::string> splitKeyAndSealed(std::string_view input);
