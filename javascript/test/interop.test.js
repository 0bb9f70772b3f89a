// The package and the quorvaline program, both ways: what one seals the
// other opens, byte for byte, whatever the message; and their failures say
// the same.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { test } from 'node:test';
import { decrypt, encrypt, generateKeyPair } from '../index.js';
import { programKeyPair, programOpen, programSeal } from './support.js';

const messages = {
  'a line of text': 'see you at noon',
  'UTF-8 beyond ASCII': 'Grüße, 你好 👋',
  'newlines, NUL and CR LF': 'a\n\0b\r\n\n',
  'every byte value': Uint8Array.from({ length: 256 }, (_, i) => i),
  'bytes that are not UTF-8': Uint8Array.of(0xff, 0xfe, 0xc3, 0x28, 0xed, 0xa0, 0x80),
  '1 MiB of random bytes': new Uint8Array(randomBytes(1 << 20)),
};
const asBytes = (message) => (typeof message === 'string' ? Buffer.from(message) : Buffer.from(message));

const alice = generateKeyPair();  // the package's
const bob = programKeyPair();     // the program's

test('what the package seals the program opens', () => {
  for (const [name, message] of Object.entries({ 'an empty message': '', ...messages })) {
    const line = encrypt(alice.privateKey, bob.publicKey, message);
    const opened = programOpen(bob.file, alice.publicKey, `${line}\n`);
    assert.equal(opened.status, 0, `${name}: ${opened.stderr}`);
    assert.deepEqual(opened.stdout, Buffer.concat([Buffer.from('Plaintext: '), asBytes(message),
      Buffer.from('\n')]), name);
  }
});

test('what the program seals the package opens, with the program\'s own key file', () => {
  // The program refuses to seal an empty message, so there is none here.
  for (const [name, message] of Object.entries(messages)) {
    const sealed = programSeal(bob.file, alice.publicKey, asBytes(message));
    assert.equal(sealed.status, 0, `${name}: ${sealed.stderr}`);
    assert.deepEqual(Buffer.from(decrypt(alice.privateKey, bob.publicKey, sealed.stdout.toString())),
      asBytes(message), name);
    // And Bob opens his own message's copy sent to himself, from his key file.
    const toBob = encrypt(bob.file.toString(), bob.publicKey, message);
    assert.deepEqual(Buffer.from(decrypt(bob.file.toString(), bob.publicKey, toBob)), asBytes(message), name);
  }
});

test('a failure gives the sentence the program writes for it', () => {
  const line = encrypt(alice.privateKey, bob.publicKey, 'for Bob');
  const cases = [
    ['a wrong sender key', () => decrypt(bob.file.toString(), bob.publicKey, line),
      programOpen(bob.file, bob.publicKey, line)],
    ['a low-order recipient key', () => encrypt(bob.file.toString(), '00'.repeat(32), 'x'),
      programSeal(bob.file, '00'.repeat(32), 'x')],
  ];
  for (const [name, call, program] of cases) {
    assert.equal(program.status, 1, name);
    assert.throws(call, (e) => program.stderr.trimEnd().endsWith(`: ${e.message}`), name);
  }
});
