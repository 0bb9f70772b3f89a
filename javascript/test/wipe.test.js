// No call leaves a private key, its text or a plaintext in the module's
// memory, whether it succeeded or failed.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { test } from 'node:test';
import { QuorvalineError } from '../index.js';
import { ownInstance } from './support.js';

test('the module\'s memory holds no key, key text or plaintext after any call', async () => {
  const { api, wasm } = await ownInstance();
  const alice = api.generateKeyPair();
  const bob = api.generateKeyPair();
  const plaintext = new Uint8Array(randomBytes(4096));
  const privateKeys = [alice.privateKey, bob.privateKey];
  const keyFile = `Generated KeyPair:\nPrivate Key: ${bob.privateKey}\nPublic Key:  ${bob.publicKey}\n`;

  const sealed = api.encrypt(alice.privateKey, bob.publicKey, plaintext);
  api.encrypt(Buffer.from(alice.privateKey, 'hex'), bob.publicKey, plaintext);
  api.decrypt(keyFile, alice.publicKey, sealed);
  api.decryptText(bob.privateKey, alice.publicKey, api.encrypt(alice.privateKey, bob.publicKey, 'a secret text'));
  api.publicKeyOf(bob.privateKey);
  const failures = [
    () => api.decrypt(bob.privateKey, bob.publicKey, sealed),              // the wrong sender
    () => api.encrypt(alice.privateKey, 'zz'.repeat(32), plaintext),       // a bad public key
    () => api.encrypt(alice.privateKey, '00'.repeat(32), plaintext),       // a low-order one
    () => api.decrypt(bob.privateKey, alice.publicKey, `${sealed}zz`),     // a bad sealed text
  ];
  for (const fail of failures) assert.throws(fail, QuorvalineError);

  const memory = Buffer.from(wasm.memory.buffer);
  for (const key of privateKeys) {
    assert.equal(memory.indexOf(Buffer.from(key, 'hex')), -1, 'a private key');
    assert.equal(memory.indexOf(Buffer.from(key)), -1, 'a private key text');
  }
  assert.equal(memory.indexOf(plaintext.subarray(0, 32)), -1, 'the plaintext');
  assert.equal(memory.indexOf(plaintext.subarray(-32)), -1, 'the plaintext\'s end');
  assert.equal(memory.indexOf(Buffer.from('a secret text')), -1, 'a plaintext string');
});
