// The page: makes key pairs, seals and opens with the quorvaline package,
// all in the page. Nothing typed leaves it or is kept: there is no request,
// no storage, and the Content-Security-Policy forbids any connection. It is
// bundled into one classic script inline in the page, so that the page also
// works opened from a file, where a browser loads no module; sealing and
// opening run in a worker made from a blob of that script's own text, so
// that a long message never stops the page answering.
import moduleBytes from '../dist/module.js';
import { SEALED_TEXT_PREFIX } from '../src/capi.js';
import { bind, QuorvalineError } from '../src/engine.js';
import { instantiate } from '../src/wasi.js';
import { emptyField, failureWords, keyFileText, refusalOf } from './texts.js';
import { readerOf, TEXT_KIND } from './verdicts.js';

/* global WORKER_SOURCE */
const byId = (id) => document.getElementById(id);
const field = (id) => byId(id).value.trim();
let api, reader;


// A refusal the page shows: its words, the fields it is about, and the
// program's words for a detail.
class Refusal extends Error {
  constructor(fields, { words, program }) {
    super(words);
    this.fields = fields;
    this.program = program;
  }
}
const refuseIf = (fieldId, problem) => {
  if (problem) throw new Refusal(fieldId ? [fieldId] : [], problem);
};

// How the page names each field of a text, and what the engine reads it as.
const fieldTerms = {
  'private-key': { kind: TEXT_KIND.privateKey, what: 'Your private key' },
  'seal-public': { kind: TEXT_KIND.publicKey, what: 'The recipient\'s public key', whose: 'recipient' },
  'open-public': { kind: TEXT_KIND.publicKey, what: 'The sender\'s public key', whose: 'sender' },
  'open-sealed': { kind: TEXT_KIND.sealed, what: 'The sealed message', sealed: true },
};
// The page's refusal of `text` for the field `id` (or a key file, by
// `terms`), from the engine's verdict; null when the engine reads it.
function unread(text, terms, id = null) {
  const empty = emptyField(text, terms);
  if (empty) return new Refusal(id ? [id] : [], empty);
  const verdict = reader.judge(terms.kind, text);
  return verdict.status === 0 ? null : new Refusal(id ? [id] : [], refusalOf(verdict, terms));
}
const refuseUnread = (id) => {
  const refusal = unread(field(id), fieldTerms[id], id);
  if (refusal) throw refusal;
};
// A public key as the engine reads it from the field: its 32 bytes.
const publicKeyIn = (id) => {
  refuseUnread(id);
  return reader.publicKey(field(id));
};

const sectionFields = {
  key: ['private-key'],
  seal: ['private-key', 'seal-public', 'seal-message'],
  open: ['private-key', 'open-public', 'open-sealed'],
};
const verbs = { key: 'Not loaded', seal: 'Not sealed', open: 'Not opened' };

function clearError(name) {
  byId(`${name}-error`).hidden = true;
  byId(`${name}-error`).replaceChildren();
  for (const id of sectionFields[name]) byId(id).removeAttribute('aria-invalid');
}

// Shows a refusal: the page's words, and the program's in a detail; marks
// the fields it is about and takes the focus to the first.
function showError(name, failure) {
  let refusal = failure;
  if (!(failure instanceof Refusal)) {
    const { fields, words, program } = failureWords(failure, sectionFields[name]);
    refusal = new Refusal(fields, { words, program });
  }
  const words = document.createElement('p');
  words.textContent = `${verbs[name]}. ${refusal.message}`;
  const detail = document.createElement('details');
  const summary = document.createElement('summary');
  summary.textContent = 'What the quorvaline program says';
  const program = document.createElement('code');
  program.textContent = refusal.program;
  detail.append(summary, program);
  byId(`${name}-error`).replaceChildren(words, ...(refusal.program ? [detail] : []));
  byId(`${name}-error`).hidden = false;
  for (const id of refusal.fields) byId(id).setAttribute('aria-invalid', 'true');
  if (refusal.fields.length > 0) byId(refusal.fields[0]).focus();
}

// A result too long to show whole is shown up to this many characters: a
// text area of tens of millions of them takes the browser seconds to lay out.
const SHOWN_LIMIT = 100_000;
const results = { seal: '', open: '' };

