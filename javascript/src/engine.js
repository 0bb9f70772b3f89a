// The package's calls over one instance of quorvaline.wasm. Each call lays
// its inputs out in one scratch area of the module's memory, calls the C
// interface, copies the result out and zeroes the whole area before freeing
// it, failed or not: no key, key text or plaintext stays in the module.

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

/** A failure of the engine: `status` is the C status, `code` its name there. */
export class QuorvalineError extends Error {
  constructor(status, message, argument) {
    super(message);
    this.name = 'QuorvalineError';
    this.status = status;
    this.code = codeOf.get(status);
    // Which argument it was, when one could not be read.
    this.argument = argument;
  }
}

const KEY_BYTES = 32;
const SEAL_OVERHEAD = 72;
const SEALED_PREFIX = 'Ciphertext: ';
const encoder = new TextEncoder();
const ascii = new TextDecoder();

// Offsets of areas of the given lengths in one scratch area, each 8-aligned.
function layout(...lengths) {
  let size = 0;
  const offsets = lengths.map((length) => {
    const at = size;
    size += (length + 7) & ~7;
    return at;
  });
  return { offsets, size };
}

// A key as a text to read, or as its 32 bytes.
function keyOf(value, argument, invalidSize) {
  if (typeof value === 'string') return { text: encoder.encode(value) };
  if (value instanceof Uint8Array) {
    if (value.length !== KEY_BYTES) throw invalidSize(argument);
    return { bytes: value };
  }
  throw new TypeError(`${argument} must be a key text or ${KEY_BYTES} bytes`);
}

// Bytes given as bytes, or a string as UTF-8 (a copy of ours, `owned`).
function bytesOf(value, argument) {
  if (typeof value === 'string') return { bytes: encoder.encode(value), owned: true };
  if (value instanceof Uint8Array) return { bytes: value, owned: false };
  throw new TypeError(`${argument} must be a string or a Uint8Array`);
}

