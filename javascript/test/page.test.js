// The page as its release file, opened from a file in headless Chromium with
// every request that is not for a file refused: a key pair made in the page
// seals to the program's key and the program opens it; what the program
// seals opens in the page, escaped as the program escapes it at a terminal;
// key files are saved as keygen writes them and loaded back in the encodings
// Windows editors write; a key is never replaced and the page never left
// with an unsaved key without asking; an edit takes away a result that no
// longer matches; every wrong input says what is wrong; axe-core finds no
// violation in any state in either colour scheme; and the page loads nothing,
// logs no error, may connect nowhere and keeps nothing. With
// QUORVALINE_SCREENSHOTS set to a folder, a screenshot of each state in each
// scheme goes there.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test as nodeTest } from 'node:test';
import { launchChromium } from './browser.js';
import { program, programKeyPair, programOpen, programSeal, root, run } from './support.js';
import { table, textCases } from './texts.js';

const textFixture = table.fixture;

// Each test is bounded: a page that stops answering fails it, not the run.
const test = (name, run) => nodeTest(name, { timeout: 60_000 }, run);
const release = path.resolve(process.env.QUORVALINE_PAGE ?? path.join(root, 'build-wasm', 'quorvaline-page-1.2.0.html'));
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const screenshots = process.env.QUORVALINE_SCREENSHOTS && path.resolve(process.env.QUORVALINE_SCREENSHOTS);
let folder, url, browser, page;
const requests = [];
const errors = [];
const dialogs = [];  // each dialog's type and message; answered by dialogAnswer
let dialogAnswer = true;

// A page with the network off: whatever is not a file, or data the page
// holds, is refused and recorded.
async function openPage() {
  const opened = await browser.newPage();
  await opened.setRequestInterception(true);
  opened.on('request', (request) => {
    requests.push(request.url());
    if (/^(file|data|blob):/.test(request.url())) request.continue();
    else request.abort('internetdisconnected');
  });
  opened.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  opened.on('pageerror', (error) => errors.push(error.message));
  opened.on('dialog', async (dialog) => {
    dialogs.push([dialog.type(), dialog.message()]);
    await (dialogAnswer ? dialog.accept() : dialog.dismiss());
  });
  await opened.goto(url);
  await opened.waitForSelector('html[data-ready]', { timeout: 10000 }).catch((failure) => {
    throw new Error(`the page did not start: ${errors.join('; ') || failure.message}`);
  });
  return opened;
}

before(async () => {
  // A folder as an unpacked download or a USB stick may name it.
  folder = mkdtempSync(path.join(tmpdir(), 'quorvaline-page-'));
  mkdirSync(path.join(folder, 'Key files & pages é'));
  const file = path.join(folder, 'Key files & pages é', 'quorvaline page.html');
  copyFileSync(release, file);
  url = pathToFileURL(file).href;
  browser = await launchChromium(['--host-resolver-rules=MAP * ~NOTFOUND']);
  await browser.defaultBrowserContext().overridePermissions('file://', ['clipboard-read', 'clipboard-write']);
  page = await openPage();
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.evaluate(axeSource);
});

