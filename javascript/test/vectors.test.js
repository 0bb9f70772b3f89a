// The public vectors, as the program reads them: every sealed message opens,
// in every form the package takes, and every failure gives its status.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { decrypt, encrypt, publicKeyOf, QuorvalineError, Status } from '../index.js';
import { bytes, hex, vectors } from './support.js';

const statusOf = { 'message too short': Status.MESSAGE_TOO_SHORT, authentication: Status.AUTHENTICATION,
  'ecdh ss1': Status.LOW_ORDER_POINT, 'ecdh ss2': Status.LOW_ORDER_POINT };
// Opening, a one-time key of small order (ss1) is the message's, which did
// not open, and the sender's (ss2) the caller's; sealing, no text is at fault.
const openedArgument = { 'ecdh ss1': 'sealed', 'ecdh ss2': 'senderPublicKey' };

test('every sealed vector opens, as bytes, bare digits of either case and the program\'s line', () => {
  for (const v of [...vectors.seal, ...vectors.equivalent]) {
    const senderPublic = v.sender_public ?? publicKeyOf(v.sender_private);
    for (const sealed of [bytes(v.sealed), v.sealed, v.sealed.toUpperCase(), `Ciphertext: ${v.sealed}\n`]) {
      assert.equal(hex(decrypt(v.recipient_private, senderPublic, sealed)), v.plaintext, v.comment);
    }
  }
});

test('every failure of the vectors fails with its status', () => {
  const fails = (call, error, argument, comment) => assert.throws(call, (e) => e instanceof QuorvalineError &&
    e.status === statusOf[error] && e.argument === argument, comment);
  for (const v of vectors.open_failures) {
    const argument = openedArgument[v.error];
    fails(() => decrypt(v.recipient_private, v.sender_public, bytes(v.sealed)), v.error, argument, v.comment);
    fails(() => decrypt(v.recipient_private, v.sender_public, `Ciphertext: ${v.sealed}`), v.error, argument, v.comment);
  }
  for (const v of vectors.seal_failures) {
    fails(() => encrypt(v.sender_private, v.recipient_public, bytes(v.plaintext)), v.error, undefined, v.comment);
  }
});
