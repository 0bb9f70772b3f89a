// Opening never crashes and never succeeds on anything but the sealed
// message itself, or that message with only the top bit of byte 31 changed
// (X25519 ignores that bit of the one-time key).
//
// The first input byte chooses what is opened: when even, the rest of the
// input as it is; when odd, one mutation of a valid sealed message, read from
// the next bytes: kind (flip, truncate, append), position (two bytes, little
// endian), and the flip's mask or the appended bytes.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine.hpp"
#include "seal.hpp"

namespace {

using engine::Bytes;

engine::X25519PrivateKey keyFilledWith(std::uint8_t value) {
  engine::KeyBytes bytes;
  bytes.fill(value);
  return engine::X25519PrivateKey::FromBytes(bytes).value();
}

struct Fixture {
  engine::X25519PrivateKey sender = keyFilledWith(0x11);
  engine::X25519PrivateKey recipient = keyFilledWith(0x22);
  engine::X25519PublicKey senderPub = sender.PublicKey();
  Bytes plaintext = Bytes{'f', 'u', 'z', 'z'};
  Bytes sealed = makeSealed();

  Bytes makeSealed() const {
    const std::array<std::uint8_t, engine::kNonceSize> nonce{0x33};
    return engine::internal::SealWith(sender, recipient.PublicKey(), keyFilledWith(0x44), nonce,
                                      plaintext)
        .value();
  }
};

const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

Bytes mutate(const Bytes& sealed, const std::uint8_t* data, std::size_t size) {
  Bytes result = sealed;
  if (size < 4) return result;
  const std::size_t position = (data[1] | data[2] << 8) % sealed.size();
  switch (data[0] % 3) {
    case 0:
      result[position] ^= data[3];
      break;
    case 1:
      result.resize(position);
      break;
    default:
      result.insert(result.end(), data + 3, data + size);
      break;
  }
  return result;
}

// The only changes under which the message may still open.
bool mayOpen(const Bytes& candidate, const Bytes& sealed) {
  if (candidate.size() != sealed.size()) return false;
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    const std::uint8_t difference = candidate[i] ^ sealed[i];
    if (difference != 0 && !(i == 31 && difference == 0x80)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Fixture& f = fixture();
  const Bytes candidate =
      (data[0] & 1) == 0 ? Bytes(data + 1, data + size) : mutate(f.sealed, data + 1, size - 1);
  const auto opened = engine::Engine{}.Decrypt(f.recipient, f.senderPub, candidate);
  if (mayOpen(candidate, f.sealed)) {
    if (!opened || *opened != f.plaintext) std::abort();
  } else if (opened) {
    std::abort();
  }
  return 0;
}
