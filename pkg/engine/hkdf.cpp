#include "hkdf.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <string>

namespace engine {
namespace {

using Block = std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES>;

// libsodium declares its pointers non-null, so empty inputs are not passed.
void Update(crypto_auth_hmacsha256_state& state, std::span<const std::uint8_t> bytes) {
  if (!bytes.empty()) crypto_auth_hmacsha256_update(&state, bytes.data(), bytes.size());
}

Block Extract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm) {
  static constexpr Block kSaltNotProvided{};  // HashLen zero bytes
  if (salt.empty()) salt = kSaltNotProvided;
  crypto_auth_hmacsha256_state state;
  Block prk;
  crypto_auth_hmacsha256_init(&state, salt.data(), salt.size());
  Update(state, ikm);
  crypto_auth_hmacsha256_final(&state, prk.data());
  return prk;
}

void Expand(const Block& prk, std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
  Block block;
  std::size_t blockLength = 0;
  for (std::uint8_t counter = 1; !out.empty(); ++counter) {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, prk.data(), prk.size());
    Update(state, std::span(block).first(blockLength));
    Update(state, info);
    Update(state, std::span(&counter, 1));
    crypto_auth_hmacsha256_final(&state, block.data());
    blockLength = block.size();
    const std::size_t taken = std::min(out.size(), block.size());
    std::copy_n(block.begin(), taken, out.begin());
    out = out.subspan(taken);
  }
}

}  // namespace

std::expected<void, Error> HkdfSha256(std::span<const std::uint8_t> ikm,
                                      std::span<const std::uint8_t> salt,
                                      std::span<const std::uint8_t> info,
                                      std::span<std::uint8_t> out) {
  if (out.size() > kHkdfMaxOutput) {
    return std::unexpected(Error("HKDF-SHA256 output of " + std::to_string(out.size()) +
                                 " bytes exceeds the limit of " + std::to_string(kHkdfMaxOutput)));
  }
  Expand(Extract(salt, ikm), info, out);
  return {};
}

}  // namespace engine
