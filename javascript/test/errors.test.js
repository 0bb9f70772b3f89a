// The package's failures alone, over a module's sentences of their own: each
// worded by the module once a status, with its code and what it names, a
// text refused past its limit and not at it, and the engine's verdict turned
// into its refusal.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { Status } from '../src/capi.js';
import { Failures, QuorvalineError } from '../src/errors.js';
import { refusal } from '../src/verdict.js';

const sentences = () => {
  const asked = [];
  return { asked, failures: new Failures((status) => asked.push(status) && `sentence ${status}`) };
};
const fields = ({ message, status, code, argument, reason, position, hint }) =>
  ({ message, status, code, argument, reason, position, hint });

test('a failure has the module\'s sentence, asked once a status, its code, and the argument it names', () => {
  const { asked, failures } = sentences();
  const cases = [
    [[Status.AUTHENTICATION], { message: 'sentence -4', status: -4, code: 'QV_ERR_AUTHENTICATION' }],
    [[Status.INVALID_HEX, 'sealed', 'bad digit', 3, 'ENCRYPT_LINE'], { message: 'sealed: bad digit', status: -1,
      code: 'QV_ERR_INVALID_HEX', argument: 'sealed', reason: 'bad digit', position: 3, hint: 'ENCRYPT_LINE' }],
    [[Status.AUTHENTICATION, 'sealed'], { message: 'sealed: sentence -4', status: -4, code: 'QV_ERR_AUTHENTICATION',
      argument: 'sealed', reason: 'sentence -4' }],
  ];
  for (const [given, expected] of cases) {
    const failure = failures.failure(...given);
    assert.ok(failure instanceof QuorvalineError, `${given}`);
    assert.deepEqual(fields(failure), { ...fields({}), ...expected }, `${given}`);
  }
  failures.check(Status.OK);
  assert.throws(() => failures.check(Status.LOW_ORDER_POINT), { code: 'QV_ERR_LOW_ORDER_POINT', argument: undefined });
  assert.deepEqual(asked, [-4, -1, -5]);
});

test('a text is refused past its limit, not at it', () => {
  const { failures } = sentences();
  failures.refuseLonger('sealed', 1000, 1000, 'the largest');
  assert.throws(() => failures.refuseLonger('sealed', 1001, 1000, 'the largest'), {
    status: Status.INVALID_SIZE, argument: 'sealed', message: 'sealed: longer than the largest, 1,000 bytes',
  });
});

test('a verdict is refused with its status, words, position and hint\'s name; one that read, as not hex', () => {
  const { failures } = sentences();
  const cases = [
    [{ status: -2, position: 0, hint: 0, words: 'cut short' }, { status: -2, reason: 'cut short' }],
    [{ status: -1, position: 9, hint: 1, words: 'a name' }, { status: -1, reason: 'a name', position: 9, hint: 'FILE_NAME' }],
    [{ status: -1, position: 1, hint: 18, words: 'w' }, { status: -1, reason: 'w', position: 1, hint: 'NOT_ITS_OWN_PUBLIC_KEY' }],
    [{ status: 0, position: 0, hint: 0, words: '' }, { status: -1, reason: '' }],
  ];
  for (const [verdict, expected] of cases) {
    const { status, reason, position, hint, argument } = refusal(failures, verdict, 'senderPublicKey');
    assert.deepEqual({ status, reason, position, hint, argument },
      { position: undefined, hint: undefined, argument: 'senderPublicKey', ...expected }, JSON.stringify(verdict));
  }
});
