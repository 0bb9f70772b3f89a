// The package from a TypeScript project that builds to CommonJS (its
// package.json has no "type": "module"): tsc turns the import into
// require('quorvaline'), which Node.js resolves to the package's CommonJS
// entry. Seals to itself and opens it.
import { decryptText, encrypt, generateKeyPair, QuorvalineError } from 'quorvaline';

const pair = generateKeyPair();
const line: string = encrypt(pair.privateKey, pair.publicKey, 'from CommonJS');
console.log(decryptText(pair.privateKey, pair.publicKey, line));
try {
  decryptText(pair.privateKey, pair.publicKey, `${line}zz`);
} catch (error) {
  if (!(error instanceof QuorvalineError)) throw error;
  console.log(error.message);
}
