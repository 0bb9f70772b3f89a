// Measures the package in Node.js and writes its section of
// docs/performance.md: seal and open of 64 B, 64 KiB and 1 MiB beside a
// floor that makes the same libsodium calls through libsodium-wrappers-sumo
// (libsodium compiled to WebAssembly by its own project) and beside the
// native C interface; the module's size; and how soon the page is ready to
// seal in headless Chromium. scripts/bench_javascript runs it twice: first
// for the calls, pinned to one CPU, then for the page and the section, with
// every CPU free for Chromium's processes.
//   node package.bench.mjs calls ROUNDS CALLS_JSON
//   node package.bench.mjs page NATIVE_JSON CALLS_JSON PAGE_DIR DOCS_DIR
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { cpus } from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';
import { gzipSync } from 'node:zlib';
import { decrypt, encrypt, generateKeyPair } from '../index.js';
import { launchChromium, serve } from '../test/browser.js';

const [mode, ...args] = process.argv.slice(2);
const SIZES = [64, 65536, 1 << 20];
// At most the native-hex floor's time at every size, and from 64 KiB at
// most half the wrapper's.
const NATIVE_TARGET = 1.0;
const WRAPPER_TARGET = 0.5;
const WRAPPER_FROM = 65536;
const BEGIN = '<!-- javascript: written by scripts/bench_javascript -->';
const END = '<!-- end of javascript -->';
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
  await writeSection(...args);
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

