// The package's calls over one instance of quorvaline.wasm. Each call lays
// its inputs out in one scratch area of the module's memory, calls the C
// interface and copies the result out. Before it returns, failed or not, it
// zeroes every part of the area that held a key, a key text or a plaintext,
// and the module's whole stack, where libsodium leaves what it worked on: no
// secret stays in the module. Its parts: the memory (memory.js), failures
// (errors.js), verdicts on texts (verdict.js), keys (keys.js), and the
// calls of key pairs, sealing and opening.
import { Status } from './capi.js';
import { Failures, QuorvalineError } from './errors.js';
import { keyPairCalls } from './keypairs.js';
import { Keys } from './keys.js';
import { ModuleMemory } from './memory.js';
import { openingCalls } from './opening.js';
import { sealingCalls } from './sealing.js';
import { Verdicts } from './verdict.js';

export { QuorvalineError, Status };

/** The parts the calls share over the exports of an instance of the module. */
export function partsOf(wasm) {
  // The memory's one failure, no room, is worded by the failures made next, as it happens.
  const memory = new ModuleMemory(wasm, (status) => failures.failure(status));
  const failures = new Failures((status) => memory.cString(wasm.qv_status_text(status) >>> 0));
  const verdicts = new Verdicts(wasm, memory);
  const keys = new Keys(wasm, memory, failures, verdicts);
  return { wasm, memory, failures, verdicts, keys };
}

/** The package's functions over the exports of an instance of the module. */
export function bind(wasm) {
  const parts = partsOf(wasm);
  return {
    ...keyPairCalls(parts), ...sealingCalls(parts), ...openingCalls(parts),
    version: parts.memory.cString(wasm.qv_version() >>> 0),
  };
}
