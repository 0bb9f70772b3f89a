// Every call of the C interface that may work in place gives, in place and
// at any overlap it allows, what it gives into another buffer: the same
// status, length and bytes. Sealing draws its one-time key and nonce from a
// random source that starts again from the same seed for each call, so that
// a message sealed twice is sealed alike.
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quorvaline.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

using Bytes = std::vector<std::uint8_t>;

// The random source: a counter run through a mixing function, from 0 again
// each time `restart` is called.
std::uint64_t counter = 0;

void restart() { counter = 0; }

std::uint32_t nextRandom() {
  std::uint64_t x = ++counter * 0x9e3779b97f4a7c15u;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  return static_cast<std::uint32_t>(x ^ (x >> 31));
}

void fill(void* out, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(out);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(nextRandom());
}

const char* name() { return "fuzz"; }
std::uint32_t uniform(std::uint32_t bound) { return bound < 2 ? 0 : nextRandom() % bound; }
randombytes_implementation repeatable = {name, nextRandom, nullptr, uniform, fill, nullptr};

// What the fuzzer's bytes give, taken from the front.
struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t byte() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  Bytes rest() { return Bytes(data, data + size); }
};

struct Result {
  int status;
  std::size_t length;
  Bytes bytes;
  bool operator==(const Result&) const = default;
};

void toHex(const Bytes& bytes) {
  std::vector<char> apart(2 * bytes.size() + 1);
  const int status = qv_to_hex(apart.data(), apart.size(), bytes.data(), bytes.size());
  std::vector<char> inPlace(2 * bytes.size() + 1);
  std::copy(bytes.begin(), bytes.end(), inPlace.begin());
  check(qv_to_hex(inPlace.data(), inPlace.size(), reinterpret_cast<std::uint8_t*>(inPlace.data()),
                  bytes.size()) == status);
  check(status == QV_OK && inPlace == apart);
}

// The text as it is, or each byte made a digit of either case.
void fromHex(Bytes text, bool digits) {
  static constexpr char kDigits[] = "0123456789abcdefABCDEF";
  if (digits) {
    for (auto& c : text) c = static_cast<std::uint8_t>(kDigits[c % 22]);
  }
  const auto* hex = reinterpret_cast<const char*>(text.data());
  Result apart{0, 99, Bytes(text.size() / 2)};
  apart.status =
      qv_from_hex(apart.bytes.data(), apart.bytes.size(), &apart.length, hex, text.size());
  Bytes inPlace = text;
  Result same{0, 99, {}};
  same.status = qv_from_hex(inPlace.data(), text.size() / 2, &same.length,
                            reinterpret_cast<const char*>(inPlace.data()), text.size());
  same.bytes.assign(inPlace.begin(), inPlace.begin() + text.size() / 2);
  check(same == apart);
}

void publicKey(const std::uint8_t privateKey[QV_KEY_BYTES]) {
  std::uint8_t apart[QV_KEY_BYTES], inPlace[QV_KEY_BYTES];
  const int status = qv_public_key(apart, privateKey);
  std::memcpy(inPlace, privateKey, QV_KEY_BYTES);
  check(qv_public_key(inPlace, inPlace) == status);
  check(std::memcmp(inPlace, apart, QV_KEY_BYTES) == 0);
}

// Seals `plaintext` into another buffer, then with the plaintext at
// `plaintextAt` and the sealed bytes at `sealedAt` of one buffer.
Result seal(const Bytes& plaintext, std::size_t sealedAt, std::size_t plaintextAt,
            const std::uint8_t* sender, const std::uint8_t* recipient) {
  const std::size_t size = plaintext.size() + QV_SEAL_OVERHEAD;
  Result apart{0, 99, Bytes(size)};
  restart();
  apart.status = qv_seal(apart.bytes.data(), size, &apart.length, sender, recipient,
                         plaintext.data(), plaintext.size());
  Bytes buffer(std::max(sealedAt + size, plaintextAt + plaintext.size()));
  std::copy(plaintext.begin(), plaintext.end(), buffer.begin() + plaintextAt);
  Result shared{0, 99, {}};
  restart();
  shared.status = qv_seal(buffer.data() + sealedAt, size, &shared.length, sender, recipient,
                          buffer.data() + plaintextAt, plaintext.size());
  shared.bytes.assign(buffer.begin() + sealedAt, buffer.begin() + sealedAt + size);
  check(shared == apart);
  return apart;
}

// Opens `sealed` into another buffer, then with the sealed bytes at
// `sealedAt` and the plaintext at `plaintextAt` of one buffer.
Result open(const Bytes& sealed, std::size_t sealedAt, std::size_t plaintextAt,
            const std::uint8_t* recipient, const std::uint8_t* sender) {
  const std::size_t size = sealed.size() < QV_SEAL_OVERHEAD ? 0 : sealed.size() - QV_SEAL_OVERHEAD;
  Result apart{0, 99, Bytes(size)};
  apart.status = qv_open(apart.bytes.data(), size, &apart.length, recipient, sender, sealed.data(),
                         sealed.size());
  Bytes buffer(std::max(sealedAt + sealed.size(), plaintextAt + size) + 1);
  std::copy(sealed.begin(), sealed.end(), buffer.begin() + sealedAt);
  Result shared{0, 99, {}};
  shared.status = qv_open(buffer.data() + plaintextAt, size, &shared.length, recipient, sender,
                          buffer.data() + sealedAt, sealed.size());
  shared.bytes.assign(buffer.begin() + plaintextAt, buffer.begin() + plaintextAt + size);
  check(shared == apart);
  return apart;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  check(randombytes_set_implementation(&repeatable) == 0 && sodium_init() >= 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input{data, size};
  const std::uint8_t shape = input.byte();
  std::uint8_t sender[QV_KEY_BYTES], recipient[QV_KEY_BYTES];
  for (auto& b : sender) b = input.byte();
  for (auto& b : recipient) b = input.byte();
  // How far apart the two ends lie: from the same address to past each other.
  const std::size_t shift = input.byte() % 96, turn = input.byte() % 3;
  const Bytes rest = input.rest();

  toHex(rest);
  fromHex(rest, shape & 1);
  publicKey(sender);
  publicKey(recipient);
  std::uint8_t senderPublic[QV_KEY_BYTES], recipientPublic[QV_KEY_BYTES];
  check(qv_public_key(senderPublic, sender) == QV_OK);
  check(qv_public_key(recipientPublic, recipient) == QV_OK);

  // In place (the plaintext at sealed + 56), at the same address, and at any
  // other distance either way.
  const std::size_t places[][2] = {{0, QV_SEAL_OVERHEAD}, {0, 0}, {0, shift}, {shift, 0}};
  const auto [sealedAt, plaintextAt] = places[turn + (shape & 2 ? 1 : 0)];
  Result sealed = seal(rest, sealedAt, plaintextAt, sender, recipientPublic);
  if (sealed.status != QV_OK) return 0;
  // The message as sealed, or with one bit turned, or the input itself.
  if (shape & 4) sealed.bytes[(shape >> 3) % sealed.bytes.size()] ^= 1;
  const Bytes& toOpen = shape & 0x80 ? rest : sealed.bytes;
  const Result opened = open(toOpen, sealedAt, plaintextAt, recipient, senderPublic);
  if (!(shape & 0x84)) check(opened.status == QV_OK && opened.bytes == rest);
  return 0;
}
