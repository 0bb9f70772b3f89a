// Memory that holds a secret: private keys, shared secrets, and everything
// derived from them. Internal to the engine, its C interface, the program
// and their tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace engine::internal {

// Zeroes `bytes` in a way the optimiser may not remove.
void Wipe(std::span<std::uint8_t> bytes);

// Zeroes any object, such as a hash state, in the same way.
template <typename T>
void WipeObject(T& object) {
  Wipe({reinterpret_cast<std::uint8_t*>(&object), sizeof object});
}

// N secret bytes, wiped when they go out of scope on any path. Copies are
// wiped as they die too.
template <std::size_t N>
struct SecretBytes : std::array<std::uint8_t, N> {
  ~SecretBytes() { Wipe(*this); }
};

#ifdef QUORVALINE_TESTING
// Only in the engine built for the tests: the observer sees each buffer just
// before Wipe zeroes it.
using WipeObserver = void (*)(std::span<const std::uint8_t> bytes);
void SetWipeObserver(WipeObserver observer);
#endif

}  // namespace engine::internal
