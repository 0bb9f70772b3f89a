// What the tests share: the repository's folders, the quorvaline program,
// the public vectors and a module instance of their own.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import moduleBytes from '../dist/module.js';
import { bind } from '../src/engine.js';
import { instantiate } from '../src/wasi.js';

export { moduleBytes };
export const packageDir = fileURLToPath(new URL('..', import.meta.url));
export const root = path.dirname(packageDir.replace(/\/$/, ''));
export const program = path.resolve(process.env.QUORVALINE_PROGRAM ?? path.join(root, 'build', 'quorvaline'));
export const vectors = JSON.parse(readFileSync(path.join(root, 'testdata', 'vectors.json'), 'utf8'));

export const bytes = (hex) => new Uint8Array(Buffer.from(hex, 'hex'));
export const hex = (data) => Buffer.from(data).toString('hex');

/** A folder for what a test writes: under QUORVALINE_TEST_OUTPUT, or a new temporary one. */
export function outputDir(name) {
  const base = process.env.QUORVALINE_TEST_OUTPUT ?? mkdtempSync(path.join(tmpdir(), 'quorvaline-'));
  const dir = path.resolve(base, name);
  mkdirSync(dir, { recursive: true });
  return dir;
}

/** Runs the program with `input` on standard input: its output, error text and status. */
export function run(args, input = '') {
  const result = spawnSync(program, args, { input, maxBuffer: 1 << 27 });
  if (result.error) {
    throw new Error(`cannot run ${program} (build it, or set QUORVALINE_PROGRAM): ${result.error.message}`);
  }
  return { stdout: result.stdout, stderr: result.stderr.toString(), status: result.status };
}

/** A key pair made by the program: its whole output, as keygen writes it, and the public key text. */
export function programKeyPair() {
  const { stdout } = run(['keygen']);
  return { file: stdout, publicKey: /^Public Key: {2}([0-9a-f]{64})$/m.exec(stdout.toString())[1] };
}

export const programSeal = (senderFile, recipientPublic, message) =>
  run(['encrypt', '-sender-priv', '-', '-recipient-pub', recipientPublic, '-msg', '-'],
    Buffer.concat([senderFile, Buffer.from(message)]));

export const programOpen = (recipientFile, senderPublic, sealedLine) =>
  run(['decrypt', '-recipient-priv', '-', '-sender-pub', senderPublic, '-ciphertext', '-'],
    Buffer.concat([recipientFile, Buffer.from(sealedLine)]));

/** The package's calls over an instance of the module of their own, and its exports. */
export async function ownInstance() {
  const wasm = await instantiate(moduleBytes);
  return { api: bind(wasm), wasm };
}
