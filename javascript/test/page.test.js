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
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, test as nodeTest } from 'node:test';
import { launchChromium } from './browser.js';
import { programKeyPair, programOpen, programSeal, root } from './support.js';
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
  for (let tries = 0; tries < 100 && !existsSync(file); tries++) await new Promise((r) => setTimeout(r, 50));
  return readFileSync(file);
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
  const concealment = () => page.$eval('#private-key', (key) => getComputedStyle(key).webkitTextSecurity);
  assert.equal(await concealment(), 'disc');
  await checkState('key-made');
  await page.click('#private-key-shown');
  assert.equal(await concealment(), 'none');
  await checkState('key-shown');
  await page.click('#private-key-shown');

  const message = 'from the page: Grüße 👋\nsecond line';
  await fill({ 'seal-public': `${bob.publicKey}\n`, 'seal-message': message });
  await page.focus('#seal-public');
  await page.keyboard.press('Enter');
  const line = await value('seal-output');
  assert.deepEqual((await announced()).slice(-1), ['Sealed. Send the sealed message below to the recipient: only they can open it.']);
  const opened = programOpen(bob.file, mine.publicKey, `${line}\n`);
  assert.equal(opened.stdout.toString(), `Plaintext: ${message}\n`, opened.stderr);
  for (const [id, section, words] of [['private-key', 'key', 'your private key. Keep it to yourself'],
    ['public-key', 'key', 'your public key'], ['seal-output', 'seal', 'the sealed message']]) {
    await page.click(`button[data-copy="${id}"]`);
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), await value(id), id);
    assert.equal(await shown(`${section}-status`), `Copied ${words}.`, id);
  }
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
    await page.click('#seal-run');
    await page.click('#open-run');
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
    assert.deepEqual(dialogs.map(([type]) => type), name === 'line.txt' ? [] : ['confirm'], name);
  }
  await checkState('key-loaded');
  for (const [name, bytes, error] of [
    ['notes.txt', Buffer.from('shopping list\n'), 'Not loaded: notes.txt holds no private key: invalid hex character at position 1.'],
    ['photo.key', Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0x80]), 'Not loaded: photo.key is not a text file.'],
  ]) {
    writeFileSync(path.join(folder, name), bytes);
    await loadKeyFile(path.join(folder, name));
    assert.equal(await shown('key-error'), error);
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

test('every wrong input says what is wrong, with the program\'s hint', async () => {
  const line = programSeal(bob.file, mine.publicKey, 'for the page').stdout.toString().trim();
  const tampered = `${line.slice(0, -1)}${line.endsWith('0') ? '1' : '0'}`;
  const good = { 'private-key': mine.privateKey, 'seal-public': bob.publicKey, 'seal-message': 'hi',
    'open-public': bob.publicKey, 'open-sealed': line };
  const keygenLines = `Generated KeyPair:\nPrivate Key: ${mine.privateKey}\nPublic Key:  ${mine.publicKey}`;
  const cases = [
    ['seal-no-private-key', 'seal', { 'private-key': '' }, 'private-key', 'Not sealed. Your private key: empty: make a new key pair, load your key file or paste your key.'],
    ['seal-no-public-key', 'seal', { 'seal-public': '' }, 'seal-public', 'Not sealed. The recipient\'s public key: empty: paste the recipient\'s key, the 64 digits after "Public Key:  " in what keygen wrote for them.'],
    ['seal-no-message', 'seal', { 'seal-message': '' }, 'seal-message', 'Not sealed. The message: empty: write the message to seal.'],
    ['seal-public-key-line', 'seal', { 'seal-public': `Public Key:  ${bob.publicKey}` }, 'seal-public', 'Not sealed. The recipient\'s public key: that is keygen\'s whole line: give only the 64 digits after "Public Key:  ".'],
    ['seal-keygen-lines-as-public-key', 'seal', { 'seal-public': keygenLines }, 'seal-public', 'Not sealed. The recipient\'s public key: that holds a private key, which its owner keeps to themselves: give the recipient\'s public key instead.'],
    ['seal-bad-character', 'seal', { 'seal-public': `${bob.publicKey.slice(0, 9)}g${bob.publicKey.slice(10)}` }, 'seal-public', 'Not sealed. The recipient\'s public key: invalid hex character \'g\' at position 10.'],
    ['seal-short-public-key', 'seal', { 'seal-public': bob.publicKey.slice(2) }, 'seal-public', 'Not sealed. The recipient\'s public key: must be 64 hexadecimal digits (32 bytes), not 62.'],
    ['seal-bad-private-key', 'seal', { 'private-key': `${mine.privateKey.slice(0, 20)}x${mine.privateKey.slice(21)}` }, 'private-key', 'Not sealed. Your private key: invalid hex character at position 21.'],
    ['seal-private-key-line', 'seal', { 'private-key': `Private Key: ${mine.privateKey}` }, 'private-key', 'Not sealed. Your private key: that is keygen\'s whole line: give only the 64 digits after "Private Key: ", or all three lines it wrote.'],
    ['open-no-sealed-message', 'open', { 'open-sealed': '' }, 'open-sealed', 'Not opened. The sealed message: empty: paste the line encrypt wrote, or its digits.'],
    ['open-bad-character', 'open', { 'open-sealed': `${line.slice(0, 20)}\r\n${line.slice(20, 30)}z${line.slice(31)}` }, 'open-sealed', 'Not opened. The sealed message: invalid hex character \'z\' at position 19 after "Ciphertext: ", not counting blanks and line breaks.'],
    ['open-odd-digits', 'open', { 'open-sealed': line.slice(0, -1) }, 'open-sealed', `Not opened. The sealed message: odd number of hex digits (${line.length - 13}).`],
    ['open-wrong-key', 'open', { 'open-public': mine.publicKey }, null, `Not opened: ${authentication()}.`],
    ['open-tampered', 'open', { 'open-sealed': tampered }, null, `Not opened: ${authentication()}.`],
  ];
  for (const [name, section, fields, invalid, error] of cases) {
    await fill(good);
    await page.click(`#${section}-run`);  // a result, which the error then takes the place of
    await fill(fields);
    await page.click(`#${section}-run`);
    assert.equal(await shown(`${section}-error`), error, name);
    assert.equal(await shown(`${section}-status`), '', name);
    assert.ok((await announced()).includes(error), name);
    assert.equal(await shown(`${section}-result`), null, name);
    assert.deepEqual(await page.$$eval('[aria-invalid="true"]', (all) => all.map((f) => f.id)), invalid ? [invalid] : [], name);
    if (invalid) assert.equal(await page.evaluate(() => document.activeElement.id), invalid, name);
    await checkState(`error-${name}`);
  }
  await fill(good);
  await page.click('#open-run');
  assert.deepEqual(await page.$$eval('[aria-invalid="true"]', (all) => all.length), 0);
});

// The table of texts that every surface runs, through the page's own
// fields: each row's text, as it is pasted, is sealed or opened when the
// table says it reads, and refused otherwise, its field marked, at the
// table's position where the page gives one. Bytes and Windows' savings
// reach the page only as key files, which the test above loads. A todo
// while the page's own checks (page/texts.js) judge some texts before the
// engine does, and otherwise than it does: the rows that differ are listed.
nodeTest('every row of the table of texts pasted into its field is read or refused as the table says',
  { timeout: 120_000, todo: 'page/texts.js refuses keygen\'s third line and block as a public key itself' }, async () => {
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
    await fill({ ...others, [field]: text });
    await page.click(`#${section}-run`);
    const error = await shown(`${section}-error`);
    const marked = await page.$$eval('[aria-invalid="true"]', (all) => all.map((f) => f.id));
    const position = error && /at position (\d+)/.exec(error);
    const agrees = row.verdict.status === 'QV_OK' ? !error
      : Boolean(error) && marked.join() === field && (!position || Number(position[1]) === row.verdict.position);
    if (!agrees) differ.push(`${name}: ${error || 'read'}`);
  }
  assert.ok(ran > 40, `${ran} rows`);
  assert.deepEqual(differ, []);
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
