// The module's verdict on a text given where a key or a sealed message
// goes: whether bytes are a text at all (qv_is_text), and why one was
// refused, where, and what it seems to be instead, in the program's words
// (qv_judge_text and qv_verdict_text). The words never hold a private key's
// characters.
import { hintNames, Status, TextKind } from './capi.js';

const VERDICT_BYTES = 24; // struct qv_verdict on wasm32: six 4-byte fields
const encoder = new TextEncoder();

/** The verdicts of one instance of the module, over its ModuleMemory. */
export class Verdicts {
  constructor(wasm, memory) {
    this.wasm = wasm;
    this.memory = memory;
  }

  // Whether bytes given for a text of `kind` are one of the program's texts:
  // a sealed message's are told by their start.
  isText(kind, bytes) {
    const looked = kind === TextKind.SEALED ? bytes.subarray(0, 64) : bytes;
    return this.memory.withArea(looked.length, (at) => {
      this.memory.bytes().set(looked, at);
      return this.wasm.qv_is_text(kind, at, looked.length) === 1;
    });
  }

  /**
   * The verdict on the text of `kind` that is `length` bytes at `textAt`:
   * { status, position, character (a string, or null), length, hint (a
   * number), words }, status 0 and no words when it reads.
   */
  judgeAt(kind, textAt, length) {
    return this.memory.withArea(VERDICT_BYTES + 4, (at) => {
      this.wasm.qv_judge_text(at, kind, textAt, length);
      const field = (n) => this.memory.view().getInt32(at + 4 * n, true);
      const verdict = {
        status: field(1), position: field(2) >>> 0, character: field(3) < 0 ? null : String.fromCharCode(field(3)),
        length: field(4) >>> 0, hint: field(5), words: '',
      };
      if (verdict.status !== Status.OK) verdict.words = this.#words(at, at + VERDICT_BYTES);
      return verdict;
    });
  }

  // The program's words for the verdict at `at`, its length written at `lengthAt`.
  #words(at, lengthAt) {
    this.wasm.qv_verdict_text(0, 0, lengthAt, at);
    const length = this.memory.word(lengthAt);
    return this.memory.withArea(length + 1, (wordsAt) => {
      this.wasm.qv_verdict_text(wordsAt, length + 1, lengthAt, at);
      return this.memory.ascii(wordsAt, length);
    });
  }

  /** The verdict on `text`, a string (as UTF-8) or bytes, as a text of `kind`. */
  judge(kind, text) {
    const bytes = typeof text === 'string' ? encoder.encode(text) : text;
    try {
      return this.memory.withArea(bytes.length, (at) => {
        this.memory.bytes().set(bytes, at);
        return this.judgeAt(kind, at, bytes.length);
      });
    } finally {
      if (bytes !== text) bytes.fill(0);
    }
  }
}

/**
 * The QuorvalineError for `argument`, refused with `verdict`: its status, the
 * program's words, and where and what the text is. A text the module read
 * after all is refused as not a text the program writes.
 */
export function refusal(failures, verdict, argument) {
  return failures.failure(verdict.status === Status.OK ? Status.INVALID_HEX : verdict.status, argument,
    verdict.words, verdict.position === 0 ? undefined : verdict.position,
    verdict.hint === 0 ? undefined : hintNames[verdict.hint]);
}
