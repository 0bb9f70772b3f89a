// Keys as the calls take them: a key text, as a string or as bytes that
// hold one, or a key's 32 bytes; laid out in the module's memory and read
// there into its 32 bytes, or refused with the module's verdict.
import { KEY_BYTES, Status, TextKind } from './capi.js';
import { KEY_TEXT_LIMIT } from './reading.js';
import { refusal } from './verdict.js';

const encoder = new TextEncoder();
// Each kind of key: what the refusal of bytes of the wrong size calls it,
// and the module's reader of its text.
const kinds = {
  [TextKind.PRIVATE_KEY]: { named: 'a private key', fromText: 'qv_private_key_from_text' },
  [TextKind.PUBLIC_KEY]: { named: 'a public key', fromText: 'qv_public_key_from_text' },
};

/** The keys of one instance of the module. */
export class Keys {
  constructor(wasm, memory, failures, verdicts) {
    this.wasm = wasm;
    this.memory = memory;
    this.failures = failures;
    this.verdicts = verdicts;
  }

  // A key of `kind` as given for `argument`: its text, a string or bytes that
  // hold one, or its 32 bytes. Bytes that hold a text go to the module as
  // they are, so that no copy is left that their owner cannot wipe.
  given(value, argument, kind) {
    if (typeof value === 'string') return { kind, argument, text: value, textLength: value.length };
    if (value instanceof Uint8Array) {
      // Past the longest key file, no text: refused as bytes of the wrong size.
      if (value.length <= KEY_TEXT_LIMIT && this.verdicts.isText(kind, value)) {
        return { kind, argument, textBytes: value, textLength: value.length };
      }
      return { kind, argument, bytes: value };
    }
    throw new TypeError(`${argument} must be a key text or ${KEY_BYTES} bytes`);
  }

  // The lengths of the areas a key needs: its 32 bytes, and its text as
  // UTF-8, which takes at most three bytes a character.
  areas(key) {
    if (key.bytes) return [KEY_BYTES, 0];
    this.failures.refuseLonger(key.argument, key.textLength, KEY_TEXT_LIMIT, 'a key file');
    return [KEY_BYTES, 3 * key.textLength];
  }

  // The areas that hold a secret when the key is at `at` and its text at `textAt`.
  secretAreas(key, at, textAt) {
    return [[at, at + KEY_BYTES], [textAt, textAt + 3 * (key.textLength ?? 0)]];
  }

  // Runs use(at) with the key's 32 bytes at `at`, read from it as given;
  // they and its text are zeroed then.
  withKey(key, use) {
    return this.memory.withScratch(this.areas(key), ([at, textAt]) => this.secretAreas(key, at, textAt),
      ([at, textAt]) => {
        this.put(key, at, textAt);
        return use(at);
      });
  }

  // The key's 32 bytes at `at`, read from its text at `textAt` when it is one.
  put(key, at, textAt) {
    if (key.bytes) {
      if (key.bytes.length !== KEY_BYTES) {
        throw this.failures.failure(Status.INVALID_SIZE, key.argument,
          `${kinds[key.kind].named} is ${KEY_BYTES} bytes or a key text, got ${key.bytes.length} bytes`);
      }
      return this.memory.bytes().set(key.bytes, at);
    }
    const length = this.#putText(key, textAt);
    if (this.wasm[kinds[key.kind].fromText](at, textAt, length) !== Status.OK) {
      throw refusal(this.failures, this.verdicts.judgeAt(key.kind, textAt, length), key.argument);
    }
  }

  // Writes a key's text to `textAt`, a string as UTF-8; gives its length.
  #putText(key, textAt) {
    if (key.textBytes) {
      this.memory.bytes().set(key.textBytes, textAt);
      return key.textBytes.length;
    }
    return encoder.encodeInto(key.text, this.memory.bytes().subarray(textAt, textAt + 3 * key.textLength)).written;
  }
}
