// The texts the page reads and shows, with no page around them: a key file's
// bytes as text, the page's words for the engine's verdict on a key or a
// sealed message it refused, with the program's words for a detail, and a
// plaintext shown as the program shows it at a terminal.

import { SEAL_OVERHEAD, SEALED_TEXT_PREFIX } from '../src/capi.js';
import { HINT } from './verdicts.js';

// A key file's text: UTF-8, with or without a byte order mark, or UTF-16
// with one, as PowerShell and Notepad may write it; null when it is none.
export function keyFileText(bytes) {
  const encoding = bytes[0] === 0xff && bytes[1] === 0xfe ? 'utf-16le'
    : bytes[0] === 0xfe && bytes[1] === 0xff ? 'utf-16be' : 'utf-8';
  try {
    return new TextDecoder(encoding, { fatal: true }).decode(bytes);  // the mark taken off
  } catch {
    return null;
  }
}

// A character as a person can read it on one line: 'g', '\n', '\x1b', U+00E9.
function quoted(c) {
  const named = { '\n': '\\n', '\r': '\\r', '\t': '\\t', '\'': '\\\'', '\\': '\\\\' }[c];
  const code = c.codePointAt(0);
  if (named) return `'${named}'`;
  if (code >= 0x20 && code < 0x7f) return `'${c}'`;
  if (code < 0x80) return `'\\x${code.toString(16).padStart(2, '0')}'`;
  return `U+${code.toString(16).toUpperCase().padStart(4, '0')}`;
}

const digitsAdvice = 'only digits 0-9 and letters a-f belong there';

/**
 * The page's refusal of a text the engine did not read, from its verdict:
 * { words, program }, the page's words about the field `what` (a key of
 * `whose`, the private key when none; a key file's name when `file`), and
 * the program's words. A private key's character is never shown, as the
 * verdict never holds one.
 */
export function refusalOf(verdict, { what, whose, file = false, sealed = false }) {
  const fix = file ? 'Load the file keygen wrote for you.' : sealed ? 'Paste all of it again.'
    : 'Type or paste it again.';
  const wanted = whose ? `the ${whose}'s public key, the 64 digits after "Public Key:  "`
    : 'the 64 digits after "Private Key: " in your key file';
  const character = verdict.character === null ? '' : ` ${quoted(verdict.character)}`;
  const at = verdict.position ? ` at position ${verdict.position}${sealed ? `, not counting "${SEALED_TEXT_PREFIX}", blanks and line breaks` : ''}` : '';
  const hinted = {
    [HINT.FILE_NAME]: `${what} holds the name of a file, not what the file holds: ${whose || sealed
      ? 'open the file and paste what it holds.' : 'load the file with "Load a key file".'}`,
    [HINT.WHOLE_KEYGEN_LINE]: `${what} holds keygen's whole "${whose ? 'Public Key:' : 'Private Key:'}" line: give only the 64 digits after it.`,
    [HINT.KEYGEN_FIRST_LINE]: `${what} begins with keygen's first line, "Generated KeyPair:": give ${wanted}.`,
    [HINT.KEYGEN_PRIVATE_LINE]: `${what} holds a private key, keygen's "Private Key:" line, which its owner keeps to themselves: give ${wanted}.`,
    [HINT.KEYGEN_PUBLIC_LINE]: `${what} holds a public key, keygen's "Public Key:" line, and no private key: ${file ? 'load the file keygen wrote for you, with all three lines.' : `give ${wanted}.`}`,
    [HINT.KEYGEN_CUT_SHORT]: `${what} holds keygen's lines cut short: give all three, or ${wanted}.`,
    [HINT.ENCRYPT_LINE]: `${what} holds encrypt's whole line: give the digits after "${SEALED_TEXT_PREFIX}".`,
    [HINT.SEALED_WHERE_KEY]: `${what} holds a sealed message, not a key: it goes in "Sealed message", under "Open a message".`,
    [HINT.CHARACTER_BEFORE_KEY]: `${what} holds something before the key's 64 digits: give the digits alone.`,
    [HINT.NO_BREAK_AFTER_KEY]: `${what} runs on past the key's 64 digits: give the digits alone.`,
    [HINT.NOT_ASCII]: `${what} holds a character${character} that is not ASCII${at}: ${digitsAdvice}. ${fix}`,
    [HINT.NOT_TEXT]: `${what} is not text: ${file ? 'load the file keygen wrote for you.' : fix}`,
    [HINT.UTF8_MARK]: `${what} begins with a byte order mark where none belongs: save it again without one.`,
    [HINT.UTF16_NOT_ASCII]: `${what} holds a character that is not ASCII${at}: ${digitsAdvice}. ${fix}`,
    [HINT.UTF16_WITHOUT_MARK]: `${what} is UTF-16 without a byte order mark: save it as UTF-8, or as UTF-16 with its mark.`,
    [HINT.UTF32]: `${what} is UTF-32: save it as UTF-8.`,
    [HINT.CUT_IN_CHARACTER]: `${what} ends in the middle of a character: ${file ? 'load the whole file.' : fix}`,
    [HINT.NOT_ITS_OWN_PUBLIC_KEY]: `${what} holds keygen's three lines, but the public key on the third is not ` +
      'the private key\'s own, which keygen never writes: the file is damaged. Load the file again, or the 64 digits ' +
      'after "Private Key: " alone.',
  }[verdict.hint];
  if (hinted) return { words: hinted, program: verdict.words };
  if (verdict.position) {
    return { words: `${what} holds a character${character} that is not a digit${at}: ${digitsAdvice}. ${fix}`,
      program: verdict.words };
  }
  if (sealed) {
    return { words: `${what} has an odd number of digits, ${verdict.length}: one is missing or one is extra. ${fix}`,
      program: verdict.words };
  }
  const cut = verdict.length < 64 ? 'cut short' : 'too long';
  return { words: `${what} is ${cut}: it has ${verdict.length} digits, and a key has 64. ${file ? fix : 'Paste all of it, and nothing else.'}`,
    program: verdict.words };
}

