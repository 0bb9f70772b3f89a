// The package for require(), bundled into index.cjs: the same calls over an
// instance made at once, as CommonJS cannot wait for one, drawing from
// node:crypto's Web Crypto, which Node.js 18 has as no global.
import { webcrypto } from 'node:crypto';
import moduleBytes from '../dist/module.js';
import { bind } from './engine.js';
import { instantiateSync } from './wasi.js';

import { MESSAGE_LIMIT } from './capi.js';
import { QuorvalineError, Status } from './engine.js';

export { MESSAGE_LIMIT, QuorvalineError, Status };
export const { generateKeyPair, publicKeyOf, encrypt, decrypt, decryptText, version } = bind(
  instantiateSync(moduleBytes, (view) => webcrypto.getRandomValues(view)));
export default Object.freeze({ generateKeyPair, publicKeyOf, encrypt, decrypt, decryptText, version,
  QuorvalineError, Status, MESSAGE_LIMIT });
