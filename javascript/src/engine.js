// The package's calls over one instance of quorvaline.wasm. Each call lays
// its inputs out in one scratch area of the module's memory, calls the C
// interface and copies the result out. Before it returns, failed or not, it
// zeroes every part of the area that held a key, a key text or a plaintext,
// and the module's whole stack, where libsodium leaves what it worked on: no
// secret stays in the module.
import {
  asciiText, isKeyText, isSealedText, KEY_BYTES, KEY_TEXT_LIMIT, keyFailure, MESSAGE_LIMIT,
  SEAL_OVERHEAD, SEALED_TEXT_LIMIT, sealedFailure,
} from './reading.js';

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
const codeOf = new Map(Object.entries(Status).map(([name, status]) =>
  [status, status === Status.OK ? 'QV_OK' : `QV_ERR_${name}`]));

/**
 * A failure of the engine: `status` is the C status, `code` its name there;
 * for an argument that could not be read, `argument` names it, `reason`
 * says what is wrong with it, and `position` is its first bad character's,
 * counted from 1, when there is one. The message is the argument and the
 * reason, or else the status's sentence.
 */
export class QuorvalineError extends Error {
  constructor(status, sentence, argument, reason, position) {
    super(argument === undefined ? sentence : `${argument}: ${reason ?? sentence}`);
    this.name = 'QuorvalineError';
    this.status = status;
    this.code = codeOf.get(status);
    this.argument = argument;
    this.reason = argument === undefined ? undefined : reason ?? sentence;
    this.position = position;
  }
}

const HEADER_BYTES = 56;
const SEALED_PREFIX = 'Ciphertext: ';
const SEALED_LIMIT = MESSAGE_LIMIT + SEAL_OVERHEAD;
const encoder = new TextEncoder();
const decoder = new TextDecoder();
// The text of bytes of ASCII: through Node.js's Buffer where there is one,
// many times faster there than a TextDecoder.
const asciiOf = globalThis.Buffer
  ? (bytes) => globalThis.Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('latin1')
  : (bytes) => decoder.decode(bytes);
const inMiB = (bytes) => `${bytes / 2 ** 20} MiB (${bytes.toLocaleString('en')} bytes)`;

// Offsets of areas of the given lengths in one scratch area, each 8-aligned,
// and its size, in plain numbers: no 32-bit arithmetic. Every length is
// bounded first, by the limits of what the program reads, so that the
// whole stays far below 2 GiB.
function layout(lengths) {
  let size = 0;
  const offsets = lengths.map((length) => {
    const at = size;
    size += Math.ceil(length / 8) * 8;
    return at;
  });
  return { offsets, size };
}

// A key as given: its text, a string or bytes that hold one, or its 32
// bytes. Bytes that hold a text go to the module as they are, so that no
// copy is left that their owner cannot wipe.
function keyOf(value, argument) {
  if (typeof value === 'string') return { text: value, textLength: value.length };
  if (value instanceof Uint8Array) {
    if (isKeyText(value)) return { textBytes: value, textLength: value.length };
    return { bytes: value };
  }
  throw new TypeError(`${argument} must be a key text or ${KEY_BYTES} bytes`);
}

// A sealed message as given: its text or its bytes.
function sealedOf(value) {
  if (typeof value === 'string') return { text: value };
  if (value instanceof Uint8Array) {
    if (isSealedText(value)) return { textBytes: value };
    return { bytes: value };
  }
  throw new TypeError('sealed must be a string or a Uint8Array');
}

