// The page's reading of the keys it takes, alone: the package's reading
// over a module of its own, so that the page keeps in its private key's
// field exactly the digits of the key the engine read, and the public key
// it reads from keygen's lines.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { readerOf, TEXT_KIND } from '../page/verdicts.js';
import { hex, ownInstance } from './support.js';

const { api, wasm } = await ownInstance();
const reader = readerOf(wasm);
const pair = api.generateKeyPair();
const block = `Generated KeyPair:\nPrivate Key: ${pair.privateKey}\nPublic Key:  ${pair.publicKey}\n`;

test('the private key field gets the key\'s digits: a bare key as it is, keygen\'s lines as the engine reads them', () => {
  const upper = pair.privateKey.toUpperCase();
  for (const [text, digits] of [[pair.privateKey, pair.privateKey], [`${upper}\r\n`, upper], [block, pair.privateKey],
    [block.replaceAll('\n', '\r\n'), pair.privateKey], [`${block.replaceAll('\n', ' \t\n')}\n\n`, pair.privateKey]]) {
    assert.equal(reader.judge(TEXT_KIND.privateKey, text).status, 0, JSON.stringify(text));
    assert.equal(reader.privateKeyDigits(text), digits, JSON.stringify(text));
  }
});

test('a public key is read from its digits, keygen\'s line or its three lines', () => {
  for (const text of [pair.publicKey, `Public Key:  ${pair.publicKey}`, block]) {
    assert.equal(hex(reader.publicKey(text)), pair.publicKey, text);
  }
});
