// The engine's verdict on a text given where a key or a sealed message goes,
// through the C interface (qv_judge_text and qv_verdict_text): whether it
// reads, and if not why, where, the character that may be shown, and what
// it most likely is instead, with the program's words for it. The page
// words its refusals from these; it judges no text itself.

export const TEXT_KIND = Object.freeze({ privateKey: 1, publicKey: 2, sealed: 3 });
/** The hints of the C interface's qv_hint, by name. */
export const HINT = Object.freeze({
  NONE: 0, FILE_NAME: 1, WHOLE_KEYGEN_LINE: 2, KEYGEN_FIRST_LINE: 3, KEYGEN_PRIVATE_LINE: 4,
  KEYGEN_PUBLIC_LINE: 5, KEYGEN_CUT_SHORT: 6, ENCRYPT_LINE: 7, SEALED_WHERE_KEY: 8,
  CHARACTER_BEFORE_KEY: 9, NO_BREAK_AFTER_KEY: 10, UTF8_MARK: 11, UTF16_NOT_ASCII: 12,
  UTF16_WITHOUT_MARK: 13, UTF32: 14, NOT_ASCII: 15, NOT_TEXT: 16, CUT_IN_CHARACTER: 17,
  NOT_ITS_OWN_PUBLIC_KEY: 18,
});

// struct qv_verdict in wasm32: six 4-byte fields.
const VERDICT_BYTES = 24;
const encoder = new TextEncoder();

/**
 * The verdict on `text`, a string or bytes, as a text of `kind`: { status,
 * position, character (a string, or null), length, hint, words }, status 0
 * when it reads. The text's copy in the module is zeroed before it returns.
 */
export function judge(wasm, kind, text) {
  const length = typeof text === 'string' ? 3 * text.length : text.length;
  const at = wasm.malloc(VERDICT_BYTES + length + 4) >>> 0;
  if (at === 0) throw new Error('out of memory');
  const textAt = at + VERDICT_BYTES + 4;
  const memory = () => new Uint8Array(wasm.memory.buffer);
  const words = () => new DataView(wasm.memory.buffer);
  try {
    const written = typeof text === 'string'
      ? encoder.encodeInto(text, memory().subarray(textAt, textAt + length)).written
      : (memory().set(text, textAt), length);
    wasm.qv_judge_text(at, kind, textAt, written);
    const field = (n) => words().getInt32(at + 4 * n, true);
    const verdict = {
      status: field(1), position: field(2) >>> 0, character: field(3) < 0 ? null : String.fromCharCode(field(3)),
      length: field(4) >>> 0, hint: field(5), words: '',
    };
    if (verdict.status !== 0) {
      const lengthAt = at + VERDICT_BYTES;
      wasm.qv_verdict_text(0, 0, lengthAt, at);
      const size = words().getUint32(lengthAt, true) + 1;
      const wordsAt = wasm.malloc(size) >>> 0;
      if (wordsAt === 0) throw new Error('out of memory');
      wasm.qv_verdict_text(wordsAt, size, lengthAt, at);
      verdict.words = new TextDecoder().decode(memory().subarray(wordsAt, wordsAt + size - 1));
      wasm.free(wordsAt);
    }
    return verdict;
  } finally {
    // The text, and the stack, where the module left what it worked on.
    memory().fill(0, at, at + VERDICT_BYTES + length + 4);
    memory().fill(0, wasm.__stack_low.value >>> 0, wasm.__stack_high.value >>> 0);
    wasm.free(at);
  }
}

/**
 * The 32 bytes of a public key the engine reads from `text`, as a key file
 * holds one (its digits, keygen's "Public Key:  " line or its three lines),
 * or null when it does not read.
 */
export function readPublicKey(wasm, text) {
  const bytes = encoder.encode(text);
  const at = wasm.malloc(32 + bytes.length) >>> 0;
  if (at === 0) throw new Error('out of memory');
  try {
    const memory = new Uint8Array(wasm.memory.buffer);
    memory.set(bytes, at + 32);
    return wasm.qv_public_key_from_text(at, at + 32, bytes.length) === 0 ? memory.slice(at, at + 32) : null;
  } finally {
    new Uint8Array(wasm.memory.buffer).fill(0, at, at + 32 + bytes.length);
    wasm.free(at);
  }
}
