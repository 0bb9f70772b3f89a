/* The floor of each command: a static C program that takes the same
 * arguments as the command and makes the same libsodium calls, and nothing
 * else. What a command costs beyond this is the program's own.
 *
 *   floor keygen
 *   floor encrypt -sender-priv HEX -recipient-pub HEX -msg MESSAGE
 *   floor decrypt -recipient-priv HEX -sender-pub HEX -ciphertext HEX
 */
#include "floor_calls.h"


static int keygen(void) {
  unsigned char priv[32], pub[32];
  randombytes_buf(priv, sizeof priv);
  return crypto_scalarmult_base(pub, priv) != 0;
}

static int encrypt(const char *privHex, const char *pubHex, const char *message) {
  unsigned char priv[32], pub[32], key[32];
  unsigned char sealed[56 + 4096 + 16];
  const size_t length = strlen(message);
  if (length > 4096 || decodeKey(priv, privHex) != 0 || decodeKey(pub, pubHex) != 0) return 1;
  if (sealingKey(key, sealed, priv, pub) != 0) return 1;
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed + 56, NULL, (const unsigned char *)message,
                                             length, NULL, 0, NULL, sealed + 32, key);
  return 0;
}

static int decrypt(const char *privHex, const char *pubHex, const char *sealedHex) {
  unsigned char priv[32], pub[32], key[32];
  unsigned char sealed[56 + 4096 + 16], plaintext[4096];
  size_t length;
  if (decodeKey(priv, privHex) != 0 || decodeKey(pub, pubHex) != 0 ||
      sodium_hex2bin(sealed, sizeof sealed, sealedHex, strlen(sealedHex), NULL, &length, NULL) != 0 ||
      length < 72) {
    return 1;
  }
  if (openingKey(key, sealed, priv, pub) != 0) return 1;
  return crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext, NULL, NULL, sealed + 56, length - 56,
                                                    NULL, 0, sealed + 32, key) != 0;
}

int main(int argc, char **argv) {
  if (sodium_init() < 0 || argc < 2) return 1;
  if (strcmp(argv[1], "keygen") == 0) return keygen();
  if (argc == 8 && strcmp(argv[1], "encrypt") == 0) return encrypt(argv[3], argv[5], argv[7]);
  if (argc == 8 && strcmp(argv[1], "decrypt") == 0) return decrypt(argv[3], argv[5], argv[7]);
  return 2;
}