/** The page's words for a field left empty, or null when it is not. */
export function emptyField(text, { what, whose, file = false, sealed = false }) {
  if (text !== '') return null;
  const words = file ? `${what} is empty: load the file keygen wrote for you.`
    : sealed ? `${what} is empty: paste the line encrypt wrote, or its digits.`
      : whose ? `${what} is empty: paste the ${whose}'s key, the 64 digits after "Public Key:  " in what keygen wrote for them.`
        : `${what} is empty: make a new key pair, load your key file, or paste your key.`;
  return { words, program: '' };
}

// The page's words for a failure of the engine, by its status, and the
// fields it is about; the program's words stay in the detail.
const failures = {
  QV_ERR_AUTHENTICATION: {
    fields: ['open-public', 'private-key'],
    words: 'This message does not open with your private key and this sender\'s public key. Check that the ' +
      'sender\'s public key is theirs and that they sealed the message to your public key; if both are right, ' +
      'the message was changed on its way.',
  },
  QV_ERR_MESSAGE_TOO_SHORT: {
    fields: ['open-sealed'],
    words: `The sealed message is cut short: every sealed message has at least ${2 * SEAL_OVERHEAD} digits. Paste all of it.`,
  },
  QV_ERR_LOW_ORDER_POINT: {
    fields: ['open-public', 'seal-public'],
    words: 'That public key is not one keygen makes: no message can be sealed to it or opened from it. Ask ' +
      'for the key again.',
  },
};

/**
 * The page's refusal for a failure of the engine: its words, its fields
 * (of `fields`, the section's), and the program's words. A sealed message
 * whose one-time key is of small order did not open, as any other; a key of
 * small order is that key's failure.
 */
export function failureWords(failure, fields) {
  const code = failure.argument === 'sealed' && failure.code === 'QV_ERR_LOW_ORDER_POINT'
    ? 'QV_ERR_AUTHENTICATION' : failure.code;
  const known = failures[code];
  if (!known) return { words: `The page could not do this: ${failure.message}.`, fields: [], program: '' };
  return {
    words: known.words,
    fields: known.fields.filter((id) => fields.includes(id)),
    program: failure.message,
  };
}

// Characters the program escapes at a terminal too: controls but tab and
// newline, DEL, C1 controls and the marks that change the direction of text.
const hidden = (c) => (c < 0x20 && c !== 0x09 && c !== 0x0a) || (c >= 0x7f && c <= 0x9f) || c === 0x61c ||
  c === 0x200e || c === 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);

// The length of the valid UTF-8 sequence at `at` and its code point, or
// none when the bytes there are not one.
function codePointAt(bytes, at) {
  const first = bytes[at];
  if (first < 0x80) return [1, first];
  const [length, min] = first >= 0xf0 ? [4, 0x10000] : first >= 0xe0 ? [3, 0x800] : [2, 0x80];
  if (first < 0xc2 || first > 0xf4 || at + length > bytes.length) return [0];
  let c = first & (0x7f >> length);
  for (let i = 1; i < length; i++) {
    if ((bytes[at + i] & 0xc0) !== 0x80) return [0];
    c = (c << 6) | (bytes[at + i] & 0x3f);
  }
  return c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff) ? [0] : [length, c];
}

// The plaintext as text, each byte the program would escape at a terminal
// shown as \xHH, as it does; and whether there was any.
export function shown(bytes) {
  let text = '';
  let escaped = false;
  const escape = (from, to) => {
    for (let i = from; i < to; i++) text += `\\x${bytes[i].toString(16).padStart(2, '0')}`;
    escaped = true;
  };
  for (let at = 0; at < bytes.length;) {
    const [length, c] = codePointAt(bytes, at);
    const lone = c === 0x0d && bytes[at + 1] !== 0x0a;
    if (length === 0) escape(at, at + 1);
    else if ((c !== 0x0d && hidden(c)) || lone) escape(at, at + length);
    else text += String.fromCodePoint(c);
    at += Math.max(length, 1);
  }
  return { text, escaped };
}
