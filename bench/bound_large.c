/* The least any command can take to seal or open a large message it reads
 * from standard input: read it into memory of its own, make the one AEAD
 * call, and write the result. Nothing else: no key agreement (a fixed key
 * and nonce), no hexadecimal text (the result and the sealed input are
 * bytes, half the size of the text), no wiping, and all of its memory in
 * large pages where the kernel gives them. Linked as the program is.
 *
 *   bound_large encrypt     seals standard input to standard output
 *   bound_large decrypt     opens what `encrypt` wrote; status 1 if it fails
 *
 * Its time over the floor's (floor_large.c: the AEAD alone, on bytes already
 * in memory) is what reading the message in and starting a process cost at
 * that size, for any command.
 */
#include <sodium.h>
#include <stdint.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#define LARGE_PAGE ((size_t)2 << 20)
#define CAPACITY (((size_t)64 << 20) + crypto_aead_xchacha20poly1305_ietf_ABYTES)

static const unsigned char key[crypto_aead_xchacha20poly1305_ietf_KEYBYTES] = {1};
static const unsigned char nonce[crypto_aead_xchacha20poly1305_ietf_NPUBBYTES] = {2};

/* Memory for CAPACITY bytes from a large page's boundary on. */
static unsigned char* reserve(void) {
  unsigned char* mapped = mmap(NULL, CAPACITY + LARGE_PAGE, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return NULL;
  unsigned char* aligned =
      (unsigned char*)(((uintptr_t)mapped + LARGE_PAGE - 1) & ~(uintptr_t)(LARGE_PAGE - 1));
  madvise(aligned, CAPACITY, MADV_HUGEPAGE);
  return aligned;
}

static size_t readAll(unsigned char* out, size_t room) {
  size_t size = 0;
  ssize_t got;
  while (size < room && (got = read(STDIN_FILENO, out + size, room - size)) > 0) size += got;
  return size;
}

static int writeAll(const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, size);
    if (written <= 0) return -1;
    bytes += written;
    size -= (size_t)written;
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2 || sodium_init() < 0) return 2;
  unsigned char* region = reserve();
  if (region == NULL) return 2;
  const size_t size = readAll(region, CAPACITY);
  unsigned long long result;
  if (strcmp(argv[1], "encrypt") == 0) {
    crypto_aead_xchacha20poly1305_ietf_encrypt(region, &result, region, size, NULL, 0, NULL, nonce,
                                               key);
  } else if (crypto_aead_xchacha20poly1305_ietf_decrypt(region, &result, NULL, region, size, NULL,
                                                        0, nonce, key) != 0) {
    return 1;
  }
  return writeAll(region, (size_t)result) == 0 ? 0 : 1;
}
