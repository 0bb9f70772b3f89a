/* The floor of a large message: libsodium's AEAD alone, on the message in
 * memory. It seals a message of the given size and opens the result, each
 * into a buffer already written, so that no page fault, read or write falls
 * inside the timing, and prints the median of each call's times in seconds:
 *
 *   floor_large MIB [RUNS]     prints "encrypt SECONDS" and "decrypt SECONDS"
 *
 * A command that seals or opens that message costs this much at the least;
 * what it costs beyond it is reading, hexadecimal text, paging and writing.
 */
#include <sodium.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int byValue(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double median(double* times, int runs) {
  qsort(times, (size_t)runs, sizeof *times, byValue);
  return runs % 2 ? times[runs / 2] : (times[runs / 2 - 1] + times[runs / 2]) / 2;
}

int main(int argc, char** argv) {
  if (sodium_init() < 0 || argc < 2 || argc > 3) return 2;
  const size_t length = (size_t)strtoul(argv[1], NULL, 10) << 20;
  const int runs = argc == 3 ? atoi(argv[2]) : 5;
  unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES];
  unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES];
  unsigned char *message = malloc(length), *sealed = malloc(length + 16), *opened = malloc(length);
  double* sealing = malloc((size_t)runs * sizeof(double));
  double* opening = malloc((size_t)runs * sizeof(double));
  if (runs < 1 || !message || !sealed || !opened || !sealing || !opening) return 2;
  randombytes_buf(key, sizeof key);
  randombytes_buf(nonce, sizeof nonce);
  randombytes_buf(message, length);
  memset(sealed, 0, length + 16);
  memset(opened, 0, length);
  for (int i = 0; i < runs; ++i) {
    double start = now();
    crypto_aead_xchacha20poly1305_ietf_encrypt(sealed, NULL, message, length, NULL, 0, NULL, nonce,
                                               key);
    sealing[i] = now() - start;
    start = now();
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(opened, NULL, NULL, sealed, length + 16, NULL, 0,
                                                   nonce, key) != 0 ||
        memcmp(opened, message, length) != 0) {
      return 1;
    }
    opening[i] = now() - start;
  }
  printf("encrypt %.6f\ndecrypt %.6f\n", median(sealing, runs), median(opening, runs));
  return 0;
}
