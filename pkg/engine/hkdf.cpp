/*
 * Derives key material in two passes of HMAC-SHA256: Extract condenses the input key and salt into
 * one 32-byte key, and Expand runs a chain of HMACs under it until the output is full. HkdfSha256
 * checks the size first, since Expand counts blocks in a single byte.
 */
#include "hkdf.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <string>

#include "secret.hpp"

namespace engine {
namespace {

// The pseudorandom key and each block of output are secrets.
using Block = internal::SecretBytes<crypto_auth_hmacsha256_BYTES>;

// One HMAC-SHA256 computation, whose state, which holds its key, is wiped
// when it ends.
class Hmac {
 public:
  explicit Hmac(std::span<const std::uint8_t> key) {
    crypto_auth_hmacsha256_init(&state_, key.data(), key.size());
  }
  ~Hmac() { internal::WipeObject(state_); }
  // Not copyable, so the keyed state stays in one object, whose destructor wipes it.
  Hmac(const Hmac&) = delete;
  Hmac& operator=(const Hmac&) = delete;

  // libsodium declares its pointers non-null, so empty inputs are not passed.
  void Update(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty()) crypto_auth_hmacsha256_update(&state_, bytes.data(), bytes.size());
  }
  void Final(Block& out) { crypto_auth_hmacsha256_final(&state_, out.data()); }

 private:
  crypto_auth_hmacsha256_state state_;
};

void Extract(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm, Block& prk) {
  static constexpr std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES>
      kSaltNotProvided{};  // HashLen zero bytes
  // HMAC pads a short key with zeros, so 32 zero bytes act as an empty key would, and init gets a
  // real address.
  if (salt.empty()) salt = kSaltNotProvided;
  Hmac hmac(salt);
  hmac.Update(ikm);
  hmac.Final(prk);
}

void Expand(const Block& prk, std::span<const std::uint8_t> info, std::span<std::uint8_t> out) {
  Block block;
  std::size_t blockLength = 0;
  // At the limit of 8160 bytes the last block uses counter 255; the increment then wraps to 0, but
  // `out` is empty and the loop ends.
  for (std::uint8_t counter = 1; !out.empty(); ++counter) {
    Hmac hmac(prk);
    // Each block hashes the one before it; on the first round the length is 0 and nothing is
    // hashed.
    hmac.Update(std::span(block).first(blockLength));
    hmac.Update(info);
    hmac.Update(std::span(&counter, 1));
    hmac.Final(block);
    blockLength = block.size();
    // The last block may be cut: 42 bytes take 32 from the first and 10 from the second.
    const std::size_t taken = std::min(out.size(), block.size());
    std::copy_n(block.begin(), taken, out.begin());
    out = out.subspan(taken);
  }
}

}  // namespace

std::expected<void, ErrorCode> HkdfSha256(std::span<const std::uint8_t> ikm,
                                          std::span<const std::uint8_t> salt,
                                          std::span<const std::uint8_t> info,
                                          std::span<std::uint8_t> out) {
  if (out.size() > kHkdfMaxOutput) return std::unexpected(ErrorCode::kInvalidSize);
  Block prk;
  Extract(salt, ikm, prk);
  Expand(prk, info, out);
  return {};
}

}  // namespace engine