/** The package's functions over the exports of an instance of the module. */
export function bind(wasm) {
  const memory = () => new Uint8Array(wasm.memory.buffer);
  const word = (at) => new DataView(wasm.memory.buffer).getUint32(at, true);
  const statusTexts = new Map();
  const failure = (status, argument) => {
    if (!statusTexts.has(status)) {
      const at = wasm.qv_status_text(status);
      statusTexts.set(status, ascii.decode(memory().subarray(at, memory().indexOf(0, at))));
    }
    return new QuorvalineError(status, statusTexts.get(status), argument);
  };
  const check = (status, argument) => {
    if (status !== Status.OK) throw failure(status, argument);
  };
  const invalidSize = (argument) => failure(Status.INVALID_SIZE, argument);

  // Runs use(at) with the absolute offsets of the areas of the given
  // lengths, then zeroes and frees them.
  function withScratch(lengths, use) {
    const { offsets, size } = layout(...lengths);
    const base = wasm.malloc(Math.max(size, 1));
    if (base === 0) throw failure(Status.OUT_OF_MEMORY);
    try {
      return use(offsets.map((offset) => base + offset));
    } finally {
      memory().fill(0, base, base + size);
      wasm.free(base);
    }
  }

  // The lengths of the areas a key needs: its 32 bytes (or the bytes its
  // text decodes to, for a public key), and its text.
  const keyAreas = (key, isPublic) => {
    const textLength = key.text?.length ?? 0;
    return [isPublic ? Math.max(KEY_BYTES, textLength >> 1) : KEY_BYTES, textLength];
  };

  function putPrivateKey(key, argument, at, textAt) {
    if (key.bytes) return memory().set(key.bytes, at);
    memory().set(key.text, textAt);
    key.text.fill(0);  // the UTF-8 copy keyOf made
    check(wasm.qv_private_key_from_text(at, textAt, key.text.length), argument);
  }

  function putPublicKey(key, argument, at, textAt, lengthAt) {
    if (key.bytes) return memory().set(key.bytes, at);
    memory().set(key.text, textAt);
    const length = key.text.length;
    check(wasm.qv_from_hex(at, length >> 1, lengthAt, textAt, length), argument);
    if (word(lengthAt) !== KEY_BYTES) throw invalidSize(argument);
  }

  // The lower-case hexadecimal text of `length` bytes at `at`, written at `textAt`.
  const hexOf = (at, length, textAt) => {
    check(wasm.qv_to_hex(textAt, 2 * length + 1, at, length));
    return ascii.decode(memory().subarray(textAt, textAt + 2 * length));
  };

  function generateKeyPair() {
    return withScratch([KEY_BYTES, KEY_BYTES, 2 * KEY_BYTES + 1], ([privateAt, publicAt, textAt]) => {
      check(wasm.qv_keygen(privateAt, publicAt));
      return Object.freeze({
        privateKey: hexOf(privateAt, KEY_BYTES, textAt),
        publicKey: hexOf(publicAt, KEY_BYTES, textAt),
      });
    });
  }

  function publicKeyOf(privateKey) {
    const key = keyOf(privateKey, 'privateKey', invalidSize);
    return withScratch([...keyAreas(key, false), 2 * KEY_BYTES + 1], ([at, textAt, hexTextAt]) => {
      putPrivateKey(key, 'privateKey', at, textAt);
      check(wasm.qv_public_key(at, at));
      return hexOf(at, KEY_BYTES, hexTextAt);
    });
  }

  function encrypt(senderPrivateKey, recipientPublicKey, message) {
    const sender = keyOf(senderPrivateKey, 'senderPrivateKey', invalidSize);
    const recipient = keyOf(recipientPublicKey, 'recipientPublicKey', invalidSize);
    const plaintext = bytesOf(message, 'message');
    const sealedLength = plaintext.bytes.length + SEAL_OVERHEAD;
    try {
      return withScratch(
        [4, ...keyAreas(sender, false), ...keyAreas(recipient, true), plaintext.bytes.length,
          sealedLength, 2 * sealedLength + 1],
        ([lengthAt, senderAt, senderTextAt, recipientAt, recipientTextAt, plaintextAt, sealedAt,
          textAt]) => {
          putPrivateKey(sender, 'senderPrivateKey', senderAt, senderTextAt);
          putPublicKey(recipient, 'recipientPublicKey', recipientAt, recipientTextAt, lengthAt);
          memory().set(plaintext.bytes, plaintextAt);
          check(wasm.qv_seal(sealedAt, sealedLength, lengthAt, senderAt, recipientAt, plaintextAt,
            plaintext.bytes.length));
          return SEALED_PREFIX + hexOf(sealedAt, sealedLength, textAt);
        });
    } finally {
      if (plaintext.owned) plaintext.bytes.fill(0);
    }
  }

  function decrypt(recipientPrivateKey, senderPublicKey, sealed) {
    const recipient = keyOf(recipientPrivateKey, 'recipientPrivateKey', invalidSize);
    const sender = keyOf(senderPublicKey, 'senderPublicKey', invalidSize);
    const isText = typeof sealed === 'string';
    if (!isText && !(sealed instanceof Uint8Array)) {
      throw new TypeError('sealed must be a string or a Uint8Array');
    }
    // A text is written straight into the module's memory, one byte a
    // character: one that takes more is not a digit, nor is the text then.
    const textLength = isText ? sealed.length : 0;
    const capacity = isText ? textLength >> 1 : sealed.length;
    return withScratch(
      [4, ...keyAreas(recipient, false), ...keyAreas(sender, true), textLength, capacity,
        Math.max(0, capacity - SEAL_OVERHEAD)],
      ([lengthAt, recipientAt, recipientTextAt, senderAt, senderTextAt, textAt, sealedAt,
        plaintextAt]) => {
        putPrivateKey(recipient, 'recipientPrivateKey', recipientAt, recipientTextAt);
        putPublicKey(sender, 'senderPublicKey', senderAt, senderTextAt, lengthAt);
        let sealedLength = sealed.length;
        if (isText) {
          const { read } = encoder.encodeInto(sealed, memory().subarray(textAt, textAt + textLength));
          if (read !== textLength) throw failure(Status.INVALID_HEX, 'sealed');
          check(wasm.qv_sealed_from_text(sealedAt, capacity, lengthAt, textAt, textLength), 'sealed');
          sealedLength = word(lengthAt);
        } else {
          memory().set(sealed, sealedAt);
        }
        check(wasm.qv_open(plaintextAt, Math.max(0, sealedLength - SEAL_OVERHEAD), lengthAt,
          recipientAt, senderAt, sealedAt, sealedLength));
        return memory().slice(plaintextAt, plaintextAt + word(lengthAt));
      });
  }

  function decryptText(recipientPrivateKey, senderPublicKey, sealed) {
    const plaintext = decrypt(recipientPrivateKey, senderPublicKey, sealed);
    try {
      return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(plaintext);
    } finally {
      plaintext.fill(0);
    }
  }

  const versionAt = wasm.qv_version();
  const version = ascii.decode(memory().subarray(versionAt, memory().indexOf(0, versionAt)));
  return { generateKeyPair, publicKeyOf, encrypt, decrypt, decryptText, version };
}
