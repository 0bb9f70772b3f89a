// quorvaline: authenticated public-key encryption of short messages, with
// the engine of the quorvaline program compiled to WebAssembly. Seals and
// opens exactly what the program does; see index.d.ts.
import moduleBytes from './dist/module.js';
import { bind } from './src/engine.js';
import { instantiate } from './src/wasi.js';

export { QuorvalineError, Status } from './src/engine.js';
export { MESSAGE_LIMIT } from './src/reading.js';
export const { generateKeyPair, publicKeyOf, encrypt, decrypt, decryptText, version } = bind(
  await instantiate(moduleBytes));
