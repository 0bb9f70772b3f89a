// Keys as given, alone, over a module's verdict of their own: a string is a
// key text, bytes the module calls a text are one, kept as they are, other
// bytes a key's own, bytes past the longest key file are never looked at,
// and any other value is refused as of the wrong type.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { TextKind } from '../src/capi.js';
import { Keys } from '../src/keys.js';
import { KEY_TEXT_LIMIT } from '../src/reading.js';

test('a key is taken as a text or as bytes as the module says, and bytes past a key file\'s as bytes unlooked at', () => {
  const looked = [];
  const verdicts = { isText: (kind, bytes) => looked.push([kind, bytes.length]) && bytes[0] === 0x61 };
  const keys = new Keys(null, null, null, verdicts);
  const text = new Uint8Array([0x61, 0x62]);
  const own = new Uint8Array(32);
  const long = new Uint8Array(KEY_TEXT_LIMIT + 1).fill(0x61);
  const cases = [
    ['ab', { text: 'ab', textLength: 2 }],
    [text, { textBytes: text, textLength: 2 }],
    [own, { bytes: own }],
    [new Uint8Array(KEY_TEXT_LIMIT).fill(0x61), { textLength: KEY_TEXT_LIMIT }],
    [long, { bytes: long }],
  ];
  for (const [value, expected] of cases) {
    const key = keys.given(value, 'senderPrivateKey', TextKind.PRIVATE_KEY);
    assert.equal(key.kind, TextKind.PRIVATE_KEY);
    assert.equal(key.argument, 'senderPrivateKey');
    for (const [field, want] of Object.entries(expected)) assert.equal(key[field], want, `${value.length}: ${field}`);
  }
  assert.deepEqual(looked, [[1, 2], [1, 32], [1, KEY_TEXT_LIMIT]]);
  for (const wrong of [null, 32, [0x61], new ArrayBuffer(32)]) {
    assert.throws(() => keys.given(wrong, 'recipientPublicKey', TextKind.PUBLIC_KEY),
      { name: 'TypeError', message: 'recipientPublicKey must be a key text or 32 bytes' });
  }
});
