// The C interface's numbers, names and sizes as pkg/capi/quorvaline.h
// defines them: the package's one copy, which tests/hint_names_test.py
// holds to the header, so that a status, hint or size changed there fails
// until it is changed here too.

/** The C interface's statuses, by their names there less QV_ERR_. */
export const Status = Object.freeze({
  OK: 0,
  INVALID_HEX: -1,
  INVALID_SIZE: -2,
  MESSAGE_TOO_SHORT: -3,
  AUTHENTICATION: -4,
  LOW_ORDER_POINT: -5,
  LIBRARY_UNAVAILABLE: -6,
  OUTPUT_TOO_LONG: -7,
  BUFFER_TOO_SMALL: -8,
  OUT_OF_MEMORY: -9,
  INVALID_ARGUMENT: -10,
});

// The C interface's hints, by their names there less QV_HINT_, numbered
// from 0: what a refused text seems to be instead.
export const hintNames = Object.freeze(['NONE', 'FILE_NAME', 'WHOLE_KEYGEN_LINE', 'KEYGEN_FIRST_LINE',
  'KEYGEN_PRIVATE_LINE', 'KEYGEN_PUBLIC_LINE', 'KEYGEN_CUT_SHORT', 'ENCRYPT_LINE', 'SEALED_WHERE_KEY',
  'CHARACTER_BEFORE_KEY', 'NO_BREAK_AFTER_KEY', 'UTF8_MARK', 'UTF16_NOT_ASCII', 'UTF16_WITHOUT_MARK', 'UTF32',
  'NOT_ASCII', 'NOT_TEXT', 'CUT_IN_CHARACTER', 'NOT_ITS_OWN_PUBLIC_KEY']);

// The kinds of text the C interface judges, by their names there less QV_TEXT_.
export const TextKind = Object.freeze({ PRIVATE_KEY: 1, PUBLIC_KEY: 2, SEALED: 3 });

// A sealed message: the one-time public key, the nonce, the sealed
// plaintext and its tag.
export const KEY_BYTES = 32;
export const NONCE_BYTES = 24;
export const TAG_BYTES = 16;
export const HEADER_BYTES = KEY_BYTES + NONCE_BYTES;
export const SEAL_OVERHEAD = HEADER_BYTES + TAG_BYTES;
/** What encrypt writes before a sealed message's digits on its line. */
export const SEALED_TEXT_PREFIX = 'Ciphertext: ';
/** The largest message the quorvaline program seals and opens (QV_MESSAGE_LIMIT). */
export const MESSAGE_LIMIT = 64 * 1024 * 1024;
