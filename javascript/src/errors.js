// The package's one error class, and the failures of one instance of the
// module: each with the status's sentence, which the module gives.
import { Status } from './capi.js';

const codeOf = new Map(Object.entries(Status).map(([name, status]) =>
  [status, status === Status.OK ? 'QV_OK' : `QV_ERR_${name}`]));

/**
 * A failure of the engine: `status` is the C status, `code` its name there;
 * for an argument that could not be read, `argument` names it, `reason`
 * says what is wrong with it in the quorvaline program's words, `position`
 * is its first bad character's, counted from 1 as the program counts, when
 * there is one, and `hint` names what the text seems to be instead
 * ('FILE_NAME', 'SEALED_WHERE_KEY', ...), when it seems to be something.
 * The message is the argument and the reason, or else the status's
 * sentence.
 */
export class QuorvalineError extends Error {
  constructor(status, sentence, argument, reason, position, hint) {
    super(argument === undefined ? sentence : `${argument}: ${reason ?? sentence}`);
    this.name = 'QuorvalineError';
    this.status = status;
    this.code = codeOf.get(status);
    this.argument = argument;
    this.reason = argument === undefined ? undefined : reason ?? sentence;
    this.position = position;
    this.hint = hint;
  }
}

/** The QuorvalineErrors of one instance, worded by its qv_status_text. */
export class Failures {
  #sentences = new Map();

  // `sentenceOf(status)` is the module's sentence for a status.
  constructor(sentenceOf) {
    this.sentenceOf = sentenceOf;
  }

  sentence(status) {
    if (!this.#sentences.has(status)) this.#sentences.set(status, this.sentenceOf(status));
    return this.#sentences.get(status);
  }

  failure(status, argument, reason, position, hint) {
    return new QuorvalineError(status, this.sentence(status), argument, reason, position, hint);
  }

  check(status) {
    if (status !== Status.OK) throw this.failure(status);
  }

  // A text too long to be what the program reads, refused before anything
  // is laid out for it.
  refuseLonger(argument, length, limit, what) {
    if (length > limit) {
      throw this.failure(Status.INVALID_SIZE, argument, `longer than ${what}, ${limit.toLocaleString('en')} bytes`);
    }
  }
}
