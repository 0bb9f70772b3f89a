// Measures the package in Node.js for its section of docs/performance.md,
// which scripts/bench/report.py writes: seal and open of 64 B, 64 KiB and
// 1 MiB beside a floor that makes the same libsodium calls through
// libsodium-wrappers-sumo (libsodium compiled to WebAssembly by its own
// project); the module's and the page's sizes; and how soon the page is
// ready to seal in headless Chromium. scripts/bench/javascript runs it twice: first
// for the calls, pinned to one CPU, then for the page and the sizes, with
// every CPU free for Chromium's processes.
//   node package.bench.mjs calls ROUNDS CALLS_JSON
//   node package.bench.mjs page CALLS_JSON PAGE_DIR MEASURED_JSON
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { cpus } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { gzipSync } from 'node:zlib';
import { decrypt, encrypt, generateKeyPair } from '../index.js';
import { launchChromium, serve } from '../test/browser.js';

const [mode, ...args] = process.argv.slice(2);
const SIZES = [64, 65536, 1 << 20];
// Its ES module build names a file its package lacks; the CommonJS one works.
const sodium = createRequire(import.meta.url)('libsodium-wrappers-sumo');
await sodium.ready;

// The floor: the libsodium calls of the engine, from key texts to the
// sealed message's text and back, as the package takes and gives them, the
// texts through the wrapper's own codec (sodium_hex2bin and a JavaScript
// encoder); and a stricter one, with Node.js's native codec instead.
const nodeHex = {
  fromHex: (text) => new Uint8Array(Buffer.from(text, 'hex')),
  toHex: (bytes) => Buffer.from(bytes.buffer, bytes.byteOffset, bytes.length).toString('hex'),
};
const wrapperHex = { fromHex: (text) => sodium.from_hex(text), toHex: (bytes) => sodium.to_hex(bytes) };
const { toHex } = nodeHex;
const label = sodium.from_string('quorvaline-v1');
function deriveKey(ikm, nonce) {
  let state = sodium.crypto_auth_hmacsha256_init(nonce);
  sodium.crypto_auth_hmacsha256_update(state, ikm);
  const prk = sodium.crypto_auth_hmacsha256_final(state);
  state = sodium.crypto_auth_hmacsha256_init(prk);
  sodium.crypto_auth_hmacsha256_update(state, label);
  sodium.crypto_auth_hmacsha256_update(state, Uint8Array.of(1));
  return sodium.crypto_auth_hmacsha256_final(state);
}
function floorSeal(senderPrivate, recipientPublic, message, { fromHex, toHex } = wrapperHex) {
  const priv = fromHex(senderPrivate);
  const pub = fromHex(recipientPublic);
  const ephemeral = sodium.randombytes_buf(32);
  const ikm = new Uint8Array(64);
  ikm.set(sodium.crypto_scalarmult(ephemeral, pub));
  ikm.set(sodium.crypto_scalarmult(priv, pub), 32);
  const nonce = sodium.randombytes_buf(24);
  const sealed = sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(message, null, null, nonce,
    deriveKey(ikm, nonce));
  const out = new Uint8Array(56 + sealed.length);
  out.set(sodium.crypto_scalarmult_base(ephemeral));
  out.set(nonce, 32);
  out.set(sealed, 56);
  return `Ciphertext: ${toHex(out)}`;
}
function floorOpen(recipientPrivate, senderPublic, line, { fromHex } = wrapperHex) {
  const priv = fromHex(recipientPrivate);
  const sealed = fromHex(line.slice('Ciphertext: '.length));
  const ikm = new Uint8Array(64);
  ikm.set(sodium.crypto_scalarmult(priv, sealed.subarray(0, 32)));
  ikm.set(sodium.crypto_scalarmult(priv, fromHex(senderPublic)), 32);
  const nonce = sealed.subarray(32, 56);
  return sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(null, sealed.subarray(56), null, nonce,
    deriveKey(ikm, nonce));
}

// The median time of one call of `run`, over enough calls to take 20 ms.
function timeOf(run) {
  const calls = [];
  for (let spent = 0; spent < 20 || calls.length < 5;) {
    const start = performance.now();
    run();
    const took = performance.now() - start;
    calls.push(took);
    spent += took;
  }
  return median(calls);
}
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

if (mode === 'calls') {
  writeFileSync(args[1], JSON.stringify(measureCalls()));
} else {
  await measurePage(...args);
}