/** The package's functions over the exports of an instance of the module. */
export function bind(wasm) {
  const memory = () => new Uint8Array(wasm.memory.buffer);
  const word = (at) => new DataView(wasm.memory.buffer).getUint32(at, true);
  const statusTexts = new Map();
  const cString = (at) => asciiOf(memory().subarray(at, memory().indexOf(0, at)));
  const statusText = (status) => {
    if (!statusTexts.has(status)) statusTexts.set(status, cString(wasm.qv_status_text(status) >>> 0));
    return statusTexts.get(status);
  };
  const failure = (status, argument, reason, position) =>
    new QuorvalineError(status, statusText(status), argument, reason, position);
  const check = (status) => {
    if (status !== Status.OK) throw failure(status);
  };
  const stackLow = wasm.__stack_low.value >>> 0;
  const stackHigh = wasm.__stack_high.value >>> 0;

  // A text too long to be what the program reads, refused before anything
  // is laid out for it.
  const tooLong = (argument, length, limit, what) => {
    if (length > limit) {
      throw failure(Status.INVALID_SIZE, argument, `longer than ${what}, ${limit.toLocaleString('en')} bytes`);
    }
  };

  // Runs use(at) with the absolute offsets of the areas of the given
  // lengths, then frees them. `secret(at)` gives the [start, end) ranges
  // that may hold a secret, zeroed then with the module's stack, failed or
  // not. (The C interface zeroes its outputs when it fails: a message sealed
  // in place is gone then.)
  function withScratch(lengths, secret, use) {
    const { offsets, size } = layout(lengths);
    const base = wasm.malloc(Math.max(size, 1)) >>> 0;
    if (base === 0) throw failure(Status.OUT_OF_MEMORY);
    const at = offsets.map((offset) => base + offset);
    try {
      return use(at);
    } finally {
      const bytes = memory();
      for (const [start, end] of secret(at)) bytes.fill(0, start, end);
      bytes.fill(0, stackLow, stackHigh);
      wasm.free(base);
    }
  }

  // The lengths of the areas a key needs: its 32 bytes (or the bytes its
  // text decodes to, for a public key), and its text as UTF-8, which takes
  // at most three bytes a character.
  const keyAreas = (key, argument, isPublic) => {
    if (key.bytes) return [KEY_BYTES, 0];
    tooLong(argument, key.textLength, KEY_TEXT_LIMIT, 'a key file');
    return [isPublic ? Math.max(KEY_BYTES, Math.ceil(1.5 * key.textLength)) : KEY_BYTES, 3 * key.textLength];
  };
  const keyTextArea = (key, textAt) => [textAt, textAt + 3 * (key.textLength ?? 0)];

  // Writes a key's text to `textAt`, a string as UTF-8; gives its length.
  const putText = (key, textAt) => {
    if (key.textBytes) {
      memory().set(key.textBytes, textAt);
      return key.textBytes.length;
    }
    return encoder.encodeInto(key.text, memory().subarray(textAt, textAt + 3 * key.textLength)).written;
  };

  const keyFailed = (status, key, argument, isPublic) => {
    const { detail, position } = keyFailure(key.text ?? asciiText(key.textBytes), !isPublic);
    const asBytes = key.textBytes ? ' (in the text these bytes hold)' : '';
    return failure(status, argument, detail + asBytes, position);
  };

  function putPrivateKey(key, argument, at, textAt) {
    if (key.bytes) {
      if (key.bytes.length !== KEY_BYTES) {
        throw failure(Status.INVALID_SIZE, argument, `a private key is 32 bytes or a key text, got ${key.bytes.length} bytes`);
      }
      return memory().set(key.bytes, at);
    }
    const status = wasm.qv_private_key_from_text(at, textAt, putText(key, textAt));
    if (status !== Status.OK) throw keyFailed(status, key, argument, false);
  }

  function putPublicKey(key, argument, at, textAt, lengthAt) {
    if (key.bytes) {
      if (key.bytes.length !== KEY_BYTES) {
        throw failure(Status.INVALID_SIZE, argument, `a public key is 32 bytes or a key text, got ${key.bytes.length} bytes`);
      }
      return memory().set(key.bytes, at);
    }
    const length = putText(key, textAt);
    const status = wasm.qv_from_hex(at, length >> 1, lengthAt, textAt, length);
    if (status !== Status.OK) throw keyFailed(status, key, argument, true);
    if (word(lengthAt) !== KEY_BYTES) throw keyFailed(Status.INVALID_SIZE, key, argument, true);
  }

  // The lower-case hexadecimal text of `length` bytes at `at`, written at
  // `textAt`, after `prefix`.
  const hexOf = (at, length, textAt, prefix = '') => {
    encoder.encodeInto(prefix, memory().subarray(textAt, textAt + prefix.length));
    check(wasm.qv_to_hex(textAt + prefix.length, 2 * length + 1, at, length));
    return asciiOf(memory().subarray(textAt, textAt + prefix.length + 2 * length));
  };

  function generateKeyPair() {
    return withScratch([KEY_BYTES, KEY_BYTES, 2 * KEY_BYTES + 1],
      ([privateAt, , textAt]) => [[privateAt, privateAt + KEY_BYTES], [textAt, textAt + 2 * KEY_BYTES]],
      ([privateAt, publicAt, textAt]) => {
        check(wasm.qv_keygen(privateAt, publicAt));
        return Object.freeze({
          privateKey: hexOf(privateAt, KEY_BYTES, textAt),
          publicKey: hexOf(publicAt, KEY_BYTES, textAt),
        });
      });
  }

  function publicKeyOf(privateKey) {
    const key = keyOf(privateKey, 'privateKey');
    return withScratch([...keyAreas(key, 'privateKey', false), 2 * KEY_BYTES + 1],
      ([at, textAt]) => [[at, at + KEY_BYTES], keyTextArea(key, textAt)],
      ([at, textAt, hexTextAt]) => {
        putPrivateKey(key, 'privateKey', at, textAt);
        check(wasm.qv_public_key(at, at));
        return hexOf(at, KEY_BYTES, hexTextAt);
      });
  }

  // The message's bytes: as given, or a string's UTF-8 (a copy of ours,
  // `owned`, zeroed once sealed).
  function messageOf(message) {
    if (message instanceof Uint8Array) return { bytes: message, owned: false };
    if (typeof message !== 'string') throw new TypeError('message must be a string or a Uint8Array');
    // Each character takes at least one byte.
    if (message.length > MESSAGE_LIMIT) return { length: message.length };
    return { bytes: encoder.encode(message), owned: true };
  }

  function encrypt(senderPrivateKey, recipientPublicKey, message) {
    const sender = keyOf(senderPrivateKey, 'senderPrivateKey');
    const recipient = keyOf(recipientPublicKey, 'recipientPublicKey');
    const plaintext = messageOf(message);
    try {
      const length = plaintext.bytes?.length ?? plaintext.length;
      if (length > MESSAGE_LIMIT) {
        throw failure(Status.INVALID_SIZE, 'message', `larger than ${inMiB(MESSAGE_LIMIT)}, the most the quorvaline program opens`);
      }
      const sealedLength = length + SEAL_OVERHEAD;
      // The message is sealed in place, at its offset in the sealed message.
      return withScratch(
        [4, ...keyAreas(sender, 'senderPrivateKey', false), ...keyAreas(recipient, 'recipientPublicKey', true),
          sealedLength, SEALED_PREFIX.length + 2 * sealedLength + 1],
        ([, senderAt, senderTextAt]) => [[senderAt, senderAt + KEY_BYTES], keyTextArea(sender, senderTextAt)],
        ([lengthAt, senderAt, senderTextAt, recipientAt, recipientTextAt, sealedAt, textAt]) => {
          putPrivateKey(sender, 'senderPrivateKey', senderAt, senderTextAt);
          putPublicKey(recipient, 'recipientPublicKey', recipientAt, recipientTextAt, lengthAt);
          memory().set(plaintext.bytes, sealedAt + HEADER_BYTES);
          check(wasm.qv_seal(sealedAt, sealedLength, lengthAt, senderAt, recipientAt, sealedAt + HEADER_BYTES,
            length));
          return hexOf(sealedAt, sealedLength, textAt, SEALED_PREFIX);
        });
    } finally {
      if (plaintext.owned) plaintext.bytes.fill(0);
    }
  }

  function decrypt(recipientPrivateKey, senderPublicKey, sealedMessage) {
    const recipient = keyOf(recipientPrivateKey, 'recipientPrivateKey');
    const sender = keyOf(senderPublicKey, 'senderPublicKey');
    const sealed = sealedOf(sealedMessage);
    // A string is written straight into the module's memory, one byte a
    // character: one that takes more is not a digit, nor is the text then.
    const textLength = sealed.text?.length ?? sealed.textBytes?.length ?? 0;
    if (sealed.bytes) {
      tooLong('sealed', sealed.bytes.length, SEALED_LIMIT, 'the largest sealed message');
    } else {
      tooLong('sealed', textLength, SEALED_TEXT_LIMIT, 'the largest sealed text');
    }
    const capacity = sealed.bytes ? sealed.bytes.length : textLength >> 1;
    // Opened in place: the plaintext takes the place of its ciphertext.
    return withScratch(
      [4, ...keyAreas(recipient, 'recipientPrivateKey', false), ...keyAreas(sender, 'senderPublicKey', true),
        textLength, capacity],
      ([, recipientAt, recipientTextAt, , , , sealedAt]) => [[recipientAt, recipientAt + KEY_BYTES],
        keyTextArea(recipient, recipientTextAt), [sealedAt, sealedAt + capacity]],
      ([lengthAt, recipientAt, recipientTextAt, senderAt, senderTextAt, textAt, sealedAt]) => {
        putPrivateKey(recipient, 'recipientPrivateKey', recipientAt, recipientTextAt);
        putPublicKey(sender, 'senderPublicKey', senderAt, senderTextAt, lengthAt);
        let sealedLength = capacity;
        if (sealed.bytes) {
          memory().set(sealed.bytes, sealedAt);
        } else {
          const text = memory().subarray(textAt, textAt + textLength);
          if (sealed.textBytes) {
            text.set(sealed.textBytes);
          } else if (encoder.encodeInto(sealed.text, text).read !== textLength) {
            throw sealedFailed(Status.INVALID_HEX, sealed);
          }
          const status = wasm.qv_sealed_from_text(sealedAt, capacity, lengthAt, textAt, textLength);
          if (status !== Status.OK) throw sealedFailed(status, sealed);
          sealedLength = word(lengthAt);
        }
        const opened = Math.max(0, sealedLength - SEAL_OVERHEAD);
        check(wasm.qv_open(sealedAt + HEADER_BYTES, opened, lengthAt, recipientAt, senderAt, sealedAt,
          sealedLength));
        return memory().slice(sealedAt + HEADER_BYTES, sealedAt + HEADER_BYTES + word(lengthAt));
      });
  }

  const sealedFailed = (status, sealed) => {
    const { detail, position } = sealedFailure(sealed.text ?? asciiText(sealed.textBytes));
    const asBytes = sealed.textBytes ? ' (in the text these bytes hold)' : '';
    return failure(status, 'sealed', detail + asBytes, position);
  };

  function decryptText(recipientPrivateKey, senderPublicKey, sealed) {
    const plaintext = decrypt(recipientPrivateKey, senderPublicKey, sealed);
    try {
      return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(plaintext);
    } finally {
      plaintext.fill(0);
    }
  }

  const version = cString(wasm.qv_version() >>> 0);
  return { generateKeyPair, publicKeyOf, encrypt, decrypt, decryptText, version };
}
