// The page's worker: seals and opens off the page's thread, so that a long
// message never stops the page answering, and the page can stop the work by
// ending the worker. It gets the module's bytes with its first job, and
// reports each step of a job before it takes it.
import { bind, QuorvalineError } from '../src/engine.js';
import { instantiate } from '../src/wasi.js';
import { shown } from './texts.js';
import { readerOf, TEXT_KIND } from './verdicts.js';

let api, reader;
const encoder = new TextEncoder();

const jobs = {
  // The message's UTF-8, then the sealed line.
  async seal({ privateKey, publicKey, message }, step) {
    step(1, 'reading the message');
    const bytes = encoder.encode(message);
    step(2, 'sealing it');
    try {
      return { line: api.encrypt(privateKey, publicKey, bytes) };
    } finally {
      bytes.fill(0);
    }
  },
  // The plaintext, then its text as the program shows it at a terminal.
  async open({ privateKey, publicKey, sealed }, step) {
    step(1, 'reading and opening it');
    const verdict = reader.judge(TEXT_KIND.sealed, sealed);
    if (verdict.status !== 0) return { refused: { field: 'open-sealed', verdict } };
    const plaintext = api.decrypt(privateKey, publicKey, sealed);
    step(2, 'reading what it holds');
    try {
      return shown(plaintext);
    } finally {
      plaintext.fill(0);
    }
  },
};

// A failure as the page reads it: a worker cannot send a class.
const failureOf = (error) => {
  if (!(error instanceof QuorvalineError)) throw error;
  const { status, code, argument, reason, position, message } = error;
  return { status, code, argument, reason, position, message };
};

globalThis.onmessage = async ({ data: { moduleBytes, job, given } }) => {
  if (!api) {
    const wasm = await instantiate(moduleBytes);
    api = bind(wasm);
    reader = readerOf(wasm);
  }
  const step = (done, words) => globalThis.postMessage({ step: done, words });
  try {
    const result = await jobs[job](given, step);
    globalThis.postMessage(result.refused ? result : { result });
  } catch (error) {
    globalThis.postMessage({ failure: failureOf(error) });
  }
};
