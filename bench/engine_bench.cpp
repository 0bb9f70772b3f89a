// The engine against a floor that makes the same libsodium calls directly:
// whatever the engine adds on top of its primitives shows as the difference.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine.hpp"
#include "hex.hpp"
#include "quorvaline.h"

namespace {

using engine::Bytes;

// Two fixed key pairs for the benchmarks. Members are initialised in the order of their
// declaration, so each private key must stay above the public key computed from it.
struct Keys {
  engine::X25519PrivateKey sender = make(0x11);
  engine::X25519PrivateKey recipient = make(0x22);
  engine::X25519PublicKey senderPub = sender.PublicKey();
  engine::X25519PublicKey recipientPub = recipient.PublicKey();

  static engine::X25519PrivateKey make(std::uint8_t fill) {
    engine::KeyBytes bytes;
    bytes.fill(fill);
    return engine::X25519PrivateKey::FromBytes(bytes).value();
  }
};

// Built on the first call and shared from then on, so later calls cost no key generation.
const Keys& keys() {
  static const Keys instance;
  return instance;
}

// The size comes from the benchmark's registered argument: with Arg(64) this gives 64 bytes of
// 'p'.
Bytes plaintextOf(benchmark::State& state) {
  return Bytes(static_cast<std::size_t>(state.range(0)), 'p');
}

// HKDF-SHA256 written out as two HMACs: the first, keyed with the nonce as salt, condenses both
// shared secrets into prk; the second expands prk into the key. One HMAC output is 32 bytes, just
// the key's size, so a single expansion round is enough.
void deriveKeyDirectly(const std::uint8_t ikm[64], const std::uint8_t* nonce,
                       std::uint8_t key[32]) {
  std::uint8_t prk[32];
  crypto_auth_hmacsha256_state hmac;
  crypto_auth_hmacsha256_init(&hmac, nonce, engine::kNonceSize);
  crypto_auth_hmacsha256_update(&hmac, ikm, 64);
  crypto_auth_hmacsha256_final(&hmac, prk);
  // The same state starts afresh here, now keyed with prk, so it must follow the final call that
  // fills prk.
  crypto_auth_hmacsha256_init(&hmac, prk, sizeof prk);
  crypto_auth_hmacsha256_update(
      &hmac, reinterpret_cast<const std::uint8_t*>(engine::kKeyDerivationLabel.data()),
      engine::kKeyDerivationLabel.size());
  // HKDF numbers its output blocks from 1, and the first block has no earlier block to hash before
  // the label.
  const std::uint8_t counter = 1;
  crypto_auth_hmacsha256_update(&hmac, &counter, 1);
  crypto_auth_hmacsha256_final(&hmac, key);
}

// Builds the message as one-time public key (bytes 0 to 31), nonce (32 to 55), then ciphertext
// with its 16-byte tag: 64 bytes of plaintext take 56 + 64 + 16 = 136. Gives an empty result if a
// key agreement fails.
Bytes sealDirectly(const Bytes& plaintext) {
  const Keys& k = keys();
  std::uint8_t ephemeral[32], ephemeralPub[32], ikm[64], nonce[24], key[32];
  randombytes_buf(ephemeral, sizeof ephemeral);
  crypto_scalarmult_base(ephemeralPub, ephemeral);
  // The one-time secret fills the first half of ikm and the sender's the second. openDirectly
  // fills the halves in the same order; swapping them on one side alone would give a different key
  // and fail the opening.
  if (crypto_scalarmult(ikm, ephemeral, k.recipientPub.Bytes().data()) != 0 ||
      crypto_scalarmult(ikm + 32, k.sender.Bytes().data(), k.recipientPub.Bytes().data()) != 0) {
    return {};
  }
  // Used twice: as the salt of the key derivation and as the AEAD's nonce.
  randombytes_buf(nonce, sizeof nonce);
  deriveKeyDirectly(ikm, nonce, key);
  Bytes sealed(engine::kSealOverhead + plaintext.size());
  std::memcpy(sealed.data(), ephemeralPub, 32);
  std::memcpy(sealed.data() + 32, nonce, 24);
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + 56, nullptr, plaintext.data(),
                                             plaintext.size(), nullptr, 0, nullptr, nonce, key);
  return sealed;
}

// Reaches sealDirectly's two secrets from the other side, pairing the recipient's private key
// first with the one-time public key at the front of the message, then with the sender's. The
// input must hold at least kSealOverhead bytes, since the header is read and the size subtracted
// without a check.
Bytes openDirectly(const Bytes& sealed) {
  const Keys& k = keys();
  std::uint8_t ikm[64], key[32];
  if (crypto_scalarmult(ikm, k.recipient.Bytes().data(), sealed.data()) != 0 ||
      crypto_scalarmult(ikm + 32, k.recipient.Bytes().data(), k.senderPub.Bytes().data()) != 0) {
    return {};
  }
  deriveKeyDirectly(ikm, sealed.data() + 32, key);
  Bytes plaintext(sealed.size() - engine::kSealOverhead);
  // Nonzero when the tag does not match. The empty result then looks the same as an opened empty
  // message.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext.data(), nullptr, nullptr,
                                                 sealed.data() + 56, sealed.size() - 56, nullptr, 0,
                                                 sealed.data() + 32, key) != 0) {
    return {};
  }
  return plaintext;
}

