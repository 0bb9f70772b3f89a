// Alice's side of a conversation with Bob, who uses the quorvaline program:
// she makes her key pair with the package, opens the line Bob's encrypt
// wrote to her, and seals her answer, which his decrypt opens.
//   node conversation.mjs PROGRAM
import { execFileSync } from 'node:child_process';
import { decryptText, encrypt, generateKeyPair, QuorvalineError } from 'quorvaline';

const program = process.argv[2] ?? 'quorvaline';
const alice = generateKeyPair();
const bobKeyFile = execFileSync(program, ['keygen']);  // as Bob keeps it: quorvaline keygen > bob.key
const bobPublicKey = /^Public Key: +([0-9a-f]{64})$/m.exec(bobKeyFile)[1];

// Bob seals to Alice with the program; she reads his line as it came.
const line = execFileSync(program,
  ['encrypt', '-sender-priv', '-', '-recipient-pub', alice.publicKey, '-msg', '-'],
  { input: Buffer.concat([bobKeyFile, Buffer.from('see you at noon')]) });
console.log('Alice read:', decryptText(alice.privateKey, bobPublicKey, line.toString()));

// Her answer, which only Bob opens, and only as coming from her.
const answer = encrypt(alice.privateKey, bobPublicKey, 'noon it is');
const opened = execFileSync(program,
  ['decrypt', '-recipient-priv', '-', '-sender-pub', alice.publicKey, '-ciphertext', '-'],
  { input: Buffer.concat([bobKeyFile, Buffer.from(`${answer}\n`)]) });
process.stdout.write(`Bob read: ${opened}`);

try {
  decryptText(alice.privateKey, alice.publicKey, line.toString());
} catch (error) {
  if (!(error instanceof QuorvalineError)) throw error;
  console.log(`Not from herself: ${error.message} (${error.code})`);
}
