// No call leaves a private key, its text or a plaintext in the module's
// memory, whether it succeeded or failed: the whole memory, stack included,
// holds no run of 16 bytes of any of them after each call.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { test } from 'node:test';
import { QuorvalineError } from '../index.js';
import { ownInstance } from './support.js';

const RUN = 16;

// Where in `memory` a run of RUN bytes of any of `secrets` lies, or -1:
// each secret's runs found by their first four bytes, then compared whole.
function firstRun(memory, secrets) {
  const starts = new Map();
  for (const secret of secrets) {
    for (let i = 0; i + RUN <= secret.length; i++) {
      const key = Buffer.from(secret.subarray(i, i + 4)).readUInt32LE();
      if (!starts.has(key)) starts.set(key, []);
      starts.get(key).push(secret.subarray(i, i + RUN));
    }
  }
  const bytes = Buffer.from(memory.buffer);
  for (let at = 0; at + RUN <= bytes.length; at++) {
    const runs = starts.get(bytes.readUInt32LE(at));
    if (runs?.some((run) => bytes.compare(run, 0, RUN, at, at + RUN) === 0)) return at;
  }
  return -1;
}

test('the module\'s memory holds no run of a key, a key text or a plaintext after any call', async () => {
  const { api, wasm } = await ownInstance();
  const alice = api.generateKeyPair();
  const bob = api.generateKeyPair();
  // Its last 64-byte block of the cipher's key stream is only partly used.
  const plaintext = new Uint8Array(randomBytes(4096 + 37));
  const text = 'a secret text, long enough for a run';
  const keyFile = `Generated KeyPair:\nPrivate Key: ${bob.privateKey}\nPublic Key:  ${bob.publicKey}\n`;
  const secrets = [plaintext, Buffer.from(text), ...[alice, bob].flatMap(({ privateKey }) =>
    [Buffer.from(privateKey, 'hex'), Buffer.from(privateKey), Buffer.from(privateKey.toUpperCase())])];
  const sealed = api.encrypt(alice.privateKey, bob.publicKey, plaintext);
  const sealedText = api.encrypt(alice.privateKey, bob.publicKey, text);

  const calls = {
    'decrypt, from a key file': () => api.decrypt(keyFile, alice.publicKey, sealed),
    'decrypt, from key bytes': () => api.decrypt(Buffer.from(bob.privateKey, 'hex'), alice.publicKey, sealed),
    'decrypt, from a key file as bytes': () => api.decrypt(Buffer.from(keyFile), alice.publicKey, Buffer.from(sealed)),
    decryptText: () => api.decryptText(bob.privateKey.toUpperCase(), alice.publicKey, sealedText),
    encrypt: () => api.encrypt(alice.privateKey, bob.publicKey, plaintext),
    'encrypt a string': () => api.encrypt(Buffer.from(alice.privateKey), bob.publicKey, text),
    publicKeyOf: () => api.publicKeyOf(keyFile),
    generateKeyPair: () => api.generateKeyPair(),
  };
  const failures = {
    'the wrong sender': () => api.decrypt(bob.privateKey, bob.publicKey, sealed),
    'a bad public key after the private key text': () => api.encrypt(alice.privateKey, 'zz'.repeat(32), plaintext),
    'a low-order public key': () => api.encrypt(alice.privateKey, '00'.repeat(32), plaintext),
    'a bad sealed text after the key file': () => api.decrypt(keyFile, alice.publicKey, `${sealed}zz`),
    'a message too large after the key text': () => api.encrypt(alice.privateKey, bob.publicKey,
      new Uint8Array(64 * 1024 * 1024 + 1)),
    'a private key text with one bad digit': () => api.publicKeyOf(`${bob.privateKey.slice(0, 63)}g`),
  };
  for (const [name, call] of Object.entries(calls)) {
    call();
    assert.equal(firstRun(wasm.memory, secrets), -1, `after ${name}`);
  }
  for (const [name, call] of Object.entries(failures)) {
    assert.throws(call, QuorvalineError, name);
    assert.equal(firstRun(wasm.memory, secrets), -1, `after ${name}`);
  }
});
