// The texts the page reads and shows, with no page around them: a key file's
// bytes as text, what is wrong with a key or a sealed message as typed, in
// the page's words, with the program's words for a detail, and a plaintext
// shown as the program shows it at a terminal.

const KEY_DIGITS = 64;
const keygenHeader = 'Generated KeyPair:';
const privateKeyLine = 'Private Key: ';
const publicKeyLine = 'Public Key:  ';
const sealedLine = 'Ciphertext: ';
const isHexDigit = (c) => /^[0-9a-fA-F]$/.test(c);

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

// A refusal: what the page says, in its own terms, and what the program
// says of the same text, kept for a detail.
const refusal = (words, program) => ({ words, program });

// What is wrong with `digits` as hexadecimal text of `length` digits (any
// even number when none), or null; `what` names the text in the page's
// words. A secret's character is never shown.
function digitsProblem(digits, what, { length, secret = false, where = '', counted = '', fix }) {
  const characters = [...digits];
  const bad = characters.findIndex((c) => !isHexDigit(c));
  if (bad >= 0) {
    const character = secret ? '' : ` ${quoted(characters[bad])}`;
    return refusal(`${what} holds a character${character} that is not a digit 0-9 or a letter a-f, at position ` +
      `${bad + 1}${counted}: ${fix ?? 'type or paste it again.'}`,
    `invalid hex character${character} at position ${bad + 1}${where}`);
  }
  if (length !== undefined && characters.length !== length) {
    const cut = characters.length < length ? 'cut short' : 'too long';
    return refusal(`${what} is ${cut}: it has ${characters.length} digits, and a key has ${length}. ` +
      (fix ? `${fix[0].toUpperCase()}${fix.slice(1)}` : 'Paste all of it, and nothing else.'), `must be ${length} hexadecimal digits (${length / 2} bytes), not ${characters.length}`);
  }
  if (characters.length % 2 !== 0) {
    return refusal(`${what} has an odd number of digits, ${characters.length}${counted}: one is missing or ` +
      'one is extra. Paste all of it again.', `odd number of hex digits (${characters.length})`);
  }
  return null;
}

// The lines of `text`, each without its line ending and the blanks an editor
// leaves at its end.
const linesOf = (text) => text.split('\n').map((line) => line.replace(/\r$/, '').replace(/[ \t]+$/, ''));

/**
 * The private key's digits in `text`: a bare key text, its line, or
 * keygen's three lines. The page keeps only these in its field.
 */
export function privateKeyDigits(text) {
  const lines = linesOf(text.trim());
  return lines[0] === keygenHeader ? lines[1].slice(privateKeyLine.length) : lines[0];
}

/**
 * What is wrong with a private key as given (trimmed), or null: in a file
 * named `file`, or typed or pasted in the field.
 */
export function privateKeyProblem(text, file) {
  const what = file ? `${file}` : 'Your private key';
  if (text === '') {
    return file ? refusal(`${file} is empty: load the file keygen wrote for you.`, 'empty')
      : refusal('Your private key is empty: make a new key pair, load your key file, or paste your key.', 'empty');
  }
  const lines = linesOf(text);
  const block = lines[0] === keygenHeader;
  if (block && (lines.length < 3 || !lines[1].startsWith(privateKeyLine.trimEnd()) ||
      !lines[2].startsWith(publicKeyLine.trimEnd()))) {
    return refusal(`${what} holds keygen's first line but not all three: keygen writes "Generated KeyPair:", ` +
      'then "Private Key: " and "Public Key:  " with their digits. Give all three lines.',
    'keygen\'s lines are cut short: it writes three, "Generated KeyPair:", "Private Key: " and "Public Key:  "');
  }
  const key = block ? lines[1].slice(privateKeyLine.length) : lines[0];
  if (lines.slice(block ? 3 : 1).some((line) => line !== '')) {
    return refusal(`${what} holds more than a key: give only the key's 64 digits, or the three lines keygen wrote.`,
      'there is more here than a key: give its 64 digits, or the three lines keygen wrote');
  }
  if (!block && key.startsWith(privateKeyLine.trimEnd())) {
    return refusal(`${what} holds keygen's whole "Private Key: " line: give only the 64 digits after it.`,
      'that is keygen\'s whole line: give only the 64 digits after "Private Key: ", or all three lines it wrote');
  }
  if (!block && key.startsWith(publicKeyLine.trimEnd())) {
    return refusal(`${what} holds a public key, the "Public Key:" line, and no private key: ` +
      (file ? 'load the file keygen wrote for you, with all three lines.'
        : 'give the 64 digits after "Private Key: " in your key file.'),
    'that is a public key, keygen\'s last line: give the private key, the 64 digits after "Private Key: "');
  }
  if (!block && key.startsWith(sealedLine.trimEnd())) {
    return refusal(`${what} holds a sealed message, not a key: a sealed message goes in "The sealed message", ` +
      'under "Open a message".', 'invalid hex character at position 1');
  }
  const line = block ? ' of the "Private Key: " line' : '';
  return digitsProblem(key, what, { length: KEY_DIGITS, secret: true, where: line, counted: line,
    fix: file ? 'load the file keygen wrote for you.' : undefined });
}

