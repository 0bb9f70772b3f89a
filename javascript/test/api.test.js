// What the package takes and gives: keys and sealed messages in every form
// it accepts, the failures of each with their status and argument, and the
// types it refuses.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  decrypt, decryptText, encrypt, generateKeyPair, publicKeyOf, QuorvalineError, Status, version,
} from '../index.js';
import { bytes } from './support.js';

const alice = generateKeyPair();
const bob = generateKeyPair();
const keygenText = (pair) => `Generated KeyPair:\nPrivate Key: ${pair.privateKey}\nPublic Key:  ${pair.publicKey}\n`;
const failsWith = (status, argument) => (e) =>
  e instanceof QuorvalineError && e instanceof Error && e.name === 'QuorvalineError' &&
  e.status === status && e.argument === argument &&
  e.code === `QV_ERR_${Object.keys(Status).find((name) => Status[name] === status)}`;

test('a key pair is two lower-case key texts, and its public key is its private key\'s', () => {
  assert.match(alice.privateKey, /^[0-9a-f]{64}$/);
  assert.match(alice.publicKey, /^[0-9a-f]{64}$/);
  assert.notEqual(alice.privateKey, bob.privateKey);
  assert.equal(publicKeyOf(alice.privateKey), alice.publicKey);
  assert.match(version, /^\d+\.\d+\.\d+$/);
});

test('a private key is read from its text, keygen\'s output or its bytes', () => {
  const text = alice.privateKey;
  for (const key of [text, text.toUpperCase(), `${text}\n`, `${text}\r\n`, `${text} \t\n\n`,
    keygenText(alice), keygenText(alice).replaceAll('\n', '\r\n'), `${keygenText(alice)}\n`,
    bytes(text), Buffer.from(text, 'hex')]) {
    assert.equal(publicKeyOf(key), alice.publicKey, JSON.stringify(key));
  }
});

test('a private key that does not read fails with its status, naming it', () => {
  const text = alice.privateKey;
  const cases = [
    [text.slice(1), Status.INVALID_HEX], [`${text.slice(2)}zz`, Status.INVALID_HEX],
    [`0x${text.slice(2)}`, Status.INVALID_HEX], [` ${text}`, Status.INVALID_HEX],
    [`${text}\nmore`, Status.INVALID_HEX], [text.slice(2), Status.INVALID_SIZE],
    [`${text}00`, Status.INVALID_SIZE], ['', Status.INVALID_SIZE],
    [bytes(text).subarray(1), Status.INVALID_SIZE], [new Uint8Array(33), Status.INVALID_SIZE],
  ];
  for (const [key, status] of cases) {
    assert.throws(() => encrypt(key, bob.publicKey, 'x'), failsWith(status, 'senderPrivateKey'), JSON.stringify(key));
    assert.throws(() => decrypt(key, bob.publicKey, 'x'), failsWith(status, 'recipientPrivateKey'));
  }
});

test('a public key is a key text of either case or 32 bytes, and nothing else', () => {
  const sealed = encrypt(alice.privateKey, bob.publicKey.toUpperCase(), 'x');
  assert.equal(decryptText(bob.privateKey, bytes(alice.publicKey), sealed), 'x');
  const text = bob.publicKey;
  const cases = [
    [text.slice(1), Status.INVALID_HEX], [`${text}\nmore`, Status.INVALID_HEX], [`Private Key: ${text}`, Status.INVALID_HEX],
    [text.slice(2), Status.INVALID_SIZE], [`${text}00`, Status.INVALID_SIZE], ['', Status.INVALID_SIZE],
    [new Uint8Array(31), Status.INVALID_SIZE],
  ];
  for (const [key, status] of cases) {
    assert.throws(() => encrypt(alice.privateKey, key, 'x'), failsWith(status, 'recipientPublicKey'), JSON.stringify(key));
    assert.throws(() => decrypt(bob.privateKey, key, sealed), failsWith(status, 'senderPublicKey'));
  }
});

test('a sealed message is read from the program\'s line, bare digits or bytes', () => {
  const line = encrypt(alice.privateKey, bob.publicKey, 'see you at noon');
  assert.match(line, /^Ciphertext: [0-9a-f]{174}$/);
  const digits = line.slice('Ciphertext: '.length);
  const wrapped = `${line.slice(0, 60)}\n${line.slice(60, 120)}\r\n ${line.slice(120)}\n\n`;
  for (const sealed of [line, `${line}\n`, `${line}\r\n`, wrapped, digits, digits.toUpperCase(), bytes(digits)]) {
    assert.equal(decryptText(bob.privateKey, alice.publicKey, sealed), 'see you at noon');
  }
  for (const sealed of [`${line}\n0`, `Ciphertext:${digits}`, `${line.slice(0, -1)}`, `${line}zz`, `\u00e9${digits}`]) {
    assert.throws(() => decrypt(bob.privateKey, alice.publicKey, sealed), failsWith(Status.INVALID_HEX, 'sealed'));
  }
});