after(async () => {
  await browser?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

// The names of the buttons shown, as the browser gives them to a screen reader.
async function buttonNames() {
  const names = [];
  const walk = (node) => {
    if (node.role === 'button') names.push(node.name);
    for (const child of node.children ?? []) walk(child);
  };
  walk(await page.accessibility.snapshot());
  return names;
}

// axe-core's violations in the page as it is, in both colour schemes, and
// the buttons' names, no two the same; with a screenshot of each scheme when
// asked for.
let shot = 0;
async function checkState(name) {
  shot += 1;
  const names = await buttonNames();
  assert.deepEqual(names.filter((button, at) => names.indexOf(button) !== at), [], `${name}: ${names}`);
  for (const scheme of ['light', 'dark']) {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
    const violations = await page.evaluate(async () => (await window.axe.run(document)).violations
      .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    assert.deepEqual(violations, [], `${name}, ${scheme}`);
    if (screenshots) {
      mkdirSync(screenshots, { recursive: true });
      await page.screenshot({ path: path.join(screenshots, `${String(shot).padStart(2, '0')}-${name}-${scheme}.png`),
        fullPage: true });
    }
  }
  await page.emulateMediaFeatures([]);
}

// What the page's live regions hold, which a screen reader announces.
const announced = () => page.$$eval('[role="status"], [role="alert"], [aria-live="polite"], [aria-live="assertive"]',
  (regions) => regions.filter((region) => !region.hidden && region.textContent).map((region) => region.textContent));
const value = (id) => page.$eval(`#${id}`, (field) => field.value);
// A section's refusal as shown: the page's words and the program's, or null.
const refusal = (section) => page.$eval(`#${section}-error`, (error) => (error.hidden ? null
  : [error.querySelector('p').textContent, error.querySelector('code')?.textContent ?? null]));
const marked = () => page.$$eval('[aria-invalid="true"]', (all) => all.map((f) => f.id));
// Copies `text` as a person would, from a field of the page, with Ctrl+C.
async function copyTyped(text) {
  await fill({ 'seal-message': text });
  await page.focus('#seal-message');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyA');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  await fill({ 'seal-message': '' });
}
// Runs a section and waits for its result or its refusal.
async function runSection(section) {
  await page.click(`#${section}-run`);
  await page.waitForFunction((name) => !document.getElementById(`${name}-result`).hidden ||
    !document.getElementById(`${name}-error`).hidden, {}, section);
}
// The whole accessibility tree, as a screen reader gets it.
const accessibilityTree = async () => JSON.stringify(
  (await (await page.createCDPSession()).send('Accessibility.getFullAXTree')).nodes);
const shown = (id) => page.$eval(`#${id}`, (element) => (element.hidden ? null : element.textContent));
async function fill(fields) {
  for (const [id, content] of Object.entries(fields)) {
    await page.$eval(`#${id}`, (field, given) => {
      field.value = given;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    }, content);
  }
}
// The files the page has downloaded into `folder`, waited for.
async function downloaded(name) {
  const file = path.join(folder, name);
  for (let tries = 0; tries < 200 && !existsSync(file); tries++) await new Promise((r) => setTimeout(r, 50));
  const bytes = readFileSync(file);
  unlinkSync(file);  // so that the next download of that name gets it, not "name (1)"
  return bytes;
}
async function loadKeyFile(file) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#key-load')]);
  await chooser.accept([file]);
  await page.waitForFunction(() => !document.getElementById('key-error').hidden ||
    document.getElementById('key-status').textContent !== '');
}

const bob = programKeyPair();
let mine;
const authentication = () => {
  const { stderr } = programOpen(bob.file, bob.publicKey, programSeal(bob.file, '09'.repeat(32), 'x').stdout);
  return stderr.slice(stderr.indexOf(': ') + 2).trimEnd();
};

test('opened from a file with the network off, the page loads nothing else and logs no error', async () => {
  assert.ok(requests.length > 0);
  for (const request of requests) assert.ok(request === url || request.startsWith('data:'), request);
  assert.deepEqual(errors, []);
  assert.equal(await page.$eval('#version', (v) => v.textContent), '1.2.0');
  const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (meta) => meta.content);
  assert.match(policy, /script-src 'sha256-[A-Za-z0-9+/]{43}=' 'wasm-unsafe-eval';/);
  assert.doesNotMatch(policy, /'self'|'unsafe-inline'|'unsafe-eval'/);
  assert.match(policy, /connect-src 'none'/);
  await checkState('empty');
});

test('a key pair made in the page seals to the program\'s key, and the program opens it', async () => {
  await page.click('#keygen-run');
  mine = { privateKey: await value('private-key'), publicKey: await value('public-key') };
  assert.match(mine.privateKey, /^[0-9a-f]{64}$/);
  assert.match(mine.publicKey, /^[0-9a-f]{64}$/);
  assert.match(await shown('key-status'), /^Made a new key pair/);
  // Hidden, no reader gets a digit of it: not the accessibility tree, nor a
  // selection copied; shown, both do.
  const readers = async () => {
    await page.click('#private-key', { clickCount: 3 });
    await copyTyped('nothing');
    await page.click('#private-key', { clickCount: 3 });
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyA');
    await page.keyboard.press('KeyC');
    await page.keyboard.up('Control');
    const tree = await accessibilityTree();
    const digits = mine.privateKey.match(/.{8}/g);
    return [digits.some((run) => tree.includes(run)), await page.evaluate(() => navigator.clipboard.readText())];
  };
  assert.deepEqual(await readers(), [false, 'nothing']);
  await checkState('key-made');
  await page.click('#private-key-shown');
  assert.deepEqual(await readers(), [true, mine.privateKey]);
  await checkState('key-shown');
  await page.click('#private-key-shown');
  assert.deepEqual(await readers(), [false, 'nothing']);

  const message = 'from the page: Grüße 👋\nsecond line';
  await fill({ 'seal-public': `${bob.publicKey}\n`, 'seal-message': message });
  await page.focus('#seal-public');
  await page.keyboard.press('Enter');
  await page.waitForSelector('#seal-result:not([hidden])');
  const line = await value('seal-output');
  assert.deepEqual((await announced()).slice(-1), ['Sealed. Send the sealed message below to the recipient: only they can open it.']);
  const opened = programOpen(bob.file, mine.publicKey, `${line}\n`);
  assert.equal(opened.stdout.toString(), `Plaintext: ${message}\n`, opened.stderr);
  for (const [id, section, words, copied] of [['private-key', 'key', 'your private key', mine.privateKey],
    ['public-key', 'key', 'your public key', mine.publicKey], ['seal-output', 'seal', 'the sealed line', line],
    ['seal-digits', 'seal', 'the sealed message\'s digits', line.slice('Ciphertext: '.length)]]) {
    await page.click(`button[data-copy="${id}"]`);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), copied, id);
    assert.equal(await shown(`${section}-status`), `Copied ${words}.`, id);
  }
  // What the page offers each way into the program: the digits for the
  // command line, the line (saved as a file) on standard input after the key.
  assert.equal(run(['decrypt', '-recipient-priv', '-', '-sender-pub', mine.publicKey, '-ciphertext',
    line.slice('Ciphertext: '.length)], bob.file).stdout.toString(), `Plaintext: ${message}\n`);
  await page.click('#seal-save');
  const saved = await downloaded('sealed.txt');
  assert.equal(programOpen(bob.file, mine.publicKey, saved).stdout.toString(), `Plaintext: ${message}\n`);
  assert.equal(await shown('seal-command'),
    `cat their.key sealed.txt | quorvaline decrypt -recipient-priv - -sender-pub ${mine.publicKey} -ciphertext -`);
  await checkState('sealed');
});

