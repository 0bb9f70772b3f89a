// The package's calls over one instance of quorvaline.wasm. Each call lays
// its inputs out in one scratch area of the module's memory, calls the C
// interface and copies the result out. Before it returns, failed or not, it
// zeroes every part of the area that held a key, a key text or a plaintext,
// and the module's whole stack, where libsodium leaves what it worked on: no
// secret stays in the module.
import { KEY_BYTES, KEY_TEXT_LIMIT, MESSAGE_LIMIT, SEAL_OVERHEAD, SEALED_TEXT_LIMIT } from './reading.js';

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

// The C interface's hints, by their names there less QV_HINT_: what a
// refused text seems to be instead.
const hintNames = ['NONE', 'FILE_NAME', 'WHOLE_KEYGEN_LINE', 'KEYGEN_FIRST_LINE', 'KEYGEN_PRIVATE_LINE',
  'KEYGEN_PUBLIC_LINE', 'KEYGEN_CUT_SHORT', 'ENCRYPT_LINE', 'SEALED_WHERE_KEY', 'CHARACTER_BEFORE_KEY',
  'NO_BREAK_AFTER_KEY', 'UTF8_MARK', 'UTF16_NOT_ASCII', 'UTF16_WITHOUT_MARK', 'UTF32', 'NOT_ASCII',
  'NOT_TEXT', 'CUT_IN_CHARACTER', 'NOT_ITS_OWN_PUBLIC_KEY'];
// The kinds of text the C interface judges (QV_TEXT_).
const TextKind = Object.freeze({ PRIVATE_KEY: 1, PUBLIC_KEY: 2, SEALED: 3 });

/**
 * A failure of the engine: `status` is the C status, `code` its name there;
 * for an argument that could not be read, `argument` names it, `reason`
 * says what is wrong with it in the quorvaline program's words, `position`
 * is its first bad character's, counted from 1 as the program counts, when
 * there is one, and `hint` names what the text seems to be instead
 * ('FILE_NAME', 'SEALED_WHERE_KEY', ...), when it seems to be something.
 * The message is the argument and the reason, or else the status's
 * sentence.
 */
