// The engine's verdict on a text given where a key or a sealed message goes,
// and the keys it reads, through the package's own reading of texts
// (qv_judge_text, qv_verdict_text and the keys' readers): whether a text
// reads, and if not why, where, the character that may be shown, and what
// it most likely is instead, with the program's words for it. The page
// words its refusals from these; it judges no text itself.
import { hintNames, KEY_BYTES, TextKind } from '../src/capi.js';
import { partsOf } from '../src/engine.js';

export const TEXT_KIND = Object.freeze({
  privateKey: TextKind.PRIVATE_KEY, publicKey: TextKind.PUBLIC_KEY, sealed: TextKind.SEALED,
});
/** The hints of the C interface's qv_hint, by name. */
export const HINT = Object.freeze(Object.fromEntries(hintNames.map((name, number) => [name, number])));

/** The page's reading of texts over an instance of the module. */
export function readerOf(wasm) {
  const { memory, keys, verdicts } = partsOf(wasm);
  return {
    /**
     * The verdict on `text`, a string or bytes, as a text of `kind`: { status,
     * position, character (a string, or null), length, hint, words }, status 0
     * when it reads. The text's copy in the module is zeroed before it returns.
     */
    judge: (kind, text) => verdicts.judge(kind, text),

    /**
     * The 32 bytes of a public key the engine reads from `text`, as a key
     * file holds one (its digits, keygen's "Public Key:  " line or its three
     * lines); the text must read.
     */
    publicKey: (text) => keys.withKey(keys.given(text, 'publicKey', TextKind.PUBLIC_KEY),
      (at) => memory.bytes().slice(at, at + KEY_BYTES)),

    /**
     * The private key's digits in a text the engine has read as one: a bare
     * key text as it is, or the key of keygen's three lines as the engine
     * reads it. The page keeps only these in its field.
     */
    privateKeyDigits(text) {
      const trimmed = text.trim();
      if (!/[\r\n]/.test(trimmed)) return trimmed;
      return keys.withKey(keys.given(trimmed, 'privateKey', TextKind.PRIVATE_KEY),
        (at) => memory.withArea(2 * KEY_BYTES + 1, (textAt) => memory.hex(at, KEY_BYTES, textAt)));
    },
  };
}