/** What is wrong with the public key of `whose` as given (trimmed), or null. */
export function publicKeyProblem(text, whose) {
  const what = `The ${whose}'s public key`;
  if (text === '') {
    return refusal(`${what} is empty: paste the ${whose}'s key, the 64 digits after "Public Key:  " in what ` +
      `keygen wrote for them.`, 'empty');
  }
  if (text.startsWith(keygenHeader) || text.startsWith(privateKeyLine.trimEnd())) {
    return refusal(`${what} holds a private key, which its owner keeps to themselves: give the ${whose}'s public ` +
      'key instead, the 64 digits after "Public Key:  ".',
    `that holds a private key, which its owner keeps to themselves: give the ${whose}'s public key instead`);
  }
  if (text.startsWith(publicKeyLine.trimEnd())) {
    return refusal(`${what} holds keygen's whole "Public Key:" line: give only the 64 digits after it.`,
      'that is keygen\'s whole line: give only the 64 digits after "Public Key:  "');
  }
  if (text.startsWith(sealedLine.trimEnd())) {
    return refusal(`${what} holds a sealed message, not a key: it goes in "The sealed message", under ` +
      '"Open a message".', `invalid hex character ${quoted(text[0])} at position 1`);
  }
  return digitsProblem(text, what, { length: KEY_DIGITS });
}

/**
 * What is wrong with a sealed message as given (trimmed), or null. It may
 * be wrapped over lines, as the program reads it: blanks and line breaks
 * between its digits are skipped, and a position is counted without them.
 */
export function sealedProblem(text) {
  const what = 'The sealed message';
  if (text === '') return refusal(`${what} is empty: paste the line encrypt wrote, or its digits.`, 'empty');
  if (text.startsWith('Plaintext:')) {
    return refusal(`${what} holds what decrypt writes, a message already opened: paste the sealed line, ` +
      '"Ciphertext: " and its digits.', 'that is what decrypt writes, a message already opened');
  }
  const lines = linesOf(text);
  if (lines[0] === keygenHeader || lines[0].startsWith(privateKeyLine.trimEnd()) ||
      lines[0].startsWith(publicKeyLine.trimEnd())) {
    return refusal(`${what} holds a key, not a sealed message: keys go in "Your private key" and "The sender's ` +
      'public key".', `invalid hex character ${quoted(text[0])} at position 1`);
  }
  const line = text.startsWith(sealedLine);
  const given = line ? text.slice(sealedLine.length) : text;
  const digits = given.replace(/[ \t\r\n]/g, '');
  const where = `${line ? ' after "Ciphertext: "' : ''}${digits !== given ? ', not counting blanks and line breaks' : ''}`;
  return digitsProblem(digits, what, { where, counted: where });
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
    words: 'The sealed message is cut short: every sealed message has at least 144 digits. Paste all of it.',
  },
  QV_ERR_LOW_ORDER_POINT: {
    fields: ['open-public', 'seal-public'],
    words: 'That public key is not one keygen makes: no message can be sealed to it or opened from it. Ask ' +
      'for the key again.',
  },
};

/** The page's refusal for a failure of the engine: its words, its fields, and the program's words. */
export function failureWords(failure, fields) {
  const known = failures[failure.code];
  return {
    words: known?.words ?? 'The page could not do this.',
    fields: (known?.fields ?? []).filter((id) => fields.includes(id)),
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
