// The limits of what the package reads, those of the quorvaline program.
// What a text is, why one was refused and the words for it are the
// module's own (qv_is_text, qv_judge_text and qv_verdict_text).
import { MESSAGE_LIMIT, SEAL_OVERHEAD, SEALED_TEXT_PREFIX } from './capi.js';

/** The largest sealed message the program opens: that of the largest message. */
export const SEALED_LIMIT = MESSAGE_LIMIT + SEAL_OVERHEAD;
/** The longest sealed text the program reads: encrypt's line for the largest message, and "\r\n". */
export const SEALED_TEXT_LIMIT = SEALED_TEXT_PREFIX.length + 2 * SEALED_LIMIT + 2;
/** The longest key text the program reads: a key file of 1 MiB. */
export const KEY_TEXT_LIMIT = 1024 * 1024;