export class QuorvalineError extends Error {
  constructor(status, sentence, argument, reason, position, hint) {
    super(argument === undefined ? sentence : `${argument}: ${reason ?? sentence}`);
    this.name = 'QuorvalineError';
    this.status = status;
    this.code = codeOf.get(status);
    this.argument = argument;
    this.reason = argument === undefined ? undefined : reason ?? sentence;
    this.position = position;
    this.hint = hint;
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
  const failure = (status, argument, reason, position, hint) =>
    new QuorvalineError(status, statusText(status), argument, reason, position, hint);
  const check = (status) => {
    if (status !== Status.OK) throw failure(status);
  };
  const stackLow = wasm.__stack_low.value >>> 0;
  const stackHigh = wasm.__stack_high.value >>> 0;

  // Runs use(at) with `size` bytes of the module's memory, zeroed with the
  // module's stack before they are freed.
  function withArea(size, use) {
    const at = wasm.malloc(Math.max(size, 1)) >>> 0;
    if (at === 0) throw failure(Status.OUT_OF_MEMORY);
    try {
      return use(at);
    } finally {
      memory().fill(0, at, at + size);
      memory().fill(0, stackLow, stackHigh);
      wasm.free(at);
    }
  }

  // Whether bytes given for a text of `kind` are one of the program's texts
  // (qv_is_text): a sealed message's are told by their start.
  const isText = (kind, bytes) => {
    const looked = kind === TextKind.SEALED ? bytes.subarray(0, 64) : bytes;
    return withArea(looked.length, (at) => {
      memory().set(looked, at);
      return wasm.qv_is_text(kind, at, looked.length) === 1;
    });
  };

  // A key as given: its text, a string or bytes that hold one, or its 32
  // bytes. Bytes that hold a text go to the module as they are, so that no
  // copy is left that their owner cannot wipe.
  function keyOf(value, argument, kind) {
    if (typeof value === 'string') return { text: value, textLength: value.length };
    if (value instanceof Uint8Array) {
      // Past the longest key file, no text: refused as bytes of the wrong size.
      if (value.length <= KEY_TEXT_LIMIT && isText(kind, value)) return { textBytes: value, textLength: value.length };
      return { bytes: value };
    }
    throw new TypeError(`${argument} must be a key text or ${KEY_BYTES} bytes`);
  }

  // A sealed message as given: its text or its bytes.
  function sealedOf(value) {
    if (typeof value === 'string') return { text: value };
    if (value instanceof Uint8Array) {
      // Past the longest sealed text, refused as bytes past the largest message.
      if (value.length <= SEALED_TEXT_LIMIT && isText(TextKind.SEALED, value)) return { textBytes: value };
      return { bytes: value };
    }
    throw new TypeError('sealed must be a string or a Uint8Array');
  }

  // The failure of `argument`, a text of `kind` that is `length` bytes at
  // `textAt` in the module's memory, as the C interface judges it: its
  // status, the program's words for it, and where and what it is. The words
  // never hold a private key's characters, and no string of them is made.
  const VERDICT_BYTES = 24; // struct qv_verdict on wasm32
  const WORDS_BYTES = 512;
  const refused = (kind, textAt, length, argument) =>
    withArea(VERDICT_BYTES + 8 + WORDS_BYTES, (at) => {
      const status = wasm.qv_judge_text(at, kind, textAt, length);
      const view = new DataView(wasm.memory.buffer);
      const position = view.getUint32(at + 8, true);
      const hint = view.getInt32(at + 20, true);
      const wordsAt = at + VERDICT_BYTES + 8;
      wasm.qv_verdict_text(wordsAt, WORDS_BYTES, at + VERDICT_BYTES, at);
      const reason = asciiOf(memory().subarray(wordsAt, wordsAt + word(at + VERDICT_BYTES)));
      return failure(status === Status.OK ? Status.INVALID_HEX : status, argument, reason,
        position === 0 ? undefined : position, hint === 0 ? undefined : hintNames[hint]);
    });
  // The same for a text given as bytes that are not in the module.
  const refusedBytes = (kind, bytes, argument) =>
    withArea(bytes.length, (at) => {
      memory().set(bytes, at);
      return refused(kind, at, bytes.length, argument);
    });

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

  // The lengths of the areas a key needs: its 32 bytes, and its text as
  // UTF-8, which takes at most three bytes a character.
  const keyAreas = (key, argument) => {
    if (key.bytes) return [KEY_BYTES, 0];
    tooLong(argument, key.textLength, KEY_TEXT_LIMIT, 'a key file');
    return [KEY_BYTES, 3 * key.textLength];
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

  function putPrivateKey(key, argument, at, textAt) {
    if (key.bytes) {
      if (key.bytes.length !== KEY_BYTES) {
        throw failure(Status.INVALID_SIZE, argument, `a private key is 32 bytes or a key text, got ${key.bytes.length} bytes`);
      }
      return memory().set(key.bytes, at);
    }
    const length = putText(key, textAt);
    const status = wasm.qv_private_key_from_text(at, textAt, length);
    if (status !== Status.OK) throw refused(TextKind.PRIVATE_KEY, textAt, length, argument);
  }

  function putPublicKey(key, argument, at, textAt) {
    if (key.bytes) {
      if (key.bytes.length !== KEY_BYTES) {
        throw failure(Status.INVALID_SIZE, argument, `a public key is 32 bytes or a key text, got ${key.bytes.length} bytes`);
      }
      return memory().set(key.bytes, at);
    }
    const length = putText(key, textAt);
    const status = wasm.qv_public_key_from_text(at, textAt, length);
    if (status !== Status.OK) throw refused(TextKind.PUBLIC_KEY, textAt, length, argument);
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
    const key = keyOf(privateKey, 'privateKey', TextKind.PRIVATE_KEY);
    return withScratch([...keyAreas(key, 'privateKey'), 2 * KEY_BYTES + 1],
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
    const sender = keyOf(senderPrivateKey, 'senderPrivateKey', TextKind.PRIVATE_KEY);
    const recipient = keyOf(recipientPublicKey, 'recipientPublicKey', TextKind.PUBLIC_KEY);
    const plaintext = messageOf(message);
    try {
      const length = plaintext.bytes?.length ?? plaintext.length;
      if (length > MESSAGE_LIMIT) {
        throw failure(Status.INVALID_SIZE, 'message', `larger than ${inMiB(MESSAGE_LIMIT)}, the most the quorvaline program opens`);
      }
      const sealedLength = length + SEAL_OVERHEAD;
      // The message is sealed in place, at its offset in the sealed message.
      return withScratch(
        [4, ...keyAreas(sender, 'senderPrivateKey'), ...keyAreas(recipient, 'recipientPublicKey'),
          sealedLength, SEALED_PREFIX.length + 2 * sealedLength + 1],
        ([, senderAt, senderTextAt]) => [[senderAt, senderAt + KEY_BYTES], keyTextArea(sender, senderTextAt)],
        ([lengthAt, senderAt, senderTextAt, recipientAt, recipientTextAt, sealedAt, textAt]) => {
          putPrivateKey(sender, 'senderPrivateKey', senderAt, senderTextAt);
          putPublicKey(recipient, 'recipientPublicKey', recipientAt, recipientTextAt);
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
    const recipient = keyOf(recipientPrivateKey, 'recipientPrivateKey', TextKind.PRIVATE_KEY);
    const sender = keyOf(senderPublicKey, 'senderPublicKey', TextKind.PUBLIC_KEY);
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
      [4, ...keyAreas(recipient, 'recipientPrivateKey'), ...keyAreas(sender, 'senderPublicKey'),
        textLength, capacity],
      ([, recipientAt, recipientTextAt, , , , sealedAt]) => [[recipientAt, recipientAt + KEY_BYTES],
        keyTextArea(recipient, recipientTextAt), [sealedAt, sealedAt + capacity]],
      ([lengthAt, recipientAt, recipientTextAt, senderAt, senderTextAt, textAt, sealedAt]) => {
        putPrivateKey(recipient, 'recipientPrivateKey', recipientAt, recipientTextAt);
        putPublicKey(sender, 'senderPublicKey', senderAt, senderTextAt);
        let sealedLength = capacity;
        if (sealed.bytes) {
          memory().set(sealed.bytes, sealedAt);
        } else {
          const text = memory().subarray(textAt, textAt + textLength);
          if (sealed.textBytes) {
            text.set(sealed.textBytes);
          } else if (encoder.encodeInto(sealed.text, text).read !== textLength) {
            // Not ASCII, so not a sealed text: judged in full as its UTF-8.
            throw refusedBytes(TextKind.SEALED, encoder.encode(sealed.text), 'sealed');
          }
          const status = wasm.qv_sealed_from_text(sealedAt, capacity, lengthAt, textAt, textLength);
          if (status !== Status.OK) throw refused(TextKind.SEALED, textAt, textLength, 'sealed');
          sealedLength = word(lengthAt);
        }
        const opened = Math.max(0, sealedLength - SEAL_OVERHEAD);
        const status = wasm.qv_open(sealedAt + HEADER_BYTES, opened, lengthAt, recipientAt, senderAt, sealedAt,
          sealedLength);
        // A one-time key of small order is the message's: it did not open.
        // Only a sender's key of small order is the caller's.
        if (status === Status.LOW_ORDER_POINT) {
          const sendersFault = wasm.qv_check_public_key(senderAt) !== Status.OK;
          throw failure(status, sendersFault ? 'senderPublicKey' : 'sealed',
            `${statusText(status)}: ${sendersFault ? 'the sender\'s public key is of small order'
              : 'the message\'s one-time key is of small order, which no sender\'s seal gives'}`);
        }
        check(status);
        return memory().slice(sealedAt + HEADER_BYTES, sealedAt + HEADER_BYTES + word(lengthAt));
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

  const version = cString(wasm.qv_version() >>> 0);
  return { generateKeyPair, publicKeyOf, encrypt, decrypt, decryptText, version };
}