test('sealing twice gives two messages; the empty message seals to 72 bytes and opens', () => {
  const first = encrypt(alice.privateKey, bob.publicKey, 'same');
  assert.notEqual(encrypt(alice.privateKey, bob.publicKey, 'same'), first);
  const empty = encrypt(alice.privateKey, bob.publicKey, new Uint8Array(0));
  assert.equal(empty.length, 'Ciphertext: '.length + 144);
  assert.deepEqual(decrypt(bob.privateKey, alice.publicKey, empty), new Uint8Array(0));
});

test('a public key is read from its file: its line break, keygen\'s third line and keygen\'s block', () => {
  for (const key of [`${bob.publicKey}\n`, `${bob.publicKey}\r\n`, `Public Key:  ${bob.publicKey}\n`, keygenText(bob),
    Buffer.from(keygenText(bob)), Buffer.from(`\uFEFF${bob.publicKey}\r\n`)]) {
    const sealed = encrypt(alice.privateKey, key, 'x');
    assert.equal(decryptText(bob.privateKey, alice.publicKey, sealed), 'x');
  }
});

test('opening fails for the wrong keys, a short or altered message, with no argument named', () => {
  const line = encrypt(alice.privateKey, bob.publicKey, 'x');
  const sealed = bytes(line.slice('Ciphertext: '.length));
  const altered = sealed.slice();
  altered[60] ^= 1;
  const cases = [
    [bob.privateKey, bob.publicKey, line, Status.AUTHENTICATION],
    [alice.privateKey, bob.publicKey, line, Status.AUTHENTICATION],
    [bob.privateKey, alice.publicKey, altered, Status.AUTHENTICATION],
    [bob.privateKey, alice.publicKey, sealed.subarray(0, 71), Status.AUTHENTICATION],
    [bob.privateKey, alice.publicKey, sealed.subarray(0, 55), Status.MESSAGE_TOO_SHORT],
    [bob.privateKey, alice.publicKey, '', Status.MESSAGE_TOO_SHORT],
  ];
  for (const [recipient, sender, message, status] of cases) {
    assert.throws(() => decrypt(recipient, sender, message), failsWith(status, undefined));
  }
  // A key of small order is the caller's when it is the sender's, and the
  // message's, which did not open, when it is the one-time key's.
  assert.throws(() => decrypt(bob.privateKey, '00'.repeat(32), line), failsWith(Status.LOW_ORDER_POINT, 'senderPublicKey'));
  const lowOrder = sealed.slice();
  lowOrder.fill(0, 0, 32);
  assert.throws(() => decrypt(bob.privateKey, alice.publicKey, lowOrder), failsWith(Status.LOW_ORDER_POINT, 'sealed'));
});

test('decryptText gives UTF-8 text as it is, a byte-order mark kept, and refuses other bytes', () => {
  const text = '\uFEFFGrüße';
  assert.equal(decryptText(bob.privateKey, alice.publicKey, encrypt(alice.privateKey, bob.publicKey, text)), text);
  const notText = encrypt(alice.privateKey, bob.publicKey, Uint8Array.of(0xc3, 0x28));
  assert.throws(() => decryptText(bob.privateKey, alice.publicKey, notText), TypeError);
});

test('a value of the wrong type is a TypeError', () => {
  for (const value of [undefined, null, 42, [1, 2], new ArrayBuffer(32), { length: 32 }]) {
    assert.throws(() => encrypt(value, bob.publicKey, 'x'), TypeError);
    assert.throws(() => encrypt(alice.privateKey, value, 'x'), TypeError);
    assert.throws(() => encrypt(alice.privateKey, bob.publicKey, value), TypeError);
    assert.throws(() => decrypt(bob.privateKey, alice.publicKey, value), TypeError);
  }
});

test('bytes that hold a text are read as that text: never an authentication or a size failure', () => {
  const line = encrypt(alice.privateKey, bob.publicKey, 'see you at noon');
  const asBytes = [(text) => Buffer.from(text), (text) => new TextEncoder().encode(text)];
  for (const of of asBytes) {
    for (const key of [alice.privateKey, `${alice.privateKey}\n`, keygenText(alice), keygenText(alice).replaceAll('\n', '\r\n')]) {
      assert.equal(publicKeyOf(of(key)), alice.publicKey, JSON.stringify(key));
    }
    assert.equal(decryptText(bob.privateKey, of(alice.publicKey), encrypt(alice.privateKey, of(bob.publicKey), 'x')), 'x');
    const digits = line.slice('Ciphertext: '.length);
    const wrapped = `${digits.slice(0, 20)}\n${digits.slice(20, 90)}\r\n${digits.slice(90)}`;
    for (const sealed of [line, `${line}\n`, `${line}\r\n`, digits, digits.toUpperCase(), wrapped]) {
      assert.equal(decryptText(of(keygenText(bob)), of(alice.publicKey), of(sealed)), 'see you at noon', sealed);
    }
  }
});