// The section, from the calls' and the native interface's figures, with the
// sizes and the page's time measured here.
async function writeSection(nativeJson, callsJson, pageDir, docsDir) {
  const results = JSON.parse(readFileSync(callsJson, 'utf8'));
  const rounds = results.rounds;
  // The native C interface, from Google Benchmark's JSON: CPU time in µs.
  const native = {};
  for (const b of JSON.parse(readFileSync(nativeJson, 'utf8')).benchmarks) {
    const [, op, size] = /^BM_Qv(Seal|Open)\/(\d+)_median$/.exec(b.name) ?? [];
    if (op) native[`${op.toLowerCase()} ${size}`] = b.cpu_time / 1000;
}

  // Sizes: the module, and what the page's browser loads, raw and gzipped.
  const packageDir = path.resolve(path.dirname(new URL(import.meta.url).pathname), '..');
  const files = (dir) => readdirSync(dir, { recursive: true }).map((f) => path.join(dir, f))
    .filter((f) => statSync(f).isFile());
  const gzipped = (list) => list.reduce((sum, f) => sum + gzipSync(readFileSync(f), { level: 9 }).length, 0);
  const raw = (list) => list.reduce((sum, f) => sum + statSync(f).size, 0);
  const wasmBytes = statSync(path.join(packageDir, '..', 'build-wasm', 'quorvaline.wasm')).size;
  // The package's entry for browsers, its sources but the CommonJS entry's, and the module.
  const sources = readdirSync(path.join(packageDir, 'src')).filter((f) => f !== 'require.js').map((f) => `src/${f}`);
  const loader = ['index.js', ...sources, 'dist/module.js'].map((f) => path.join(packageDir, f));
  const page = files(pageDir);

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
  const chromiumVersion = await browser.version();
  await browser.close();
  server.close();
  const ready = median(readyTimes.slice(1));  // the first load also starts the browser's own work

  const ms = (t) => (t < 1 ? `${(t * 1000).toFixed(0)} µs` : `${t.toFixed(2)} ms`);
  const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
  const verdict = (ok) => (ok ? 'yes' : '**no**');
  const sizeName = { 64: '64 B', 65536: '64 KiB', [1 << 20]: '1 MiB' };
  const lines = [BEGIN, '', '## JavaScript and WebAssembly', '',
    `The npm package in \`javascript/\`, measured by \`scripts/bench_javascript\` on ${new Date().toISOString().slice(0, 10)}: `
    + `Node.js ${process.versions.node}, ${chromiumVersion}, ${cpus()[0].model.trim()}, pinned to one CPU. `
    + 'The package seals from key texts to encrypt\'s line and opens that line back to bytes, through quorvaline.wasm. '
    + 'Its floor makes the same libsodium calls through libsodium-wrappers-sumo (libsodium compiled to WebAssembly by its '
    + `own project, ${sodium.sodium_version_string()}; the smaller libsodium-wrappers has no HMAC-SHA256), with the same `
    + 'texts in and out through the wrapper\'s own hexadecimal codec. A stricter floor makes the same calls with Node.js\'s '
    + 'native codec (`Buffer`) for the texts, which browsers do not have. Times are medians, over '
    + `${rounds} rounds in which the six calls take turns, of each call's median over at least 20 ms; ratios are taken `
    + `within each round. The native C interface (\`qv_seal\` and \`qv_open\` on bytes, Google Benchmark) is there for scale.`,
    '', `| operation | package | floor | ÷ floor (≤ ${WRAPPER_TARGET} from 64 KiB) | native-hex floor | ÷ it (≤ ${NATIVE_TARGET.toFixed(1)}) | native |`,
    '|---|---|---|---|---|---|---|'];
  for (const op of ['seal', 'open']) {
    for (const size of SIZES) {
      const r = results[size];
      const ratio = r[`${op} ÷ floor`];
      const nativeRatio = r[`${op} ÷ native-hex floor`];
      const wrapperVerdict = size >= WRAPPER_FROM ? ` ${verdict(ratio <= WRAPPER_TARGET)}` : '';
      lines.push(`| ${op}, ${sizeName[size]} | ${ms(r[op])} | ${ms(r[`${op} floor`])} | `
        + `${ratio.toFixed(3)}${wrapperVerdict} | ${ms(r[`${op} native-hex floor`])} | `
        + `${nativeRatio.toFixed(3)} ${verdict(nativeRatio <= NATIVE_TARGET)} | ${ms(native[`${op} ${size}`] / 1000)} |`);
    }
}
  lines.push('', 'The package reads and writes the texts through the engine\'s own hexadecimal codec, in SIMD128, '
    + 'and frames a sealed text in one pass; its libsodium is built with -O3 and SIMD128 but for its ChaCha20 file, '
    + 'which is faster without (the flags of scripts/javascript, chosen by measuring). The wrapper is installed from '
    + 'the npm registry as a development dependency of the package, at the version its lock file pins.');
  lines.push('', '| what | size | gzipped |', '|---|---|---|',
    `| quorvaline.wasm | ${kib(wasmBytes)} | ${kib(gzipSync(readFileSync(path.join(packageDir, '..', 'build-wasm', 'quorvaline.wasm')), { level: 9 }).length)} |`,
    `| module and loader, as the package ships them (the module embedded as base64) (≤ 100 KiB gzipped) | ${kib(raw(loader))} | ${kib(gzipped(loader))} ${verdict(gzipped(loader) <= 100 * 1024)} |`,
    `| the page, every file it loads | ${kib(raw(page))} | ${kib(gzipped(page))} |`,
    '', `The page is ready to seal ${ms(ready)} after its navigation starts (target ≤ 200 ms: ${verdict(ready <= 200)}): `
    + 'the median of 20 loads from 127.0.0.1 with the cache off, in headless Chromium, to the mark the page sets once the '
    + 'module is compiled and its buttons work.', '', END);

  const docs = path.join(docsDir, 'performance.md');
  const old = readFileSync(docs, 'utf8');
  const section = `${lines.join('\n')}\n`;
  writeFileSync(docs, old.includes(BEGIN)
    ? old.slice(0, old.indexOf(BEGIN)) + section + old.slice(old.indexOf(END) + END.length + 1)
    : `${old.trimEnd()}\n\n${section}`);
  console.error('wrote the JavaScript section of docs/performance.md');
}
