/* What both floors share: reading a key text and the key schedule of either
 * side, with the libsodium calls the engine makes. Included once by each
 * floor. */
#ifndef QUORVALINE_FLOOR_CALLS_H
#define QUORVALINE_FLOOR_CALLS_H

#include <sodium.h>
#include <string.h>

static const char kLabel[] = "quorvaline-v1";

static int decodeKey(unsigned char key[32], const char *hex) {
  return sodium_hex2bin(key, 32, hex, strlen(hex), NULL, NULL, NULL);
}

/* HKDF-SHA256 for one 32-byte block: extract with the nonce as salt, then
 * expand with the label and the counter 1. */
static void deriveKey(unsigned char key[32], const unsigned char ikm[64],
                      const unsigned char nonce[24]) {
  unsigned char prk[32];
  const unsigned char counter = 1;
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, nonce, 24);
  crypto_auth_hmacsha256_update(&state, ikm, 64);
  crypto_auth_hmacsha256_final(&state, prk);
  crypto_auth_hmacsha256_init(&state, prk, sizeof prk);
  crypto_auth_hmacsha256_update(&state, (const unsigned char *)kLabel, sizeof kLabel - 1);
  crypto_auth_hmacsha256_update(&state, &counter, 1);
  crypto_auth_hmacsha256_final(&state, key);
}

/* The sealing side: a one-time key pair and a nonce drawn, the one-time
 * public key and the nonce written to the header, the message key derived.
 * Nonzero for a recipient key of small order. */
static int sealingKey(unsigned char key[32], unsigned char header[56], const unsigned char priv[32],
                      const unsigned char pub[32]) {
  unsigned char ephemeral[32], ikm[64];
  randombytes_buf(ephemeral, sizeof ephemeral);
  crypto_scalarmult_base(header, ephemeral);
  if (crypto_scalarmult(ikm, ephemeral, pub) != 0) return 1;
  if (crypto_scalarmult(ikm + 32, priv, pub) != 0) return 1;
  randombytes_buf(header + 32, 24);
  deriveKey(key, ikm, header + 32);
  return 0;
}

/* The opening side: the message key from a sealed message's header. Nonzero
 * for a key of small order. */
static int openingKey(unsigned char key[32], const unsigned char header[56],
                      const unsigned char priv[32], const unsigned char pub[32]) {
  unsigned char ikm[64];
  if (crypto_scalarmult(ikm, priv, header) != 0) return 1;
  if (crypto_scalarmult(ikm + 32, priv, pub) != 0) return 1;
  deriveKey(key, ikm, header + 32);
  return 0;
}

#endif
