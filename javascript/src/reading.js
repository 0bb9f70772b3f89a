// The limits of what the package reads, those of the quorvaline program.
// What a text is, why one was refused and the words for it are the
// module's own (qv_is_text, qv_judge_text and qv_verdict_text).

export const KEY_BYTES = 32;
export const SEAL_OVERHEAD = 72;
/** The largest message the quorvaline program seals and opens (QV_MESSAGE_LIMIT). */
export const MESSAGE_LIMIT = 64 * 1024 * 1024;
const SEALED_PREFIX = 'Ciphertext: ';
/** The longest sealed text the program reads: encrypt's line for the largest message, and "\r\n". */
export const SEALED_TEXT_LIMIT = SEALED_PREFIX.length + 2 * (MESSAGE_LIMIT + SEAL_OVERHEAD) + 2;
/** The longest key text the program reads: a key file of 1 MiB. */
export const KEY_TEXT_LIMIT = 1024 * 1024;
