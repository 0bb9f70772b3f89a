/* Seals a message from Alice to Bob through the C interface, opens it as
 * Bob, and shows that an altered copy does not open. Where the library is
 * installed:
 *   cc -std=c99 main.c $(pkg-config --cflags --libs quorvaline)
 * and from the Windows zip's folder, as its README.txt says.
 */
#include <quorvaline/quorvaline.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  uint8_t alice[QV_KEY_BYTES], alice_public[QV_KEY_BYTES];
  uint8_t bob[QV_KEY_BYTES], bob_public[QV_KEY_BYTES];
  const char *message = "hello from C";
  const size_t message_len = strlen(message);
  uint8_t sealed[64 + QV_SEAL_OVERHEAD];
  uint8_t opened[64];
  size_t sealed_len, opened_len;
  int status;

  if ((status = qv_keygen(alice, alice_public)) != QV_OK ||
      (status = qv_keygen(bob, bob_public)) != QV_OK) {
    fprintf(stderr, "keygen failed: %s\n", qv_status_text(status));
    return 1;
  }
  status = qv_seal(sealed, sizeof sealed, &sealed_len, alice, bob_public,
                   (const uint8_t *)message, message_len);
  if (status != QV_OK) {
    fprintf(stderr, "sealing failed: %s\n", qv_status_text(status));
    return 1;
  }
  status = qv_open(opened, sizeof opened, &opened_len, bob, alice_public, sealed, sealed_len);
  if (status != QV_OK) {
    fprintf(stderr, "opening failed: %s\n", qv_status_text(status));
    return 1;
  }
  printf("quorvaline %s sealed %zu bytes as %zu\n", qv_version(), message_len, sealed_len);
  printf("opened: %.*s\n", (int)opened_len, (const char *)opened);

  sealed[60] ^= 1;
  status = qv_open(opened, sizeof opened, &opened_len, bob, alice_public, sealed, sealed_len);
  if (status != QV_ERR_AUTHENTICATION || opened_len != 0) {
    printf("altered copy: not refused as unauthenticated\n");
    return 1;
  }
  printf("altered copy: %s\n", qv_status_text(status));
  return 0;
}
