// The page: makes key pairs, seals and opens with the quorvaline package,
// all in the page. Nothing typed leaves it or is kept: there is no request,
// no storage, and the Content-Security-Policy forbids any connection. It is
// bundled into one classic script inline in the page, so that the page also
// works opened from a file, where a browser loads no module.
import moduleBytes from '../dist/module.js';
import { bind, QuorvalineError } from '../src/engine.js';
import { instantiate } from '../src/wasi.js';
import { keyFileText, privateKeyProblem, publicKeyProblem, sealedProblem, shown } from './texts.js';

const byId = (id) => document.getElementById(id);
const field = (id) => byId(id).value.trim();
let api;

// What the page calls each argument the package may name in a failure.
const fieldOf = {
  senderPrivateKey: 'private-key', recipientPublicKey: 'seal-public',
  recipientPrivateKey: 'private-key', senderPublicKey: 'open-public', sealed: 'open-sealed',
};
const fieldNames = {
  'private-key': 'Your private key', 'seal-public': 'The recipient\'s public key',
  'seal-message': 'The message', 'open-public': 'The sender\'s public key',
  'open-sealed': 'The sealed message',
};

// A failure the page shows, naming the field it is about, if any.
class Refusal extends Error {
  constructor(fieldId, message) {
    super(message);
    this.fieldId = fieldId;
  }
}
const refuseIf = (fieldId, problem) => {
  if (problem) throw new Refusal(fieldId, problem);
};

const sectionFields = {
  key: ['private-key'],
  seal: ['private-key', 'seal-public', 'seal-message'],
  open: ['private-key', 'open-public', 'open-sealed'],
};
const verbs = { key: 'Not loaded', seal: 'Not sealed', open: 'Not opened' };

function clearError(name) {
  byId(`${name}-error`).hidden = true;
  for (const id of sectionFields[name]) byId(id).removeAttribute('aria-invalid');
}

function showError(name, failure) {
  const verb = verbs[name];
  const fieldId = failure.fieldId ?? fieldOf[failure.argument];
  byId(`${name}-error`).textContent = fieldId
    ? `${verb}. ${fieldNames[fieldId]}: ${failure.reason ?? failure.message}.`
    : `${verb}: ${failure.message}.`;
  byId(`${name}-error`).hidden = false;
  if (fieldId) {
    byId(fieldId).setAttribute('aria-invalid', 'true');
    byId(fieldId).focus();
  }
}

// Runs `action` for the section `name`, showing its result or its failure.
function runSection(name, action) {
  clearResult(name, false);
  clearError(name);
  byId(`${name}-status`).textContent = '';
  try {
    byId(`${name}-status`).textContent = action();
    byId(`${name}-result`).hidden = false;
  } catch (failure) {
    if (!(failure instanceof QuorvalineError || failure instanceof Refusal)) throw failure;
    showError(name, failure);
  }
}

// Takes a result away once what made it has changed, and says so.
function clearResult(name, changed = true) {
  const result = byId(`${name}-result`);
  if (changed && !result.hidden) {
    byId(`${name}-status`).textContent = name === 'seal'
      ? 'The sealed message was cleared: the message or a key changed. Seal again.'
      : 'The opened message was cleared: the sealed message or a key changed. Open again.';
  } else if (changed) {
    byId(`${name}-status`).textContent = '';
  }
  result.hidden = true;
  byId(`${name}-output`).value = '';
}

// A generated key that was neither saved nor copied: leaving asks first.
let unsavedKey = null;
const keyKept = () => { unsavedKey = null; };
window.addEventListener('beforeunload', (event) => {
  if (unsavedKey !== null && byId('private-key').value === unsavedKey) event.preventDefault();
});

// Puts `text` in the private key field, asking first when that replaces a key.
function replacePrivateKey(text) {
  const current = field('private-key');
  if (current !== '' && current !== text.trim() &&
      !window.confirm('Replace the private key in the field? Unless you saved or copied it, it is lost.')) {
    return false;
  }
  byId('private-key').value = text;
  privateKeyChanged();
  return true;
}

// Shows the public key of the private key given, while it reads as one.
function showPublicKey() {
  const text = field('private-key');
  let publicKey = null;
  if (text !== '' && privateKeyProblem(text) === null) {
    try {
      publicKey = api.publicKeyOf(text);
    } catch (failure) {
      if (!(failure instanceof QuorvalineError)) throw failure;
    }
  }
  byId('public-key').value = publicKey ?? '';
  byId('public-result').hidden = publicKey === null;
  byId('key-save').disabled = publicKey === null;
  return publicKey;
}

function privateKeyChanged() {
  showPublicKey();
  clearError('key');
  byId('key-status').textContent = '';
  for (const name of ['seal', 'open']) {
    clearError(name);
    clearResult(name);
  }
}
byId('private-key').addEventListener('input', privateKeyChanged);
for (const [name, ids] of [['seal', ['seal-public', 'seal-message']], ['open', ['open-public', 'open-sealed']]]) {
  for (const id of ids) {
    byId(id).addEventListener('input', () => {
      clearError(name);
      clearResult(name);
    });
  }
}

byId('private-key-shown').addEventListener('change', (event) => {
  byId('private-key').classList.toggle('concealed', !event.target.checked);
});

