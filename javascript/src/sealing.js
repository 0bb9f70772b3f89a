// Sealing: a message from a sender's private key to a recipient's public
// key, into the line encrypt writes.
import { HEADER_BYTES, MESSAGE_LIMIT, SEAL_OVERHEAD, SEALED_TEXT_PREFIX, Status, TextKind } from './capi.js';

const encoder = new TextEncoder();
const inMiB = (bytes) => `${bytes / 2 ** 20} MiB (${bytes.toLocaleString('en')} bytes)`;

// The message's bytes: as given, or a string's UTF-8 (a copy of ours,
// `owned`, zeroed once sealed).
function messageOf(message) {
  if (message instanceof Uint8Array) return { bytes: message, owned: false };
  if (typeof message !== 'string') throw new TypeError('message must be a string or a Uint8Array');
  // Each character takes at least one byte.
  if (message.length > MESSAGE_LIMIT) return { length: message.length };
  return { bytes: encoder.encode(message), owned: true };
}

/** encrypt over the parts of one instance of the module. */
export function sealingCalls({ wasm, memory, failures, keys }) {
  function encrypt(senderPrivateKey, recipientPublicKey, message) {
    const sender = keys.given(senderPrivateKey, 'senderPrivateKey', TextKind.PRIVATE_KEY);
    const recipient = keys.given(recipientPublicKey, 'recipientPublicKey', TextKind.PUBLIC_KEY);
    const plaintext = messageOf(message);
    try {
      const length = plaintext.bytes?.length ?? plaintext.length;
      if (length > MESSAGE_LIMIT) {
        throw failures.failure(Status.INVALID_SIZE, 'message',
          `larger than ${inMiB(MESSAGE_LIMIT)}, the most the quorvaline program opens`);
      }
      return seal(sender, recipient, plaintext.bytes);
    } finally {
      if (plaintext.owned) plaintext.bytes.fill(0);
    }
  }

  // The message is sealed in place, at its offset in the sealed message.
  function seal(sender, recipient, plaintext) {
    const sealedLength = plaintext.length + SEAL_OVERHEAD;
    return memory.withScratch(
      [4, ...keys.areas(sender), ...keys.areas(recipient), sealedLength,
        SEALED_TEXT_PREFIX.length + 2 * sealedLength + 1],
      ([, senderAt, senderTextAt]) => keys.secretAreas(sender, senderAt, senderTextAt),
      ([lengthAt, senderAt, senderTextAt, recipientAt, recipientTextAt, sealedAt, textAt]) => {
        keys.put(sender, senderAt, senderTextAt);
        keys.put(recipient, recipientAt, recipientTextAt);
        memory.bytes().set(plaintext, sealedAt + HEADER_BYTES);
        failures.check(wasm.qv_seal(sealedAt, sealedLength, lengthAt, senderAt, recipientAt,
          sealedAt + HEADER_BYTES, plaintext.length));
        return memory.hex(sealedAt, sealedLength, textAt, SEALED_TEXT_PREFIX);
      });
  }

  return { encrypt };
}
