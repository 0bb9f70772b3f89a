// quorvaline: authenticated public-key encryption of short messages, with
// the engine of the quorvaline program compiled to WebAssembly. Seals and
// opens exactly what the program does; see index.d.ts. Node.js imports
// node.mjs instead, which shares the CommonJS entry's instance.
import moduleBytes from './dist/module.js';
import { bind, QuorvalineError, Status } from './src/engine.js';
import { MESSAGE_LIMIT } from './src/capi.js';
import { instantiate } from './src/wasi.js';

export { MESSAGE_LIMIT, QuorvalineError, Status };
export const { generateKeyPair, publicKeyOf, encrypt, decrypt, decryptText, version } = bind(
  await instantiate(moduleBytes));
export default Object.freeze({ generateKeyPair, publicKeyOf, encrypt, decrypt, decryptText, version,
  QuorvalineError, Status, MESSAGE_LIMIT });
