// The table of texts (testdata/texts.json) that every surface runs: each
// row as a file holds it, given as a string where it is one and as the
// bytes readFileSync gives, is read, or refused with the row's status,
// position and hint and the program's words, naming the argument. Rows of
// bytes that hold no text, and command-line values, are not the package's:
// bytes that are no text are a key's or a sealed message's own bytes here.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { decryptText, encrypt, publicKeyOf, QuorvalineError, Status } from '../index.js';
import { table, textCases } from './texts.js';

const { fixture } = table;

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