test('what the program seals opens in the page, its controls escaped as at a terminal', async () => {
  // Wrapped over lines, as a mail program or a narrow terminal may leave it.
  const sealed = programSeal(bob.file, mine.publicKey, 'see you at noon\x1b[31m \u202eok').stdout.toString()
    .replace(/.{60}/g, '$&\r\n ');
  await fill({ 'open-public': bob.publicKey, 'open-sealed': sealed });
  await page.focus('#open-sealed');
  await page.keyboard.down('Control');
  await page.keyboard.press('Enter');
  await page.keyboard.up('Control');
  await page.waitForSelector('#open-result:not([hidden])');
  assert.equal(await value('open-output'), 'see you at noon\\x1b[31m \\xe2\\x80\\xaeok');
  assert.notEqual(await shown('open-note'), null);
  assert.equal(await shown('open-error'), null);
  assert.deepEqual((await announced()).slice(-1), ['Opened: the message below is from the holder of the sender\'s key, as they wrote it.']);
  await page.click('button[data-copy="open-output"]');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await value('open-output'));
  await checkState('opened');
});

test('an edit takes away each result that no longer matches what made it', async () => {
  const sealed = programSeal(bob.file, mine.publicKey, 'hello').stdout.toString();
  const results = async () => [await value('seal-output') !== '', await value('open-output') !== ''];
  for (const [id, after] of [['seal-message', [false, true]], ['seal-public', [false, true]],
    ['open-sealed', [true, false]], ['open-public', [true, false]], ['private-key', [false, false]]]) {
    await fill({ 'private-key': mine.privateKey, 'seal-public': bob.publicKey, 'seal-message': 'hi',
      'open-public': bob.publicKey, 'open-sealed': sealed });
    await runSection('seal');
    await runSection('open');
    assert.deepEqual(await results(), [true, true], id);
    await page.$eval(`#${id}`, (field) => {
      field.value += ' ';
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.deepEqual(await results(), after, id);
    const cleared = after.indexOf(false) === 0 ? 'seal' : 'open';
    assert.equal(await shown(`${cleared}-result`), null, id);
    assert.match(await shown(`${cleared}-status`), /was cleared/, id);
  }
  await checkState('cleared');
});

test('a key pair saved as a key file is keygen\'s, and key files load back as Windows editors write them', async () => {
  await fill({ 'private-key': mine.privateKey });
  await page.click('#key-save');
  const saved = await downloaded('quorvaline.key');
  assert.equal(saved.toString(), `Generated KeyPair:\nPrivate Key: ${mine.privateKey}\nPublic Key:  ${mine.publicKey}\n`);
  const sealed = programSeal(saved, bob.publicKey, 'from the saved file');
  assert.equal(programOpen(bob.file, mine.publicKey, sealed.stdout).stdout.toString(), 'Plaintext: from the saved file\n');

  const other = programKeyPair();
  const text = other.file.toString().replace(/\n/g, '\r\n');
  const utf16 = (littleEndian) => {
    const units = Buffer.from(`\ufeff${text}`, 'utf16le');
    return littleEndian ? units : units.swap16();
  };
  const files = [['line.txt', Buffer.from(`${mine.privateKey}\r\n`)], ['utf-8.key', other.file],
    ['bom.key', Buffer.concat([Buffer.from([0xef, 0xbb, 0xbf]), Buffer.from(text)])],
    ['utf-16le.key', utf16(true)], ['utf-16be.key', utf16(false)]];
  for (const [name, bytes] of files) {
    const expected = name === 'line.txt' ? mine.publicKey : other.publicKey;
    writeFileSync(path.join(folder, name), bytes);
    dialogs.length = 0;
    await loadKeyFile(path.join(folder, name));
    assert.equal(await shown('key-error'), null, name);
    assert.equal(await value('public-key'), expected, name);
    assert.equal(await shown('key-status'), `Loaded the key pair from ${name}.`, name);
    // The key already in the field is not asked about.
    assert.deepEqual(dialogs.map(([type]) => type), name === 'utf-8.key' ? ['confirm'] : [], name);
  }
  await checkState('key-loaded');
  for (const [name, bytes, error] of [
    ['notes.txt', Buffer.from('shopping list\n'), 'Not loaded. notes.txt holds a character that is not a digit at position 1: only digits 0-9 and letters a-f belong there. Load the file keygen wrote for you.'],
    ['photo.key', Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x80]), 'Not loaded. photo.key is not text: load the file keygen wrote for you.'],
    ['public.key', Buffer.from(`Public Key:  ${bob.publicKey}\n`), 'Not loaded. public.key holds a public key, keygen\'s "Public Key:" line, and no private key: load the file keygen wrote for you, with all three lines.'],
  ]) {
    writeFileSync(path.join(folder, name), bytes);
    await loadKeyFile(path.join(folder, name));
    assert.equal((await refusal('key'))[0], error);
    assert.equal(await value('public-key'), other.publicKey, name);
  }
  await checkState('key-file-refused');
});

