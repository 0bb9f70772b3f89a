// The package for import in Node.js: the calls and the classes of the
// CommonJS entry, so that a program, or two of its dependencies, that both
// import and require the package share one module instance and one
// QuorvalineError, whichever way each loads it.
import quorvaline from './index.cjs';

export const {
  generateKeyPair, publicKeyOf, encrypt, decrypt, decryptText, version, QuorvalineError, Status, MESSAGE_LIMIT,
} = quorvaline;
export default quorvaline.default;