function showResult(name, text) {
  results[name] = text;
  const shortened = text.length > SHOWN_LIMIT;
  byId(`${name}-output`).value = shortened ? text.slice(0, SHOWN_LIMIT) : text;
  byId(`${name}-shortened`).hidden = !shortened;
  byId(`${name}-shortened`).textContent = shortened
    ? `It is ${text.length.toLocaleString('en')} characters long: the field shows the first ` +
      `${SHOWN_LIMIT.toLocaleString('en')}. Copying or saving takes all of it.`
    : '';
  for (const button of byId(`${name}-result`).querySelectorAll('button')) button.disabled = text === '';
}

// One worker a section, made when it first has work; ending it stops that work.
const workers = {};
const working = {};
const workerUrl = URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' }));
// Work on an input this long shows its steps and a way to stop it.
const LONG_INPUT = 1 << 20;

function stopWork(name, why) {
  if (!working[name]) return;
  workers[name].terminate();
  delete workers[name];
  working[name].reject(new Stopped(why));
}
class Stopped extends Error {}

// Runs `job` in the section's worker with `given`; shows its steps while it
// runs when `long`.
function inWorker(name, job, given, long) {
  workers[name] ??= new Worker(workerUrl);
  const worker = workers[name];
  byId(`${name}-run`).disabled = true;
  byId(`${name}-work`).hidden = !long;
  byId(`${name}-progress`).value = 0;
  byId(`${name}-step`).textContent = '';
  return new Promise((resolve, reject) => {
    working[name] = { reject };
    worker.onmessage = ({ data }) => {
      if (data.step) {
        byId(`${name}-progress`).value = data.step - 1;
        byId(`${name}-step`).textContent = `Step ${data.step} of 2: ${data.words}.`;
      } else if (data.failure) {
        reject(data.failure);
      } else if (data.refused) {
        reject(new Refusal([data.refused.field], refusalOf(data.refused.verdict, fieldTerms[data.refused.field])));
      } else {
        resolve(data.result);
      }
    };
    worker.onerror = (event) => reject(new Error(event.message));
    worker.postMessage({ moduleBytes, job, given });
  }).finally(() => {
    delete working[name];
    byId(`${name}-work`).hidden = true;
    byId(`${name}-run`).disabled = false;
  });
}

// Runs `action` for the section `name`, showing its result or its failure.
async function runSection(name, action) {
  clearResult(name, false);
  clearError(name);
  byId(`${name}-status`).textContent = '';
  try {
    byId(`${name}-status`).textContent = await action();
    byId(`${name}-result`).hidden = false;
  } catch (failure) {
    if (failure instanceof Stopped) {
      byId(`${name}-status`).textContent = failure.message;
    } else if (failure instanceof Refusal || failure instanceof QuorvalineError || failure.code) {
      showError(name, failure);
    } else {
      throw failure;
    }
  }
}

// Takes a result away once what made it has changed, and says so; stops
// work on what has changed.
function clearResult(name, changed = true) {
  const result = byId(`${name}-result`);
  if (changed && working[name]) {
    stopWork(name, name === 'seal' ? 'Stopped: the message or a key changed. Nothing was sealed.'
      : 'Stopped: the sealed message or a key changed. Nothing was opened.');
  } else if (changed && !result.hidden) {
    byId(`${name}-status`).textContent = name === 'seal'
      ? 'The sealed message was cleared: the message or a key changed. Seal again.'
      : 'The opened message was cleared: the sealed message or a key changed. Open again.';
  } else if (changed) {
    byId(`${name}-status`).textContent = '';
  }
  result.hidden = true;
  showResult(name, '');
}
byId('seal-stop').addEventListener('click', () => stopWork('seal', 'Stopped. Nothing was sealed.'));
byId('open-stop').addEventListener('click', () => stopWork('open', 'Stopped. Nothing was opened.'));

// A generated key that was neither saved nor copied: leaving asks first.
let unsavedKey = null;
const keyKept = () => { unsavedKey = null; };
window.addEventListener('beforeunload', (event) => {
  if (unsavedKey !== null && byId('private-key').value === unsavedKey) event.preventDefault();
});

