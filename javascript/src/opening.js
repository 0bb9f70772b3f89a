// Opening: a sealed message, as the line encrypt writes, its digits or its
// bytes, with a recipient's private key and a sender's public key.
import { HEADER_BYTES, SEAL_OVERHEAD, Status, TextKind } from './capi.js';
import { SEALED_LIMIT, SEALED_TEXT_LIMIT } from './reading.js';
import { refusal } from './verdict.js';

const encoder = new TextEncoder();

/** decrypt and decryptText over the parts of one instance of the module. */
export function openingCalls({ wasm, memory, failures, keys, verdicts }) {
  // A sealed message as given: its text or its bytes.
  function sealedOf(value) {
    if (typeof value === 'string') return { text: value };
    if (value instanceof Uint8Array) {
      // Past the longest sealed text, refused as bytes past the largest message.
      if (value.length <= SEALED_TEXT_LIMIT && verdicts.isText(TextKind.SEALED, value)) return { textBytes: value };
      return { bytes: value };
    }
    throw new TypeError('sealed must be a string or a Uint8Array');
  }

  function decrypt(recipientPrivateKey, senderPublicKey, sealedMessage) {
    const recipient = keys.given(recipientPrivateKey, 'recipientPrivateKey', TextKind.PRIVATE_KEY);
    const sender = keys.given(senderPublicKey, 'senderPublicKey', TextKind.PUBLIC_KEY);
    const sealed = sealedOf(sealedMessage);
    // A string is written straight into the module's memory, one byte a
    // character: one that takes more is not a digit, nor is the text then.
    const textLength = sealed.text?.length ?? sealed.textBytes?.length ?? 0;
    if (sealed.bytes) {
      failures.refuseLonger('sealed', sealed.bytes.length, SEALED_LIMIT, 'the largest sealed message');
    } else {
      failures.refuseLonger('sealed', textLength, SEALED_TEXT_LIMIT, 'the largest sealed text');
    }
    const capacity = sealed.bytes ? sealed.bytes.length : textLength >> 1;
    // Opened in place: the plaintext takes the place of its ciphertext.
    return memory.withScratch(
      [4, ...keys.areas(recipient), ...keys.areas(sender), textLength, capacity],
      ([, recipientAt, recipientTextAt, , , , sealedAt]) => [...keys.secretAreas(recipient, recipientAt, recipientTextAt),
        [sealedAt, sealedAt + capacity]],
      ([lengthAt, recipientAt, recipientTextAt, senderAt, senderTextAt, textAt, sealedAt]) => {
        keys.put(recipient, recipientAt, recipientTextAt);
        keys.put(sender, senderAt, senderTextAt);
        const sealedLength = sealed.bytes ? putBytes(sealed.bytes, sealedAt)
          : putText(sealed, textAt, textLength, { sealedAt, capacity, lengthAt });
        return open({ lengthAt, recipientAt, senderAt, sealedAt, sealedLength });
      });
  }

  // Writes sealed bytes at `sealedAt`; gives their length.
  function putBytes(bytes, sealedAt) {
    memory.bytes().set(bytes, sealedAt);
    return bytes.length;
  }

  // Writes a sealed text at `textAt` and reads its sealed message into
  // `sealedAt`; gives its length, or throws the text's refusal.
  function putText(sealed, textAt, textLength, { sealedAt, capacity, lengthAt }) {
    const text = memory.bytes().subarray(textAt, textAt + textLength);
    if (sealed.textBytes) {
      text.set(sealed.textBytes);
    } else if (encoder.encodeInto(sealed.text, text).read !== textLength) {
      // Not ASCII, so not a sealed text: judged in full as its UTF-8.
      throw refusal(failures, verdicts.judge(TextKind.SEALED, sealed.text), 'sealed');
    }
    const status = wasm.qv_sealed_from_text(sealedAt, capacity, lengthAt, textAt, textLength);
    if (status !== Status.OK) throw refusal(failures, verdicts.judgeAt(TextKind.SEALED, textAt, textLength), 'sealed');
    return memory.word(lengthAt);
  }

  // Opens the sealed message at `sealedAt` in place; gives a copy of its plaintext.
  function open({ lengthAt, recipientAt, senderAt, sealedAt, sealedLength }) {
    const opened = Math.max(0, sealedLength - SEAL_OVERHEAD);
    const status = wasm.qv_open(sealedAt + HEADER_BYTES, opened, lengthAt, recipientAt, senderAt, sealedAt,
      sealedLength);
    // A one-time key of small order is the message's: it did not open.
    // Only a sender's key of small order is the caller's.
    if (status === Status.LOW_ORDER_POINT) {
      const sendersFault = wasm.qv_check_public_key(senderAt) !== Status.OK;
      throw failures.failure(status, sendersFault ? 'senderPublicKey' : 'sealed',
        `${failures.sentence(status)}: ${sendersFault ? 'the sender\'s public key is of small order'
          : 'the message\'s one-time key is of small order, which no sender\'s seal gives'}`);
    }
    failures.check(status);
    return memory.bytes().slice(sealedAt + HEADER_BYTES, sealedAt + HEADER_BYTES + memory.word(lengthAt));
  }

  function decryptText(recipientPrivateKey, senderPublicKey, sealed) {
    const plaintext = decrypt(recipientPrivateKey, senderPublicKey, sealed);
    try {
      return new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(plaintext);
    } finally {
      plaintext.fill(0);
    }
  }

  return { decrypt, decryptText };
}
