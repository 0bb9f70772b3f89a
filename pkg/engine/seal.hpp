// Sealing with the one-time key and the nonce given, for the tests and the
// vector generator alone: only the engine built for them (QUORVALINE_TESTING,
// the target engine_testing) has it; the installed library does not. Never
// seal two messages with the same one-time key and nonce.
#pragma once

#include <span>

#include "engine.hpp"

namespace engine::internal {

std::expected<Bytes, ErrorCode> SealWith(const X25519PrivateKey& senderPriv,
                                     const X25519PublicKey& recipientPub,
                                     const X25519PrivateKey& ephemeralPriv,
                                     std::span<const std::uint8_t, kNonceSize> nonce,
                                     std::span<const std::uint8_t> plaintext);

}  // namespace engine::internal
