// The page: makes key pairs, seals and opens with the quorvaline package,
// all in the page. Nothing typed leaves it or is kept: there is no request,
// no storage, and the Content-Security-Policy forbids any connection.
import { decrypt, encrypt, generateKeyPair, publicKeyOf, QuorvalineError, version } from './quorvaline/index.js';

const byId = (id) => document.getElementById(id);

// What the page calls each argument the package may name in a failure.
const fieldNames = {
  senderPrivateKey: 'Your private key', recipientPublicKey: 'The recipient\'s public key',
  recipientPrivateKey: 'Your private key', senderPublicKey: 'The sender\'s public key',
  sealed: 'The sealed message',
};

// Runs `action` for the section `name`, showing its result or its failure.
function runSection(name, action) {
  const error = byId(`${name}-error`);
  const result = byId(`${name}-result`);
  error.hidden = true;
  result.hidden = true;
  try {
    action();
    result.hidden = false;
  } catch (failure) {
    if (!(failure instanceof QuorvalineError)) throw failure;
    const verb = name === 'seal' ? 'Not sealed' : 'Not opened';
    error.textContent = failure.argument
      ? `${verb}. ${fieldNames[failure.argument]}: ${failure.message}.`
      : `${verb}: ${failure.message}.`;
    error.hidden = false;
  }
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
function shown(bytes) {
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

// Shows the public key of the private key given, while it reads as one.
function showPublicKey() {
  try {
    byId('public-key').value = publicKeyOf(byId('private-key').value.trim());
    byId('public-result').hidden = false;
  } catch (failure) {
    if (!(failure instanceof QuorvalineError)) throw failure;
    byId('public-result').hidden = true;
  }
}
byId('private-key').addEventListener('input', showPublicKey);

byId('keygen-run').addEventListener('click', () => {
  byId('private-key').value = generateKeyPair().privateKey;
  showPublicKey();
});

byId('seal-run').addEventListener('click', () => runSection('seal', () => {
  byId('seal-output').value = encrypt(byId('private-key').value.trim(), byId('seal-public').value.trim(),
    byId('seal-message').value);
}));

byId('open-run').addEventListener('click', () => runSection('open', () => {
  const plaintext = decrypt(byId('private-key').value.trim(), byId('open-public').value.trim(),
    byId('open-sealed').value.trim());
  const { text, escaped } = shown(plaintext);
  plaintext.fill(0);
  byId('open-output').value = text;
  byId('open-note').hidden = !escaped;
}));

for (const button of document.querySelectorAll('button.copy')) {
  button.addEventListener('click', async () => {
    const field = byId(button.dataset.copy);
    try {
      await navigator.clipboard.writeText(field.value);
    } catch {
      field.select();  // where the clipboard is not allowed, as in a page opened from a file
      document.execCommand('copy');
    }
    button.textContent = 'Copied';
    setTimeout(() => { button.textContent = 'Copy'; }, 1500);
  });
}

byId('version').textContent = version;
for (const id of ['keygen-run', 'seal-run', 'open-run']) byId(id).disabled = false;
performance.mark('quorvaline-ready');
document.documentElement.dataset.ready = 'true';