// Each call's median time in ms, and its ratio to its floor's, by size.
function measureCalls() {
  const alice = generateKeyPair();
  const bob = generateKeyPair();
  const results = { rounds: Number(args[0]) };
  for (const size of SIZES) {
    const message = sodium.randombytes_buf(size);
    const line = encrypt(alice.privateKey, bob.publicKey, message);
    if (toHex(floorOpen(bob.privateKey, alice.publicKey, line)) !== toHex(message) ||
        toHex(decrypt(bob.privateKey, alice.publicKey, floorSeal(alice.privateKey, bob.publicKey,
          message))) !== toHex(message) ||
        toHex(floorOpen(bob.privateKey, alice.publicKey, line, nodeHex)) !== toHex(message)) {
      throw new Error('the floor and the package do not agree');
    }
    const calls = {
      seal: () => encrypt(alice.privateKey, bob.publicKey, message),
      'seal floor': () => floorSeal(alice.privateKey, bob.publicKey, message),
      'seal native-hex floor': () => floorSeal(alice.privateKey, bob.publicKey, message, nodeHex),
      open: () => decrypt(bob.privateKey, alice.publicKey, line),
      'open floor': () => floorOpen(bob.privateKey, alice.publicKey, line),
      'open native-hex floor': () => floorOpen(bob.privateKey, alice.publicKey, line, nodeHex),
    };
    // Rounds in which the calls take turns; ratios are taken within a round.
    const perRound = Object.fromEntries(Object.keys(calls).map((name) => [name, []]));
    for (let round = 0; round < results.rounds; round++) {
      for (const [name, run] of Object.entries(calls)) perRound[name].push(timeOf(run));
    }
    results[size] = Object.fromEntries(Object.entries(perRound).map(([name, times]) => [name, median(times)]));
    for (const op of ['seal', 'open']) {
      for (const floor of ['floor', 'native-hex floor']) {
        results[size][`${op} ÷ ${floor}`] = median(perRound[op].map((t, i) => t / perRound[`${op} ${floor}`][i]));
      }
    }
  }
  return results;
}

// What the report of scripts/bench/javascript takes: the calls' figures, the
// sizes, and the page's time measured here, times in ms.
async function measurePage(callsJson, pageDir, out) {
  // Sizes: the module, and what the page's browser loads, raw and gzipped.
  const packageDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
  const files = (dir) => readdirSync(dir, { recursive: true }).map((f) => path.join(dir, f))
    .filter((f) => statSync(f).isFile());
  const sizes = (list) => [list.reduce((sum, f) => sum + statSync(f).size, 0),
    list.reduce((sum, f) => sum + gzipSync(readFileSync(f), { level: 9 }).length, 0)];
  // The package's entry for browsers, its sources but the CommonJS entry's, and the module.
  const sources = readdirSync(path.join(packageDir, 'src')).filter((f) => f !== 'require.js').map((f) => `src/${f}`);
  const loader = ['index.js', ...sources, 'dist/module.js'].map((f) => path.join(packageDir, f));

  // The page: from the start of its navigation to the mark it sets when it
  // can seal, each load with an empty cache, in one headless Chromium.
  const { server, origin } = await serve(pageDir);
  const browser = await launchChromium();
  const readyTimes = [];
  for (let load = 0; load < 21; load++) {
    const tab = await browser.newPage();
    await tab.setCacheEnabled(false);
    await tab.goto(`${origin}/`);
    await tab.waitForSelector('html[data-ready]');
    readyTimes.push(await tab.evaluate(() => performance.getEntriesByName('quorvaline-ready')[0].startTime));
    await tab.close();
  }
  const chromium = await browser.version();
  await browser.close();
  server.close();
  const loads = readyTimes.slice(1);  // the first load also starts the browser's own work

  writeFileSync(out, JSON.stringify({
    date: new Date().toISOString().slice(0, 10), node: process.versions.node, chromium,
    cpu: cpus()[0].model.trim(), sodium: sodium.sodium_version_string(),
    calls: JSON.parse(readFileSync(callsJson, 'utf8')),
    sizes: { wasm: sizes([path.join(packageDir, '..', 'build-wasm', 'quorvaline.wasm')]), loader: sizes(loader),
      page: sizes(files(pageDir)) },
    ready: median(loads), loads: loads.length,
  }));
}