// Puts the key of `text` in the private key field, asking first when that
// replaces another key.
function replacePrivateKey(text) {
  const key = reader.privateKeyDigits(text);
  const current = field('private-key');
  if (current !== '' && current !== key &&
      !window.confirm('Replace the private key in the field? Unless you saved or copied it, it is lost.')) {
    return false;
  }
  byId('private-key').value = key;
  privateKeyChanged();
  return true;
}

// Shows the public key of the private key given, while it reads as one.
function showPublicKey() {
  const text = field('private-key');
  let publicKey = null;
  if (text !== '' && unread(text, fieldTerms['private-key']) === null) {
    try {
      publicKey = api.publicKeyOf(text);
    } catch (failure) {
      if (!(failure instanceof QuorvalineError)) throw failure;
    }
  }
  byId('public-key').value = publicKey ?? '';
  byId('public-result').hidden = publicKey === null;
  byId('key-save').disabled = publicKey === null;
  document.querySelector('[data-copy="private-key"]').disabled = text === '';
  document.querySelector('[data-copy="public-key"]').disabled = publicKey === null;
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

// The field holds one line, the key's digits: keygen's three lines, pasted
// or dropped, give it those, and what does not read is refused at once, as
// a field of one line would otherwise run the lines together.
function takeKeyText(event, text) {
  if (!/[\r\n]/.test(text.trim())) return;
  event.preventDefault();
  clearError('key');
  const refusal = unread(text, fieldTerms['private-key'], 'private-key');
  if (refusal) {
    showError('key', refusal);
    return;
  }
  replacePrivateKey(text);
}
byId('private-key').addEventListener('paste', (event) => takeKeyText(event, event.clipboardData.getData('text/plain')));
byId('private-key').addEventListener('drop', (event) => takeKeyText(event, event.dataTransfer.getData('text/plain')));

// keygen's lines pasted or dropped in a public key's field give it the
// public key the engine reads in them, or are refused there and then.
function takePublicKeyText(event, id, name, text) {
  if (!/[\r\n]/.test(text.trim())) return;
  event.preventDefault();
  clearError(name);
  const refusal = unread(text.trim(), fieldTerms[id], id);
  if (refusal) {
    showError(name, refusal);
    return;
  }
  const key = reader.publicKey(text.trim());
  byId(id).value = Array.from(key, (b) => b.toString(16).padStart(2, '0')).join('');
  byId(id).dispatchEvent(new Event('input', { bubbles: true }));
}
for (const [id, name] of [['seal-public', 'seal'], ['open-public', 'open']]) {
  byId(id).addEventListener('paste', (event) => takePublicKeyText(event, id, name, event.clipboardData.getData('text/plain')));
  byId(id).addEventListener('drop', (event) => takePublicKeyText(event, id, name, event.dataTransfer.getData('text/plain')));
}

// Hidden, the key is a password field's: the browser gives a reader of its
// accessibility tree, a selection, a drag and the spelling service none of it.
byId('private-key-shown').addEventListener('change', (event) => {
  byId('private-key').type = event.target.checked ? 'text' : 'password';
});

byId('keygen-run').addEventListener('click', () => {
  const { privateKey } = api.generateKeyPair();
  if (!replacePrivateKey(privateKey)) return;
  unsavedKey = privateKey;
  byId('key-status').textContent =
    'Made a new key pair. Save it as a key file or copy it: this page keeps nothing once closed.';
});

// Saves `text` as a file named `name`.
function save(text, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'text/plain' }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

// The key pair as keygen writes it.
byId('key-save').addEventListener('click', () => {
  const publicKey = showPublicKey();
  if (publicKey === null) return;
  save(`Generated KeyPair:\nPrivate Key: ${field('private-key')}\nPublic Key:  ${publicKey}\n`, 'quorvaline.key');
  keyKept();
  byId('key-status').textContent = 'Saved the key pair as quorvaline.key, as keygen writes it. Keep that file to yourself.';
});
byId('seal-save').addEventListener('click', () => {
  save(`${results.seal}\n`, 'sealed.txt');
  byId('seal-status').textContent = 'Saved the sealed message as sealed.txt.';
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
    refuseIf(null, file.size > 4096 && {
      words: `${file.name} is too large for a key file: load the file keygen wrote for you.`,
      program: '' });
    bytes = new Uint8Array(await file.arrayBuffer());
    const refusal = unread(bytes.length === 0 ? '' : bytes, { kind: TEXT_KIND.privateKey, what: file.name, file: true });
    if (refusal) throw refusal;
    const text = keyFileText(bytes)?.trim();
    refuseIf(null, text === undefined && {
      words: `${file.name} is not a text file: load the file keygen wrote for you.`, program: '' });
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

byId('seal-run').addEventListener('click', () => runSection('seal', async () => {
  refuseUnread('private-key');
  const publicKey = publicKeyIn('seal-public');
  refuseIf('seal-message', byId('seal-message').value === '' &&
    { words: 'The message is empty: write the message to seal.', program: '' });
  const message = byId('seal-message').value;
  const { line } = await inWorker('seal', 'seal',
    { privateKey: field('private-key'), publicKey, message }, message.length >= LONG_INPUT);
  showResult('seal', line);
  byId('seal-command').textContent = `cat their.key sealed.txt | quorvaline decrypt -recipient-priv - -sender-pub ${
    byId('public-key').value} -ciphertext -`;
  return 'Sealed. Send the sealed message below to the recipient: only they can open it.';
}));

byId('open-run').addEventListener('click', () => runSection('open', async () => {
  refuseUnread('private-key');
  const publicKey = publicKeyIn('open-public');
  // The sealed message, which may be long, is judged in the worker.
  refuseIf('open-sealed', emptyField(field('open-sealed'), fieldTerms['open-sealed']));
  const { text, escaped } = await inWorker('open', 'open',
    { privateKey: field('private-key'), publicKey, sealed: field('open-sealed') },
    field('open-sealed').length >= LONG_INPUT);
  showResult('open', text);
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

// What each Copy button copies, and where it says so.
const copied = {
  'private-key': ['key', 'your private key', () => field('private-key')],
  'public-key': ['key', 'your public key', () => byId('public-key').value],
  'seal-output': ['seal', 'the sealed line', () => results.seal],
  'seal-digits': ['seal', 'the sealed message\'s digits', () => results.seal.slice(SEALED_TEXT_PREFIX.length)],
  'open-output': ['open', 'the opened message', () => results.open],
};
// Copies `text`: through the clipboard API, or where that is refused (as to
// a page opened from a file) through the copy command, given the text itself
// so that a hidden key is copied as it is, not as the dots shown, with no
// selection left in the private key's field, where the browser copies nothing.
async function copy(text, button) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    // Said copied only once the text is on the clipboard's way.
    let put = false;
    const putText = (event) => {
      event.clipboardData.setData('text/plain', text);
      event.preventDefault();
      put = true;
    };
    document.addEventListener('copy', putText);
    byId('private-key').blur();
    window.getSelection().selectAllChildren(button);
    button.focus();
    try {
      return document.execCommand('copy') && put;
    } finally {
      window.getSelection().removeAllRanges();
      document.removeEventListener('copy', putText);
    }
  }
}
for (const button of document.querySelectorAll('button.copy')) {
  button.addEventListener('click', async () => {
    const [name, what, text] = copied[button.dataset.copy];
    if (text() === '') return;
    if (!await copy(text(), button)) {
      byId(`${name}-status`).textContent = 'This browser did not let the page copy: select the text and copy it yourself.';
      return;
    }
    if (button.dataset.copy === 'private-key') keyKept();
    byId(`${name}-status`).textContent = `Copied ${what}.`;
  });
}

instantiate(moduleBytes).then((wasm) => {
  api = bind(wasm);
  reader = readerOf(wasm);
  byId('version').textContent = api.version;
  for (const id of ['keygen-run', 'key-load', 'seal-run', 'open-run']) byId(id).disabled = false;
  performance.mark('quorvaline-ready');
  document.documentElement.dataset.ready = 'true';
}, (failure) => {
  byId('key-error').textContent = `This browser cannot run the page's WebAssembly: ${failure.message}`;
  byId('key-error').hidden = false;
});