test('a text that does not read fails naming its argument and the position, as the program counts it', () => {
  const line = encrypt(alice.privateKey, bob.publicKey, 'x');
  const digits = line.slice('Ciphertext: '.length);
  const badKey = `${alice.privateKey.slice(0, 4)}g${alice.privateKey.slice(5)}`;
  const fails = (call, status, argument, message, position) => assert.throws(call, (e) =>
    failsWith(status, argument)(e) && e.message === message && e.reason === message.slice(argument.length + 2) &&
    e.position === position, message);
  fails(() => encrypt(badKey, bob.publicKey, 'x'), Status.INVALID_HEX, 'senderPrivateKey',
    'senderPrivateKey: invalid hex character at position 5', 5);
  fails(() => decrypt(keygenText(bob).replace(bob.privateKey, badKey), alice.publicKey, line), Status.INVALID_HEX,
    'recipientPrivateKey', 'recipientPrivateKey: invalid hex character at position 5', 5);
  fails(() => encrypt(Buffer.from(badKey), bob.publicKey, 'x'), Status.INVALID_HEX, 'senderPrivateKey',
    `senderPrivateKey: invalid hex character at position 5`, 5);
  fails(() => encrypt(alice.privateKey.slice(2), bob.publicKey, 'x'), Status.INVALID_SIZE, 'senderPrivateKey',
    'senderPrivateKey: private key must be 64 hexadecimal digits (32 bytes), got 62', undefined);
  fails(() => encrypt(alice.privateKey, `x${bob.publicKey}`, 'x'), Status.INVALID_HEX, 'recipientPublicKey',
    'recipientPublicKey: invalid hex character \'x\' at position 1; something comes before the key\'s 64 digits: give the digits alone', 1);
  fails(() => encrypt(alice.privateKey, Buffer.from(`Private Key: ${bob.privateKey}\n`), 'x'), Status.INVALID_HEX,
    'recipientPublicKey', 'recipientPublicKey: invalid hex character \'P\' at position 1; that is keygen\'s second ' +
    'line, its private key: the public key is on its third line, the 64 digits after "Public Key:  "', 1);
  // keygen's lines with another public key, or more after it on its line.
  fails(() => encrypt(keygenText(bob).replace(bob.publicKey, alice.publicKey), alice.publicKey, 'x'),
    Status.INVALID_HEX, 'senderPrivateKey',
    'senderPrivateKey: the public key on the key file\'s "Public Key:  " line is not its private key\'s own: keygen never writes another, so the file is damaged or was changed', undefined);
  fails(() => encrypt(`${keygenText(bob).trimEnd()}Dear Alice,\n`, alice.publicKey, 'x'),
    Status.INVALID_HEX, 'senderPrivateKey', 'senderPrivateKey: invalid hex character at position 1; the key\'s 64 ' +
    'digits run on into what follows them: end the key\'s line with a line break', 1);
  fails(() => encrypt(alice.privateKey, bob.publicKey.slice(1), 'x'), Status.INVALID_HEX, 'recipientPublicKey',
    'recipientPublicKey: odd number of hex digits (63)', undefined);
  fails(() => decrypt(bob.privateKey, alice.publicKey, `${line.slice(0, 40)}\n ${line.slice(40)}zz\n`), Status.INVALID_HEX,
    'sealed', `sealed: invalid hex character 'z' at position ${digits.length + 1}`, digits.length + 1);
  fails(() => decrypt(bob.privateKey, alice.publicKey, Buffer.from(`${line}\u00e9`)), Status.INVALID_HEX,
    'sealed', `sealed: invalid hex character '\\xc3' at position ${digits.length + 1}`, digits.length + 1);
  fails(() => decrypt(bob.privateKey, alice.publicKey, `${line}\u00e9`), Status.INVALID_HEX,
    'sealed', `sealed: invalid hex character '\\xc3' at position ${digits.length + 1}`, digits.length + 1);
  fails(() => decrypt(bob.privateKey, alice.publicKey, Buffer.from(line.slice(0, -1))), Status.INVALID_HEX,
    'sealed', `sealed: odd number of hex digits (${digits.length - 1})`, undefined);
  fails(() => encrypt(new Uint8Array(31), bob.publicKey, 'x'), Status.INVALID_SIZE, 'senderPrivateKey',
    'senderPrivateKey: a private key is 32 bytes or a key text, got 31 bytes', undefined);
});