test('a key in the field is never replaced without asking', async () => {
  await fill({ 'private-key': mine.privateKey });
  dialogs.length = 0;
  dialogAnswer = false;
  try {
    await page.click('#keygen-run');
  } finally {
    dialogAnswer = true;
  }
  assert.deepEqual(dialogs.map(([type]) => type), ['confirm']);
  assert.equal(await value('private-key'), mine.privateKey);
  await page.click('#keygen-run');
  assert.notEqual(await value('private-key'), mine.privateKey);
  await fill({ 'private-key': '' });
  dialogs.length = 0;
  await page.click('#keygen-run');
  assert.deepEqual(dialogs, []);
});

test('leaving with a new key neither saved nor copied asks first', async () => {
  for (const [keep, asked] of [[null, ['beforeunload']], ['#key-save', []],
    ['button[data-copy="private-key"]', []]]) {
    const other = await openPage();
    await other.click('#keygen-run');
    if (keep) {
      await other.click(keep);
      await other.waitForFunction(() => document.getElementById('key-status').textContent.match(/^(Saved|Copied)/));
    }
    dialogs.length = 0;
    const closed = new Promise((resolve) => other.once('close', resolve));
    await other.close({ runBeforeUnload: true });
    await closed;
    assert.deepEqual(dialogs.map(([type]) => type), asked, keep ?? 'unsaved');
  }
});

