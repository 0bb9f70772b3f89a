// Type-checked against the package's declarations (tsc --noEmit): every
// call with the types it takes and gives, and what the compiler must refuse.
import quorvaline, {
  decrypt, decryptText, encrypt, generateKeyPair, MESSAGE_LIMIT, publicKeyOf, QuorvalineError, Status, version,
  type Argument, type KeyPair, type PrivateKey, type PrivateKeyText, type PublicKey, type PublicKeyText,
} from 'quorvaline';

const pair: KeyPair = generateKeyPair();
const privateKey: PrivateKey = new Uint8Array(32);
const publicKey: PublicKey = publicKeyOf(pair.privateKey);
const line: string = encrypt(pair.privateKey, publicKey, 'text');
const sealedBytes: string = encrypt(privateKey, new Uint8Array(32), new Uint8Array([1, 2, 3]));
const opened: Uint8Array = decrypt(pair.privateKey, publicKey, line);
const text: string = decryptText(pair.privateKey, publicKey, new Uint8Array(0));
const release: string = version;
// Key texts are strings, and any string is taken as either key.
const asText: string = pair.privateKey;
const typed: string = 'a key text from elsewhere';
const fromText: string = encrypt(typed, typed, 'text');
const derived: PublicKeyText = publicKeyOf(pair.privateKey);
const mine: PrivateKeyText = pair.privateKey;
const viaDefault: string = quorvaline.encrypt(mine, derived, 'text');

const limit: number = MESSAGE_LIMIT;

try {
  decrypt(pair.privateKey, publicKey, sealedBytes);
} catch (error) {
  if (error instanceof QuorvalineError) {
    const status: number = error.status;
    const code: string = error.code;
    const argument: Argument | undefined = error.argument;
    const position: number | undefined = error.position;
    const reason: string | undefined = error.reason;
    const isAuthentication: boolean = error.status === Status.AUTHENTICATION;
    console.log(status, code, argument, position, reason, isAuthentication, error.message);
  }
}

// @ts-expect-error a key pair's keys cannot be replaced
pair.privateKey = '';
// @ts-expect-error a key is a text or bytes
encrypt(42, publicKey, 'text');
// @ts-expect-error a message is a text or bytes
encrypt(pair.privateKey, publicKey, { text: 'hello' });
// @ts-expect-error decrypt gives bytes
const notText: string = decrypt(pair.privateKey, publicKey, line);
// @ts-expect-error the statuses are constants
Status.OK = 1;
// @ts-expect-error the recipient's public key where the sender's private key goes, and the reverse
encrypt(pair.publicKey, pair.privateKey, 'text');
// @ts-expect-error a private key where the sender's public key goes
decrypt(pair.privateKey, pair.privateKey, line);
// @ts-expect-error a public key where the recipient's private key goes
decryptText(derived, derived, line);
// @ts-expect-error a public key has no public key
publicKeyOf(pair.publicKey);

console.log(opened, text, release, limit, notText, asText, fromText, viaDefault);
