// One limit: the package seals no message the program could not open, and
// refuses one larger, or a sealed message or a text larger than the program
// reads, before it lays anything out in the module's memory, whatever the
// size: near 1 GiB or past 2 GiB, where 32-bit arithmetic would wrap.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { bind, QuorvalineError, Status } from '../src/engine.js';
import { ownInstance, programKeyPair, programOpen } from './support.js';

const LIMIT = 64 * 1024 * 1024;
const { api, wasm } = await ownInstance();
const alice = api.generateKeyPair();

// Bytes that say they are `length` long, as the package sees them, without
// the memory.
class Claimed extends Uint8Array {
  constructor(length) {
    super(0);
    this.claimed = length;
  }

  get length() {
    return this.claimed;
  }
}

test('a message of 64 MiB seals and the program opens it; one byte more is refused, naming the limit', () => {
  const bob = programKeyPair();
  const message = new Uint8Array(LIMIT).fill(0x61);
  message[LIMIT - 1] = 0x7a;
  const opened = programOpen(bob.file, alice.publicKey, `${api.encrypt(alice.privateKey, bob.publicKey, message)}\n`);
  assert.equal(opened.status, 0, opened.stderr);
  assert.equal(opened.stdout.length, 'Plaintext: '.length + LIMIT + 1);
  assert.equal(opened.stdout[opened.stdout.length - 2], 0x7a);
  for (const tooLarge of [new Uint8Array(LIMIT + 1), 'a'.repeat(LIMIT + 1), '\u00e9'.repeat(LIMIT / 2 + 1)]) {
    assert.throws(() => api.encrypt(alice.privateKey, bob.publicKey, tooLarge), (e) => e instanceof QuorvalineError &&
      e.status === Status.INVALID_SIZE && e.argument === 'message' &&
      e.message === 'message: larger than 64 MiB (67,108,864 bytes), the most the quorvaline program opens');
  }
});

test('sizes near 1 GiB and past 2 GiB are refused before any memory is asked for', () => {
  const asked = [];
  const counted = bind({ ...wasm, malloc: (size) => asked.push(size) && wasm.malloc(size) });
  for (const length of [2 ** 30, 2 ** 31 + 8, 2 ** 32 + 72]) {
    assert.throws(() => counted.encrypt(alice.privateKey, alice.publicKey, new Claimed(length)),
      { argument: 'message', status: Status.INVALID_SIZE });
    assert.throws(() => counted.decrypt(alice.privateKey, alice.publicKey, new Claimed(length)),
      { argument: 'sealed', status: Status.INVALID_SIZE, message: /^sealed: longer than the largest sealed/ });
  }
  assert.throws(() => counted.decrypt(alice.privateKey, alice.publicKey, 'a'.repeat(12 + 2 * (LIMIT + 72) + 3)),
    { argument: 'sealed', message: 'sealed: longer than the largest sealed text, 134,217,886 bytes' });
  assert.throws(() => counted.publicKeyOf('a'.repeat(2 ** 20 + 1)),
    { argument: 'privateKey', message: 'privateKey: longer than a key file, 1,048,576 bytes' });
  assert.deepEqual(asked, []);
});
