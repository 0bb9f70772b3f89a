/*
 * Zeroes a secret's bytes through libsodium, and in a testing build first shows them to one
 * process-wide observer, if set.
 */
#include "secret.hpp"

#include <sodium.h>

namespace engine::internal {

#ifdef QUORVALINE_TESTING
namespace {
WipeObserver wipeObserver = nullptr;
}  // namespace

void SetWipeObserver(WipeObserver observer) { wipeObserver = observer; }
#endif

void Wipe(std::span<std::uint8_t> bytes) {
#ifdef QUORVALINE_TESTING
  if (wipeObserver) wipeObserver(bytes);
#endif
  sodium_memzero(bytes.data(), bytes.size());
}

}  // namespace engine::internal
