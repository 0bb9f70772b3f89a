/* quorvaline: authenticated public-key encryption of short messages, the C
 * interface (C99).
 *
 * A sender seals a message to a recipient's X25519 public key with the
 * sender's X25519 private key; it opens only with the recipient's private key
 * and the sender's genuine public key. A sealed message is the plaintext plus
 * QV_SEAL_OVERHEAD bytes: a one-time public key, a nonce and a tag.
 *
 * Every function returns QV_OK (0) or a negative QV_ERR_* status; keys are
 * QV_KEY_BYTES bytes. The caller owns every buffer, and nothing is
 * allocated for it: outputs go into buffers it gives, with their capacity.
 * On failure no output buffer holds anything that could be taken for a
 * result: keys, sealed messages and plaintexts are zeroed (a capacity too
 * small is refused before anything is written), and every length written is
 * 0. The functions keep no state
 * and may run on any number of threads at once. Every secret they derive is
 * wiped before they return.
 */
#ifndef QUORVALINE_H
#define QUORVALINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QV_KEY_BYTES 32
#define QV_SEAL_OVERHEAD 72

enum qv_status {
  QV_OK = 0,
  QV_ERR_INVALID_HEX = -1,          /* not hexadecimal text (the C interface reads none) */
  QV_ERR_INVALID_SIZE = -2,         /* a key or a nonce of the wrong size */
  QV_ERR_MESSAGE_TOO_SHORT = -3,    /* shorter than the 56-byte header */
  QV_ERR_AUTHENTICATION = -4,       /* wrong keys, or an altered message */
  QV_ERR_LOW_ORDER_POINT = -5,      /* a public key of small order */
  QV_ERR_LIBRARY_UNAVAILABLE = -6,  /* libsodium could not be initialised */
  QV_ERR_OUTPUT_TOO_LONG = -7,      /* more key derivation output than HKDF can give */
  QV_ERR_BUFFER_TOO_SMALL = -8,     /* an output buffer's capacity is too small */
  QV_ERR_OUT_OF_MEMORY = -9         /* memory ran out while a failure was reported */
};

/* A new key pair, its private key drawn from the secure random source. */
int qv_keygen(uint8_t private_key[32], uint8_t public_key[32]);

/* The public key of any 32-byte private key. */
int qv_public_key(uint8_t public_key[32], const uint8_t private_key[32]);

/* Seals plaintext_len bytes at plaintext (which may be NULL when
 * plaintext_len is 0) into sealed, whose capacity must be at least
 * plaintext_len + QV_SEAL_OVERHEAD; sets *sealed_len to that length.
 * sealed may overlap plaintext in any way, the same address included: with
 * the plaintext at sealed + 56 it is sealed in place. On a failure other
 * than a capacity too small, the sealed bytes are zeroed, so plaintext that
 * lay in them is gone. */
int qv_seal(uint8_t *sealed, size_t sealed_capacity, size_t *sealed_len,
            const uint8_t sender_private[32], const uint8_t recipient_public[32],
            const uint8_t *plaintext, size_t plaintext_len);

/* Opens sealed_len bytes at sealed into plaintext, whose capacity must be at
 * least sealed_len - QV_SEAL_OVERHEAD (plaintext may be NULL when that is 0);
 * sets *plaintext_len. Succeeds only for an unaltered message sealed to the
 * holder of recipient_private by the holder of the private key of
 * sender_public. plaintext may overlap sealed in any way, the same address
 * included: at sealed + 56 the message opens in place. On a failure other
 * than a capacity too small, the plaintext_len bytes the plaintext would
 * take are zeroed, so sealed bytes that lay in them are gone. */
int qv_open(uint8_t *plaintext, size_t plaintext_capacity, size_t *plaintext_len,
            const uint8_t recipient_private[32], const uint8_t sender_public[32],
            const uint8_t *sealed, size_t sealed_len);

/* A short English description of a status, "unknown status" for any other
 * value; never NULL. */
const char *qv_status_text(int status);

/* The library's version, "MAJOR.MINOR.PATCH". */
const char *qv_version(void);

#ifdef __cplusplus
}
#endif

#endif /* QUORVALINE_H */
