// Key pairs: a new one, and the public key of a private key.
import { KEY_BYTES, TextKind } from './capi.js';

/** generateKeyPair and publicKeyOf over the parts of one instance of the module. */
export function keyPairCalls({ wasm, memory, failures, keys }) {
  function generateKeyPair() {
    return memory.withScratch([KEY_BYTES, KEY_BYTES, 2 * KEY_BYTES + 1],
      ([privateAt, , textAt]) => [[privateAt, privateAt + KEY_BYTES], [textAt, textAt + 2 * KEY_BYTES]],
      ([privateAt, publicAt, textAt]) => {
        failures.check(wasm.qv_keygen(privateAt, publicAt));
        return Object.freeze({
          privateKey: memory.hex(privateAt, KEY_BYTES, textAt),
          publicKey: memory.hex(publicAt, KEY_BYTES, textAt),
        });
      });
  }

  function publicKeyOf(privateKey) {
    const key = keys.given(privateKey, 'privateKey', TextKind.PRIVATE_KEY);
    return keys.withKey(key, (at) => {
      failures.check(wasm.qv_public_key(at, at));
      return memory.withArea(2 * KEY_BYTES + 1, (textAt) => memory.hex(at, KEY_BYTES, textAt));
    });
  }

  return { generateKeyPair, publicKeyOf };
}
