/* The floor of a large message: a static C program that makes the libsodium
 * calls of encrypt or decrypt with the message on standard input, reading
 * the input in one pass into one buffer and writing the result with one
 * write, and doing nothing else. Its hexadecimal codec is the plain
 * table-driven one, the quickest to write. What a command costs beyond this
 * on a large message is the program's own.
 *
 *   floor_large encrypt PRIVATE-HEX PUBLIC-HEX < message > sealed-text
 *   floor_large decrypt PRIVATE-HEX PUBLIC-HEX < sealed-text > plaintext
 */
#include "floor_calls.h"
#include <stdlib.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

static const size_t kLimit = ((size_t)64 << 20) * 2 + 200;

static const char kDigits[] = "0123456789abcdef";

static void toHex(char *text, const unsigned char *bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    text[2 * i] = kDigits[bytes[i] >> 4];
    text[2 * i + 1] = kDigits[bytes[i] & 15];
  }
}

static int nibble(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/* Decodes `size` digits into bytes; nonzero when one is not a digit. */
static int fromHex(unsigned char *bytes, const char *text, size_t size) {
  static signed char values[256];
  if (values['1'] == 0) {
    for (int c = 0; c < 256; ++c) values[c] = (signed char)nibble((unsigned char)c);
  }
  int bad = size % 2;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const int high = values[(unsigned char)text[i]], low = values[(unsigned char)text[i + 1]];
    bad |= (high | low) < 0;
    bytes[i / 2] = (unsigned char)(high << 4 | low);
  }
  return bad;
}


/* All of standard input in one buffer, read straight into it. */
static unsigned char *readInput(size_t *size) {
  unsigned char *input = malloc(kLimit);
  ssize_t got;
  *size = 0;
  if (input == NULL) return NULL;
  while ((got = read(0, input + *size, kLimit - *size)) > 0) *size += (size_t)got;
  return got < 0 ? NULL : input;
}

static int writeAll(const struct iovec *pieces, int count) {
  return writev(1, pieces, count) < 0;
}

static int encrypt(const char *privHex, const char *pubHex) {
  unsigned char priv[32], pub[32], key[32];
  size_t length;
  unsigned char *message = readInput(&length);
  unsigned char *sealed = message ? malloc(length + 72) : NULL;
  char *text = sealed ? malloc(2 * (length + 72) + 1) : NULL;
  if (text == NULL || decodeKey(priv, privHex) != 0 || decodeKey(pub, pubHex) != 0) return 1;
  if (sealingKey(key, sealed, priv, pub) != 0) return 1;
  crypto_aead_xchacha20poly1305_ietf_encrypt(sealed + 56, NULL, message, length, NULL, 0, NULL,
                                             sealed + 32, key);
  toHex(text, sealed, length + 72);
  struct iovec pieces[] = {{"Ciphertext: ", 12}, {text, 2 * (length + 72)}, {"\n", 1}};
  return writeAll(pieces, 3);
}

static int decrypt(const char *privHex, const char *pubHex) {
  unsigned char priv[32], pub[32], key[32];
  size_t size, length;
  unsigned char *input = readInput(&size);
  unsigned char *sealed = input ? malloc(size / 2 + 1) : NULL;
  unsigned char *plaintext = sealed ? malloc(size / 2 + 1) : NULL;
  const char *text = (const char *)input;
  if (plaintext == NULL || decodeKey(priv, privHex) != 0 || decodeKey(pub, pubHex) != 0) return 1;
  if (size >= 12 && memcmp(text, "Ciphertext: ", 12) == 0) text += 12, size -= 12;
  if (size > 0 && text[size - 1] == '\n') --size;
  length = size / 2;
  if (fromHex(sealed, text, size) != 0 || length < 72) return 1;
  if (openingKey(key, sealed, priv, pub) != 0) return 1;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(plaintext, NULL, NULL, sealed + 56, length - 56,
                                                 NULL, 0, sealed + 32, key) != 0) {
    return 1;
  }
  struct iovec pieces[] = {{"Plaintext: ", 11}, {plaintext, length - 72}, {"\n", 1}};
  return writeAll(pieces, 3);
}

int main(int argc, char **argv) {
  if (sodium_init() < 0 || argc != 4) return 2;
  if (strcmp(argv[1], "encrypt") == 0) return encrypt(argv[2], argv[3]);
  if (strcmp(argv[1], "decrypt") == 0) return decrypt(argv[2], argv[3]);
  return 2;
}
