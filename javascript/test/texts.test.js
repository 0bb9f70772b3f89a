// The table of texts (testdata/texts.json) that every surface runs: each
// row as a file holds it, given as a string where it is one and as the
// bytes readFileSync gives, is read, or refused with the row's status,
// position and hint and the program's words, naming the argument. Rows of
// bytes that hold no text, and command-line values, are not the package's:
// bytes that are no text are a key's or a sealed message's own bytes here.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { decryptText, encrypt, publicKeyOf, QuorvalineError, Status } from '../index.js';
import { root } from './support.js';

const table = JSON.parse(readFileSync(path.join(root, 'testdata', 'texts.json'), 'utf8'));
const { fixture } = table;

const utf16 = (text, bigEndian) => {
  const bytes = new Uint8Array(2 * text.length);
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    bytes[2 * i + (bigEndian ? 0 : 1)] = unit >> 8;
    bytes[2 * i + (bigEndian ? 1 : 0)] = unit & 0xff;
  }
  return bytes;
};
const concat = (...parts) => Uint8Array.from(parts.flatMap((part) => [...part]));
function savedAs(saving, text) {
  let bytes;
  if (saving === 'lf') bytes = new TextEncoder().encode(text);
  else if (saving === 'crlf') bytes = new TextEncoder().encode(text.replaceAll('\n', '\r\n'));
  else if (saving === 'utf8-mark') bytes = concat([0xef, 0xbb, 0xbf], new TextEncoder().encode(text));
  else {
    const bigEndian = saving.startsWith('utf16be');
    const mark = saving.includes('-mark') ? (bigEndian ? [0xfe, 0xff] : [0xff, 0xfe]) : [];
    bytes = concat(mark, utf16(text, bigEndian));
  }
  return saving.endsWith('-cut') ? bytes.subarray(0, bytes.length - 1) : bytes;
}

export function* textCases() {
  for (const row of table.rows) {
    if (row.way === 'value' || row.bytes !== undefined) continue;
    let text = row.text;
    for (const [name, value] of Object.entries(fixture)) text = text.replaceAll(`{${name}}`, value);
    for (const saving of row.saved ?? table.savings.default) {
      const given = [savedAs(saving, text)];
      if (saving === 'lf' || saving === 'crlf') given.push(saving === 'lf' ? text : text.replaceAll('\n', '\r\n'));
      yield { row, name: `${row.name} (${saving})`, given };
    }
  }
}

// Reads `value` as a text of the row's kind, through the argument that
// takes it; gives that argument's name.
const readers = {
  'private key': (value) => ['privateKey', () => assert.equal(publicKeyOf(value), fixture.alicePublic)],
  'public key': (value) => ['recipientPublicKey', () => {
    const sealed = encrypt(fixture.bob, value, 'x');
    assert.equal(decryptText(fixture.alice, fixture.bobPublic, sealed), 'x');
  }],
  'sealed text': (value) => ['sealed', () =>
    assert.equal(decryptText(fixture.bob, fixture.alicePublic, value), fixture.plaintext)],
};

test('every row of the table of texts is read or refused as the table says', () => {
  let ran = 0;
  for (const { row, name, given } of textCases()) {
    const { verdict } = row;
    for (const value of given) {
      ran++;
      const [argument, read] = readers[row.kind](value);
      if (verdict.status === 'QV_OK') {
        read();
        continue;
      }
      assert.throws(read, (e) => {
        assert.ok(e instanceof QuorvalineError, `${name}: ${e}`);
        assert.equal(e.code, verdict.status, name);
        assert.equal(e.status, Status[verdict.status.replace('QV_ERR_', '')], name);
        assert.equal(e.argument, argument, name);
        assert.equal(e.position, verdict.position || undefined, name);
        assert.equal(e.hint, verdict.hint === 'NONE' ? undefined : verdict.hint, name);
        const shown = verdict.character;
        if (row.kind === 'private key') assert.doesNotMatch(e.reason, /character '/, name);
        else if (shown && shown > ' ' && shown < '\x7f' && shown !== "'") {
          assert.ok(e.reason.includes(`'${shown}' at position ${verdict.position}`), `${name}: ${e.reason}`);
        }
        return true;
      }, name);
    }
  }
  assert.ok(ran > 150, `${ran} cases`);
});
