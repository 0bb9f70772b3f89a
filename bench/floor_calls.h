/* What both floors share: reading a key text and deriving the message key,
 * with the libsodium calls the engine makes. Included once by each floor. */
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

#endif