byId('keygen-run').addEventListener('click', () => {
  const { privateKey } = api.generateKeyPair();
  if (!replacePrivateKey(privateKey)) return;
  unsavedKey = privateKey;
  byId('key-status').textContent =
    'Made a new key pair. Save it as a key file or copy it: this page keeps nothing once closed.';
});

// The key pair as keygen writes it, whatever form the field holds it in.
byId('key-save').addEventListener('click', () => {
  const publicKey = showPublicKey();
  if (publicKey === null) return;
  const text = field('private-key');
  const privateKey = /^Private Key: *(\S+)$/m.exec(text)?.[1] ?? text;
  const file = new Blob([`Generated KeyPair:\nPrivate Key: ${privateKey}\nPublic Key:  ${publicKey}\n`],
    { type: 'text/plain' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(file);
  link.download = 'quorvaline.key';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  keyKept();
  byId('key-status').textContent = 'Saved the key pair as quorvaline.key, as keygen writes it. Keep that file to yourself.';
});

byId('key-load').addEventListener('click', () => byId('key-file').click());
byId('key-file').addEventListener('change', async (event) => {
  const [file] = event.target.files;
  event.target.value = '';
  if (!file) return;
  clearError('key');
  byId('key-status').textContent = '';
  let bytes = new Uint8Array(0);
  try {
    refuseIf(null, file.size > 4096 && `${file.name} is too large for a key file`);
    bytes = new Uint8Array(await file.arrayBuffer());
    const text = keyFileText(bytes)?.trim();
    refuseIf(null, text === undefined && `${file.name} is not a text file`);
    const problem = privateKeyProblem(text);
    refuseIf(null, problem && `${file.name} holds no private key: ${problem}`);
    if (replacePrivateKey(text)) {
      keyKept();
      byId('key-status').textContent = `Loaded the key pair from ${file.name}.`;
    }
  } catch (failure) {
    if (!(failure instanceof Refusal)) throw failure;
    showError('key', failure);
  } finally {
    bytes.fill(0);
  }
});

byId('seal-run').addEventListener('click', () => runSection('seal', () => {
  refuseIf('private-key', privateKeyProblem(field('private-key')));
  refuseIf('seal-public', publicKeyProblem(field('seal-public'), 'recipient'));
  refuseIf('seal-message', byId('seal-message').value === '' && 'empty: write the message to seal');
  byId('seal-output').value = api.encrypt(field('private-key'), field('seal-public'), byId('seal-message').value);
  return 'Sealed. Send the sealed message below to the recipient: only they can open it.';
}));

byId('open-run').addEventListener('click', () => runSection('open', () => {
  refuseIf('private-key', privateKeyProblem(field('private-key')));
  refuseIf('open-public', publicKeyProblem(field('open-public'), 'sender'));
  refuseIf('open-sealed', sealedProblem(field('open-sealed')));
  const plaintext = api.decrypt(field('private-key'), field('open-public'), field('open-sealed'));
  const { text, escaped } = shown(plaintext);
  plaintext.fill(0);
  byId('open-output').value = text;
  byId('open-note').hidden = !escaped;
  return 'Opened: the message below is from the holder of the sender\'s key, as they wrote it.';
}));

// Enter in a public key field, and Ctrl+Enter in a message, runs its section.
for (const [id, run, withControl] of [['seal-public', 'seal-run', false], ['seal-message', 'seal-run', true],
  ['open-public', 'open-run', false], ['open-sealed', 'open-run', true]]) {
  byId(id).addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.ctrlKey !== withControl || event.isComposing) return;
    event.preventDefault();
    byId(run).click();
  });
}
// A key is one line: Enter would only add a line break the key cannot have.
byId('private-key').addEventListener('keydown', (event) => {
  if (event.key === 'Enter' && !event.isComposing) event.preventDefault();
});

const copied = {
  'private-key': ['key', 'Copied your private key. Keep it to yourself.'],
  'public-key': ['key', 'Copied your public key.'],
  'seal-output': ['seal', 'Copied the sealed message.'],
  'open-output': ['open', 'Copied the opened message.'],
};
// Copies `text`: through the clipboard API, or where that is refused (as to
// a page opened from a file) through the copy command, given the text itself
// so that a concealed key is copied as it is, not as the dots shown.
async function copy(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    const put = (event) => {
      event.clipboardData.setData('text/plain', text);
      event.preventDefault();
    };
    document.addEventListener('copy', put);
    try {
      return document.execCommand('copy');
    } finally {
      document.removeEventListener('copy', put);
    }
  }
}
for (const button of document.querySelectorAll('button.copy')) {
  button.addEventListener('click', async () => {
    const [name, words] = copied[button.dataset.copy];
    if (!await copy(byId(button.dataset.copy).value)) {
      byId(`${name}-status`).textContent = 'This browser did not let the page copy: select the text and copy it yourself.';
      return;
    }
    if (button.dataset.copy === 'private-key') keyKept();
    byId(`${name}-status`).textContent = words;
  });
}

instantiate(moduleBytes).then((wasm) => {
  api = bind(wasm);
  byId('version').textContent = api.version;
  for (const id of ['keygen-run', 'key-load', 'seal-run', 'open-run']) byId(id).disabled = false;
  performance.mark('quorvaline-ready');
  document.documentElement.dataset.ready = 'true';
}, (failure) => {
  byId('key-error').textContent = `This browser cannot run the page's WebAssembly: ${failure.message}`;
  byId('key-error').hidden = false;
});