test('on an empty page each button says what it acts on, and those with nothing to act on are disabled', async () => {
  const empty = await openPage();
  try {
    const buttons = await empty.$$eval('button', (all) => all.filter((b) => b.checkVisibility())
      .map((b) => [b.textContent, b.disabled]));
    assert.deepEqual(buttons, [['Make a new key pair', false], ['Load a key file', false],
      ['Save the key pair as a key file', true], ['Copy the private key', true], ['Seal', false], ['Open', false]]);
    await empty.$eval('#private-key', (key) => {
      key.value = 'abc';
      key.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.deepEqual(await empty.$eval('[data-copy="private-key"]', (b) => b.disabled), false);
  } finally {
    await empty.close();
    await page.bringToFront();  // the clipboard answers the focused page alone
  }
});

test('every wrong input says what is wrong in the page\'s words, marks its field, and keeps the program\'s', async () => {
  const line = programSeal(bob.file, mine.publicKey, 'for the page').stdout.toString().trim();
  const tampered = `${line.slice(0, -1)}${line.endsWith('0') ? '1' : '0'}`;
  const good = { 'private-key': mine.privateKey, 'seal-public': bob.publicKey, 'seal-message': 'hi',
    'open-public': bob.publicKey, 'open-sealed': line };
  const keygenLines = `Generated KeyPair:\nPrivate Key: ${mine.privateKey}\nPublic Key:  ${mine.publicKey}`;
  const cases = [
    ['seal-no-private-key', 'seal', { 'private-key': '' }, ['private-key'], 'Not sealed. Your private key is empty: make a new key pair, load your key file, or paste your key.'],
    ['seal-no-public-key', 'seal', { 'seal-public': '' }, ['seal-public'], 'Not sealed. The recipient\'s public key is empty: paste the recipient\'s key, the 64 digits after "Public Key:  " in what keygen wrote for them.'],
    ['seal-no-message', 'seal', { 'seal-message': '' }, ['seal-message'], 'Not sealed. The message is empty: write the message to seal.'],
    ['seal-keygen-lines-as-public-key', 'seal', { 'seal-public': keygenLines }, ['seal-public'], 'Not sealed. The recipient\'s public key begins with keygen\'s first line, "Generated KeyPair:": give the recipient\'s public key, the 64 digits after "Public Key:  ".'],
    ['seal-bad-character', 'seal', { 'seal-public': `${bob.publicKey.slice(0, 9)}g${bob.publicKey.slice(10)}` }, ['seal-public'], 'Not sealed. The recipient\'s public key holds a character \'g\' that is not a digit at position 10: only digits 0-9 and letters a-f belong there. Type or paste it again.'],
    ['seal-short-public-key', 'seal', { 'seal-public': bob.publicKey.slice(2) }, ['seal-public'], 'Not sealed. The recipient\'s public key is cut short: it has 62 digits, and a key has 64. Paste all of it, and nothing else.'],
    ['seal-bad-private-key', 'seal', { 'private-key': `${mine.privateKey.slice(0, 20)}x${mine.privateKey.slice(21)}` }, ['private-key'], 'Not sealed. Your private key holds a character that is not a digit at position 21: only digits 0-9 and letters a-f belong there. Type or paste it again.'],
    ['seal-key-of-small-order', 'seal', { 'seal-public': '00'.repeat(32) }, ['seal-public'], 'Not sealed. That public key is not one keygen makes: no message can be sealed to it or opened from it. Ask for the key again.'],
    ['open-no-sealed-message', 'open', { 'open-sealed': '' }, ['open-sealed'], 'Not opened. The sealed message is empty: paste the line encrypt wrote, or its digits.'],
    ['open-bad-character', 'open', { 'open-sealed': `${line.slice(0, 20)}\r\n${line.slice(20, 30)}z${line.slice(31)}` }, ['open-sealed'], 'Not opened. The sealed message holds a character \'z\' that is not a digit at position 19, not counting "Ciphertext: ", blanks and line breaks: only digits 0-9 and letters a-f belong there. Paste all of it again.'],
    ['open-odd-digits', 'open', { 'open-sealed': line.slice(0, -1) }, ['open-sealed'], `Not opened. The sealed message has an odd number of digits, ${line.length - 13}: one is missing or one is extra. Paste all of it again.`],
    ['open-cut-short', 'open', { 'open-sealed': line.slice(0, 100) }, ['open-sealed'], 'Not opened. The sealed message is cut short: every sealed message has at least 144 digits. Paste all of it.'],
    ['open-wrong-key', 'open', { 'open-public': mine.publicKey }, ['private-key', 'open-public'], 'Not opened. This message does not open with your private key and this sender\'s public key. Check that the sender\'s public key is theirs and that they sealed the message to your public key; if both are right, the message was changed on its way.'],
    ['open-tampered', 'open', { 'open-sealed': tampered }, ['private-key', 'open-public'], 'Not opened. This message does not open with your private key and this sender\'s public key. Check that the sender\'s public key is theirs and that they sealed the message to your public key; if both are right, the message was changed on its way.'],
  ];
  for (const [name, section, fields, invalid, error] of cases) {
    await fill(good);
    await page.click(`#${section}-run`);  // a result, which the error then takes the place of
    await page.waitForSelector(`#${section}-result:not([hidden])`);
    await fill(fields);
    await page.click(`#${section}-run`);
    await page.waitForSelector(`#${section}-error:not([hidden])`);
    const [words, program] = await refusal(section);
    assert.equal(words, error, name);
    assert.equal(program === null, /is empty/.test(error), name);
    assert.equal(await shown(`${section}-status`), '', name);
    assert.ok((await announced()).some((text) => text.startsWith(error)), name);
    assert.equal(await shown(`${section}-result`), null, name);
    assert.deepEqual((await marked()).sort(), [...invalid].sort(), name);
    assert.equal(await page.evaluate(() => document.activeElement.id), name === 'open-wrong-key' || name === 'open-tampered' ? 'open-public' : invalid[0], name);
    if (name === 'open-wrong-key') assert.equal(program, authentication(), name);
    await checkState(`error-${name}`);
  }
  await fill(good);
  await page.click('#open-run');
  await page.waitForSelector('#open-result:not([hidden])');
  assert.deepEqual(await marked(), []);
});

// keygen's lines, each alone, in each field: never taken, and each refusal
// names what the line is.
test('each line of keygen\'s block alone, in each field, is refused, naming what it is', async () => {
  const line = programSeal(bob.file, mine.publicKey, 'hi').stdout.toString().trim();
  const good = { 'private-key': mine.privateKey, 'seal-public': bob.publicKey, 'seal-message': 'hi',
    'open-public': bob.publicKey, 'open-sealed': line };
  const lines = { header: 'Generated KeyPair:', private: `Private Key: ${mine.privateKey}`,
    public: `Public Key:  ${mine.publicKey}` };
  const expected = {
    'private-key': { header: /^Not opened\. Your private key begins with keygen's first line/,
      private: /^Not opened\. Your private key holds keygen's whole "Private Key:" line/,
      public: /^Not opened\. Your private key holds a public key, keygen's "Public Key:" line, and no private key/ },
    // keygen's "Public Key:" line is read as the key it holds, as from a key file.
    'seal-public': { header: /begins with keygen's first line/, private: /holds a private key, keygen's "Private Key:" line/,
      public: null },
    'open-public': { header: /begins with keygen's first line/, private: /holds a private key, keygen's "Private Key:" line/,
      public: null },
    'open-sealed': { header: /holds a character 'G' that is not a digit at position 1,/,
      private: /holds a character 'P' that is not a digit at position 1,/, public: /holds a character 'P' that is not a digit at position 1,/ },
  };
  // What the program says of the same line given there, on standard input.
  const programWords = (id, text) => {
    const { stderr } = {
      'private-key': () => run(['encrypt', '-sender-priv', '-', '-recipient-pub', bob.publicKey, '-msg', 'hi'], `${text}\n`),
      'seal-public': () => run(['encrypt', '-sender-priv', '-', '-recipient-pub', text, '-msg', 'hi'], bob.file),
      'open-public': () => run(['decrypt', '-recipient-priv', '-', '-sender-pub', text, '-ciphertext', line], bob.file),
      'open-sealed': () => run(['decrypt', '-recipient-priv', '-', '-sender-pub', bob.publicKey, '-ciphertext', '-'],
        Buffer.concat([bob.file, Buffer.from(`${text}\n`)])),
    }[id]();
    return stderr.slice(stderr.indexOf(': ') + 2).trimEnd();
  };
  for (const [id, byLine] of Object.entries(expected)) {
    const section = id.startsWith('seal') ? 'seal' : 'open';
    for (const [which, words] of Object.entries(byLine)) {
      const text = lines[which].replace(mine.publicKey, bob.publicKey);
      await fill({ ...good, [id]: text });
      await runSection(section);
      if (words === null) {
        assert.equal(await shown(`${section}-error`), null, `${which} in ${id}`);
        continue;
      }
      const [shownWords, program] = await refusal(section);
      assert.match(shownWords, words, `${which} in ${id}`);
      assert.equal(program, programWords(id, text), `${which} in ${id}`);
      assert.deepEqual(await marked(), [id], `${which} in ${id}`);
      assert.ok(!`${shownWords} ${program}`.includes(mine.privateKey.slice(0, 8)), `${which} in ${id}`);
    }
  }
  // Pasted whole into the private key field, keygen's three lines give it the key's digits alone; two of them are refused.
  for (const [text, taken] of [[`${Object.values(lines).join('\r\n')}\r\n`, true],
    [`${lines.header}\n${lines.private}\n`, false]]) {
    await copyTyped(text);
    await fill({ 'private-key': '' });
    await page.focus('#private-key');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyV');
    await page.keyboard.up('Control');
    assert.equal(await value('private-key'), taken ? mine.privateKey : '', text);
    assert.equal(await shown('key-error') === null, taken, text);
  }
  await fill(good);
});

// The program's own escaping of what it opens, at a terminal: its output,
// through a pseudo-terminal, which turns each "\n" it writes into "\r\n".
function programAtTerminal(sealed) {
  const dir = mkdtempSync(path.join(tmpdir(), 'quorvaline-terminal-'));
  try {
    const input = path.join(dir, 'input');
    writeFileSync(input, `${mine.privateKey}\n${sealed}`, { mode: 0o600 });
    const command = `'${program}' decrypt -recipient-priv - -sender-pub ${bob.publicKey} -ciphertext - < '${input}' 2>/dev/null`;
    const output = execFileSync('script', ['-qec', command, '/dev/null']).toString('latin1');
    return Buffer.from(output.replace(/\r\n/g, '\n'), 'latin1').toString('utf8');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('an opened message is shown as the program shows it at a terminal: bad UTF-8, controls, a lone CR', async () => {
  const cases = [
    ['not UTF-8', [0x61, 0xff, 0x62, 0xc3, 0x28, 0xc0, 0xaf, 0xed, 0xa0, 0x80, 0xf4, 0x90, 0x80, 0x80, 0xe2, 0x82]],
    ['controls', [0x00, 0x07, 0x1b, 0x5b, 0x33, 0x31, 0x6d, 0x7f, 0xc2, 0x85, 0xc2, 0x9b, 0x09, 0x0a, 0x08]],
    ['direction marks', [...Buffer.from('a\u202eb\u2066c\u200fd\u061ce\u2069')]],
    ['a lone CR', [0x61, 0x0d, 0x62, 0x0d, 0x0a, 0x63, 0x0d]],
    ['text as it is', [...Buffer.from('Grüße 👋 — ok\tend\n')]],
  ];
  for (const [name, bytes] of cases) {
    const sealed = programSeal(bob.file, mine.publicKey, Buffer.from(bytes)).stdout.toString();
    const terminal = programAtTerminal(sealed);
    assert.ok(terminal.startsWith('Plaintext: ') && terminal.endsWith('\n'), `${name}: ${terminal}`);
    await fill({ 'private-key': mine.privateKey, 'open-public': bob.publicKey, 'open-sealed': sealed });
    await page.click('#open-run');
    await page.waitForSelector('#open-result:not([hidden])');
    // A text area gives its line breaks as "\n"; what is copied is exact.
    const expected = terminal.slice('Plaintext: '.length, -1);
    assert.equal(await value('open-output'), expected.replace(/\r\n/g, '\n'), name);
    await page.click('button[data-copy="open-output"]');
    await page.waitForFunction(() => document.getElementById('open-status').textContent.startsWith('Copied'));
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), expected, name);
    assert.equal(await shown('open-note') !== null, name !== 'text as it is', name);
  }
});

// The table of texts that every surface runs, through the page's own
// fields: each row's text, as it is pasted, is sealed or opened when the
// table says it reads, and refused otherwise, its field marked, at the
// table's position where the page gives one. Bytes and Windows' savings
// reach the page only as key files, which the test above loads.
test('every row of the table of texts pasted into its field is read or refused as the table says', async () => {
  const fields = {
    'private key': { section: 'seal', field: 'private-key', others: { 'seal-public': textFixture.bobPublic, 'seal-message': 'hi' } },
    'public key': { section: 'seal', field: 'seal-public', others: { 'private-key': textFixture.alice, 'seal-message': 'hi' } },
    'sealed text': { section: 'open', field: 'open-sealed', others: { 'private-key': textFixture.bob, 'open-public': textFixture.alicePublic } },
  };
  const differ = [];
  let ran = 0;
  for (const { row, name, given } of textCases()) {
    const text = given.find((value) => typeof value === 'string' && !value.includes('\r'));
    if (text === undefined) continue;
    ran++;
    const { section, field, others } = fields[row.kind];
    // A field of one line takes lines pasted, not set.
    const pasted = field !== 'open-sealed' && text.includes('\n');
    if (pasted) await copyTyped(text);
    await fill({ ...others, [field]: pasted ? '' : text });
    if (pasted) {
      await page.focus(`#${field}`);
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyV');
      await page.keyboard.up('Control');
    }
    // A paste that does not read is refused there and then, in its section.
    const refusedOn = pasted && await shown(field === 'private-key' ? 'key-error' : `${section}-error`) !== null;
    if (!refusedOn) await runSection(section).catch((e) => { throw new Error(`${name}: ${e.message}`); });
    const error = await shown(refusedOn && field === 'private-key' ? 'key-error' : `${section}-error`);
    const marked = await page.$$eval('[aria-invalid="true"]', (all) => all.map((f) => f.id));
    const position = error && /at position (\d+)/.exec(error);
    const agrees = row.verdict.status === 'QV_OK' ? !error
      : Boolean(error) && marked.join() === field && (!position || Number(position[1]) === row.verdict.position);
    if (!agrees) differ.push(`${name}: ${error || 'read'}`);
  }
  assert.ok(ran > 40, `${ran} rows`);
  assert.deepEqual(differ, []);
});

test('a 16 MiB message seals in a worker: the page shows its steps, answers meanwhile, and stops it on a click', async () => {
  const long = 'a'.repeat(16 * 2 ** 20);
  await fill({ 'private-key': mine.privateKey, 'seal-public': bob.publicKey });
  await page.$eval('#seal-message', (message, length) => {
    message.value = 'a'.repeat(length);
    message.dispatchEvent(new Event('input', { bubbles: true }));
  }, long.length);
  // The page's workers, made by the tests before, held by the debugger at
  // their next step, so that the stop lands while the seal is under way.
  const held = page.workers();
  assert.ok(held.length > 0);
  for (const worker of held) {
    await worker.client.send('Debugger.enable');
    await worker.client.send('Debugger.pause');
  }
  await page.click('#seal-run');
  await page.waitForSelector('#seal-work:not([hidden])');
  // The page's own thread answers while the worker seals.
  assert.deepEqual(await page.evaluate(() => [document.getElementById('seal-progress').max,
    document.getElementById('seal-run').disabled, document.getElementById('seal-work').hidden]), [2, true, false]);
  await page.click('#seal-stop');
  await page.waitForFunction(() => document.getElementById('seal-status').textContent !== '');
  assert.equal(await shown('seal-status'), 'Stopped. Nothing was sealed.');
  // The other section's worker, which the stop left, goes on.
  for (const worker of held) await worker.client.send('Debugger.disable').catch(() => {});
  assert.deepEqual([await shown('seal-work'), await shown('seal-result'), await page.$eval('#seal-run', (b) => b.disabled)],
    [null, null, false]);

  await page.click('#seal-run');
  await page.waitForSelector('#seal-result:not([hidden])', { timeout: 30_000 });
  assert.match(await shown('seal-shortened'), /^It is 33,554,588 characters long: the field shows the first 100,000\./);
  assert.equal((await value('seal-output')).length, 100_000);
  await page.click('#seal-save');
  const saved = await downloaded('sealed.txt');
  assert.equal(saved.length, 33_554_589);
  const opened = programOpen(bob.file, mine.publicKey, saved).stdout;
  assert.equal(opened.length, 'Plaintext: \n'.length + long.length);
  assert.ok(opened.subarray(11, -1).equals(Buffer.from(long)));
  await fill({ 'seal-message': 'hi' });
});

test('nothing typed left the page or stayed in it, it logged no error, and it may connect nowhere', async () => {
  for (const request of requests) assert.ok(/^(file|data|blob):/.test(request), request);
  assert.deepEqual(errors, []);
  assert.deepEqual(await page.evaluate(() => [localStorage.length, sessionStorage.length, document.cookie]), [0, 0, '']);
  // Refused by the policy itself, before any request is made.
  assert.equal(await page.evaluate(() => new Promise((resolve) => {
    document.addEventListener('securitypolicyviolation', (event) => resolve(event.effectiveDirective), { once: true });
    fetch('http://127.0.0.1:9/').catch(() => {});
  })), 'connect-src');
});
