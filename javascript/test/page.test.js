// The page from its release zip, served on 127.0.0.1, in headless Chromium:
// a key pair made in the page seals to the program's key and the program
// opens it; what the program seals opens in the page, escaped as the program
// escapes it at a terminal; a wrong key, a tampered text and a bad key text
// show their errors; the page asks for nothing but its own files, may
// connect nowhere and keeps nothing. A screenshot of each state goes to the
// test's output folder.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launchChromium, serve } from './browser.js';
import { outputDir, programKeyPair, programOpen, programSeal, root } from './support.js';

const zip = path.resolve(process.env.QUORVALINE_PAGE_ZIP ?? path.join(root, 'build-wasm', 'quorvaline-page-1.1.0.zip'));
let folder, server, origin, browser, page;
const requests = [];
const screenshots = outputDir('page');

before(async () => {
  folder = mkdtempSync(path.join(tmpdir(), 'quorvaline-page-'));
  execFileSync('/usr/bin/python3', ['-m', 'zipfile', '-e', zip, folder]);
  ({ server, origin } = await serve(folder));
  browser = await launchChromium();
  await browser.defaultBrowserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-write']);
  page = await browser.newPage();
  page.on('request', (request) => requests.push(request.url()));
  await page.goto(`${origin}/`);
  await page.waitForSelector('html[data-ready]');
});

after(async () => {
  await browser?.close();
  server?.close();
  if (folder) rmSync(folder, { recursive: true, force: true });
});

const shoot = (name) => page.screenshot({ path: path.join(screenshots, `${name}.png`), fullPage: true });
const value = (id) => page.$eval(`#${id}`, (field) => field.value);
const text = (id) => page.$eval(`#${id}`, (field) => (field.hidden ? null : field.textContent));
async function fill(fields) {
  for (const [id, content] of Object.entries(fields)) {
    await page.$eval(`#${id}`, (field, given) => {
      field.value = given;
      field.dispatchEvent(new Event('input'));
    }, content);
  }
}

const bob = programKeyPair();
let mine;
const authentication = () => {
  const { stderr } = programOpen(bob.file, bob.publicKey, programSeal(bob.file, '09'.repeat(32), 'x').stdout);
  return stderr.slice(stderr.indexOf(': ') + 2).trimEnd();
};

test('the page loads only its own files and is ready', async () => {
  const files = execFileSync('/usr/bin/python3', ['-m', 'zipfile', '-l', zip], { encoding: 'utf8' })
    .split('\n').slice(1).map((line) => line.split(' ')[0]);
  for (const url of requests) {
    assert.ok(url.startsWith(`${origin}/`), url);
    const name = new URL(url).pathname.slice(1) || 'index.html';
    assert.ok(files.includes(name), `${url} is not one of the page's files`);
  }
  assert.equal(await page.$eval('#version', (v) => v.textContent), '1.1.0');
  await shoot('1-ready');
  requests.length = 0;
});

test('a key pair made in the page seals to the program\'s key, and the program opens it', async () => {
  await page.click('#keygen-run');
  mine = { privateKey: await value('private-key'), publicKey: await value('public-key') };
  assert.match(mine.privateKey, /^[0-9a-f]{64}$/);
  assert.match(mine.publicKey, /^[0-9a-f]{64}$/);
  await shoot('2-key-pair');
  const message = 'from the page: Grüße 👋\nsecond line';
  await fill({ 'seal-public': `${bob.publicKey}\n`, 'seal-message': message });
  await page.click('#seal-run');
  const line = await value('seal-output');
  await shoot('3-sealed');
  const opened = programOpen(bob.file, mine.publicKey, `${line}\n`);
  assert.equal(opened.stdout.toString(), `Plaintext: ${message}\n`, opened.stderr);
  await page.click('button[data-copy="seal-output"]');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), line);
});

test('what the program seals opens in the page, its controls escaped as at a terminal', async () => {
  const sealed = programSeal(bob.file, mine.publicKey, 'see you at noon\x1b[31m \u202eok');
  await fill({ 'private-key': `Generated KeyPair:\nPrivate Key: ${mine.privateKey}\nPublic Key:  ${mine.publicKey}\n`,
    'open-public': bob.publicKey, 'open-sealed': sealed.stdout.toString() });
  assert.equal(await value('public-key'), mine.publicKey);
  await page.click('#open-run');
  assert.equal(await value('open-output'), 'see you at noon\\x1b[31m \\xe2\\x80\\xaeok');
  assert.notEqual(await text('open-note'), null);
  assert.equal(await text('open-error'), null);
  await shoot('4-opened');
});

test('a wrong key, a tampered message and a bad key text show their errors', async () => {
  const line = programSeal(bob.file, mine.publicKey, 'for the page').stdout.toString().trim();
  const tampered = `${line.slice(0, -1)}${line.endsWith('0') ? '1' : '0'}`;
  const cases = [
    ['open', { 'open-public': mine.publicKey, 'open-sealed': line }, `Not opened: ${authentication()}.`, '5-wrong-key'],
    ['open', { 'open-public': bob.publicKey, 'open-sealed': tampered }, `Not opened: ${authentication()}.`, '6-tampered'],
    ['seal', { 'seal-public': bob.publicKey.slice(2) }, 'Not sealed. The recipient\'s public key: recipientPublicKey: public key must be 64 hexadecimal digits (32 bytes), got 62.', '7-bad-key'],
    ['seal', { 'private-key': `${mine.privateKey}x`, 'seal-public': bob.publicKey }, 'Not sealed. Your private key: senderPrivateKey: invalid hex character at position 65.', '8-bad-private-key'],
  ];
  for (const [section, fields, error, name] of cases) {
    await fill(fields);
    await page.click(`#${section}-run`);
    assert.equal(await text(`${section}-error`), error, name);
    assert.equal(await text(`${section}-result`), null, name);
    await shoot(name);
  }
});

test('nothing typed left the page or stayed in it, and the page may connect nowhere', async () => {
  assert.deepEqual(requests, []);
  assert.deepEqual(await page.evaluate(async () => [localStorage.length, sessionStorage.length, document.cookie,
    (await indexedDB.databases()).length]), [0, 0, '', 0]);
  assert.equal(await page.evaluate(() => fetch('/index.html').then(() => 'sent', () => 'refused')), 'refused');
});