void BM_Encrypt(benchmark::State& state) {
  const Keys& k = keys();
  const Bytes plaintext = plaintextOf(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::Engine{}.Encrypt(k.sender, k.recipientPub, plaintext));
  }
  // Counts plaintext bytes, not sealed ones, here and in the floor, so that their rates compare
  // directly.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EncryptFloor(benchmark::State& state) {
  const Bytes plaintext = plaintextOf(state);
  for (auto _ : state) benchmark::DoNotOptimize(sealDirectly(plaintext));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Decrypt(benchmark::State& state) {
  const Keys& k = keys();
  // Sealed once, ahead of the loop, so that only opening is timed.
  const Bytes sealed =
      engine::Engine{}.Encrypt(k.sender, k.recipientPub, plaintextOf(state)).value();
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::Engine{}.Decrypt(k.recipient, k.senderPub, sealed));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecryptFloor(benchmark::State& state) {
  const Bytes sealed = sealDirectly(plaintextOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(openDirectly(sealed));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The C interface seals into and opens into buffers the caller keeps.
void BM_QvSeal(benchmark::State& state) {
  const Keys& k = keys();
  const Bytes plaintext = plaintextOf(state);
  Bytes sealed(plaintext.size() + QV_SEAL_OVERHEAD);
  std::size_t length;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv_seal(sealed.data(), sealed.size(), &length, k.sender.Bytes().data(),
                                     k.recipientPub.Bytes().data(), plaintext.data(),
                                     plaintext.size()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_QvOpen(benchmark::State& state) {
  const Keys& k = keys();
  // Sealed by the direct calls but opened by qv_open, so both must agree on layout, label and
  // order of secrets for the loop to time a successful opening.
  const Bytes sealed = sealDirectly(plaintextOf(state));
  Bytes plaintext(sealed.size() - QV_SEAL_OVERHEAD);
  std::size_t length;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qv_open(plaintext.data(), plaintext.size(), &length,
                                     k.recipient.Bytes().data(), k.senderPub.Bytes().data(),
                                     sealed.data(), sealed.size()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_HexEncode(benchmark::State& state) {
  const Bytes bytes = plaintextOf(state);
  for (auto _ : state) benchmark::DoNotOptimize(engine::HexEncode(bytes));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_HexDecode(benchmark::State& state) {
  const std::string text = engine::HexEncode(plaintextOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(engine::HexDecode(text));
  // Counts decoded bytes: for Arg(64) the text read is 128 digits long, yet 64 bytes are reported,
  // as in BM_HexEncode.
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecodePrivateKey(benchmark::State& state) {
  // 64 digits decode to 32 bytes, the length of an X25519 key.
  const std::string text(64, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(engine::Engine{}.DecodePrivateKey(text));
}

// The unit of the fixed cost: sealDirectly makes two of these and one base multiplication,
// openDirectly two of these.
void BM_X25519(benchmark::State& state) {
  const Keys& k = keys();
  std::uint8_t shared[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        crypto_scalarmult(shared, k.sender.Bytes().data(), k.recipientPub.Bytes().data()));
  }
}

void BM_X25519Base(benchmark::State& state) {
  const Keys& k = keys();
  std::uint8_t pub[32];
  for (auto _ : state) {
    benchmark::DoNotOptimize(crypto_scalarmult_base(pub, k.sender.Bytes().data()));
  }
}

BENCHMARK(BM_Encrypt)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_EncryptFloor)->Arg(64)->Arg(4096)->Arg(65536);
BENCHMARK(BM_Decrypt)->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_DecryptFloor)->Arg(64)->Arg(4096)->Arg(65536);
// Messages of 1 MiB too: scripts/bench/python and scripts/bench/javascript
// set the Python and JavaScript packages beside them.
BENCHMARK(BM_QvSeal)->Arg(64)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_QvOpen)->Arg(64)->Arg(65536)->Arg(1 << 20);
BENCHMARK(BM_HexEncode)->Arg(64)->Arg(65536);
BENCHMARK(BM_HexDecode)->Arg(64)->Arg(65536);
BENCHMARK(BM_DecodePrivateKey);
BENCHMARK(BM_X25519);
BENCHMARK(BM_X25519Base);

}  // namespace

// Defines main, which runs the benchmarks that the lines above registered during static
// initialisation.
BENCHMARK_MAIN();
