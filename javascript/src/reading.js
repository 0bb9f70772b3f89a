// How the package reads what it is given before the module sees it: which
// bytes hold a text, and, once the module has refused a text, the words a
// person reads for it, with the position of the first bad character as the
// quorvaline program gives it. The module decides what is valid; this file
// only explains.

export const KEY_BYTES = 32;
export const SEAL_OVERHEAD = 72;
/** The largest message the quorvaline program seals and opens (QV_MESSAGE_LIMIT). */
export const MESSAGE_LIMIT = 64 * 1024 * 1024;
const SEALED_PREFIX = 'Ciphertext: ';
/** The longest sealed text the program reads: encrypt's line for the largest message, and "\r\n". */
export const SEALED_TEXT_LIMIT = SEALED_PREFIX.length + 2 * (MESSAGE_LIMIT + SEAL_OVERHEAD) + 2;
/** The longest key text the program reads: a key file of 1 MiB. */
export const KEY_TEXT_LIMIT = 1024 * 1024;

const isDigit = (c) => {
  const code = c.charCodeAt(0);
  const letter = code | 0x20;
  return (code >= 0x30 && code <= 0x39) || (letter >= 0x61 && letter <= 0x66);
};
const isBlank = (c) => c === ' ' || c === '\t' || c === '\r' || c === '\n';
const prefixBytes = Uint8Array.from(SEALED_PREFIX, (c) => c.charCodeAt(0));

// 1 for a byte a text of the tool holds: a printable ASCII character, a
// tab, a line feed or a carriage return; 0 for any other. Arithmetic
// alone, as it also looks at the bytes of private keys.
function textBit(b) {
  const printable = ((b - 0x20) | (0x7e - b)) >>> 31 ^ 1;
  const tab = ((b ^ 0x09) - 1) >>> 31;
  const lineFeed = ((b ^ 0x0a) - 1) >>> 31;
  const carriageReturn = ((b ^ 0x0d) - 1) >>> 31;
  return printable | tab | lineFeed | carriageReturn;
}

/**
 * Whether key bytes are a key's text rather than its bytes: every byte of
 * them printable ASCII, a tab or a line break. 32 random bytes are that
 * once in 10^13 times; keygen's output, a key text and its line are always.
 * Looked at in full, with no branch on a byte.
 */
export function isKeyText(bytes) {
  let all = 1;
  for (let i = 0; i < bytes.length; i++) all &= textBit(bytes[i]);
  return all === 1;
}

/**
 * Whether sealed bytes are a sealed text rather than a sealed message: they
 * begin with "Ciphertext: ", or their first 32 bytes (all of them, when
 * fewer) are hexadecimal digits, blanks or line breaks. A sealed message
 * begins with a random public key, whose 32 bytes are that less than once
 * in 10^31 times.
 */
export function isSealedText(bytes) {
  if (bytes.length === 0) return false;
  if (bytes.length >= prefixBytes.length && prefixBytes.every((b, i) => bytes[i] === b)) return true;
  return bytes.subarray(0, KEY_BYTES).every((b) => isDigit(String.fromCharCode(b)) || isBlank(String.fromCharCode(b)));
}

/** The text that bytes of ASCII hold. */
export const asciiText = (bytes) => new TextDecoder('latin1').decode(bytes);


// The character as the program shows it: 'g', '\n', '\x1b', a character
// beyond ASCII by its first byte in UTF-8.
function quoted(c) {
  const named = { '\n': '\\n', '\r': '\\r', '\t': '\\t', "'": "\\'", '\\': '\\\\' }[c];
  if (named) return `'${named}'`;
  const code = c.codePointAt(0);
  if (code >= 0x20 && code < 0x7f) return `'${c}'`;
  const first = new TextEncoder().encode(c)[0];
  return `'\\x${first.toString(16).padStart(2, '0')}'`;
}

// The first character of `text` that is not a digit, and its index.
function firstBad(text) {
  for (let i = 0; i < text.length; i++) if (!isDigit(text[i])) return i;
  return -1;
}

const withoutBlanksAtEnd = (line) => line.replace(/[ \t]+$/, '');

// The key text of a private key given as a text, as the module reads it: a
// bare key text on its first line, the "Private Key: " line of keygen's
// three (whose third holds a public key alone), or else the whole text less
// one trailing newline.
function privateKeyTextOf(text) {
  const lines = text.split('\n').map((line) => withoutBlanksAtEnd(line.replace(/\r$/, '')));
  const onlyBlankAfter = (n) => lines.slice(n).every((line) => line === '');
  if (lines[0] === 'Generated KeyPair:' && lines.length > 2 && lines[1].startsWith('Private Key:') &&
      /^Public Key:( {2}[0-9a-fA-F]{0,64})?$/.test(lines[2]) && onlyBlankAfter(3)) {
    return lines[1].slice('Private Key: '.length);
  }
  if (onlyBlankAfter(1)) return lines[0];
  return text.replace(/\r?\n$/, '');
}

// The advice the program gives for keygen's whole line given as a key.
function keyLineHint(text) {
  if (text.startsWith('Private Key: ')) return '; that is keygen\'s whole line: give only the 64 digits after "Private Key: "';
  if (text.startsWith('Public Key:')) return '; that is keygen\'s whole line: give only the 64 digits after "Public Key:  "';
  return '';
}

/**
 * Why a key text was refused: the position of its first bad character (a
 * private key's without the character), its odd length, or its length
 * against 64 digits. Gives { detail, position }.
 */
export function keyFailure(text, isPrivate) {
  const keyText = isPrivate ? privateKeyTextOf(text) : text;
  const what = isPrivate ? 'private key' : 'public key';
  const bad = firstBad(keyText);
  if (bad >= 0) {
    const character = isPrivate ? '' : ` ${quoted(keyText[bad])}`;
    return { detail: `invalid hex character${character} at position ${bad + 1}${keyLineHint(keyText)}`, position: bad + 1 };
  }
  if (keyText.length % 2 !== 0) return { detail: `odd number of hex digits (${keyText.length})` };
  // 64 digits, refused all the same: keygen's lines with another public key.
  if (isPrivate && keyText.length === 2 * KEY_BYTES) {
    return { detail: 'the public key on the key file\'s "Public Key:  " line is not its private key\'s own: keygen never writes another, so the file is damaged or was changed' };
  }
  return { detail: `${what} must be 64 hexadecimal digits (32 bytes), got ${keyText.length}` };
}

/**
 * Why a sealed text was refused, as the program counts: without a leading
 * "Ciphertext: ", one trailing newline, and the blanks and line breaks of a
 * text wrapped over lines. Gives { detail, position }.
 */
export function sealedFailure(text) {
  let digits = text.startsWith(SEALED_PREFIX) ? text.slice(SEALED_PREFIX.length) : text;
  digits = digits.replace(/\r?\n$/, '');
  let counted = 0;
  for (let i = 0; i < digits.length; i++) {
    const c = digits[i];
    if (isBlank(c)) continue;
    counted++;
    if (!isDigit(c)) {
      return { detail: `invalid hex character ${quoted(digits.codePointAt(i) > 0xffff ? digits.slice(i, i + 2) : c)} at position ${counted}`, position: counted };
    }
  }
  return { detail: `odd number of hex digits (${counted})` };
}
