/**
 * quorvaline: authenticated public-key encryption of short messages, with
 * the engine of the quorvaline program compiled to WebAssembly, for Node.js
 * 18.20 and later and current browsers, imported or required. A sender seals a message to a recipient's public
 * key with the sender's private key; it opens only with the recipient's
 * private key and the sender's genuine public key. What one side seals the
 * program opens, and the reverse.
 *
 * Keys are X25519 keys: a key text of 64 hexadecimal digits (either case;
 * written in lower case) or its 32 bytes. A private key may also be the
 * whole text that `quorvaline keygen` writes. Strings are UTF-8. Bytes that
 * hold a text are read as that text: a key's bytes that are not 32 long, or
 * are all printable ASCII, tabs and line breaks; sealed bytes that begin
 * with "Ciphertext: " or whose first 32 bytes are hexadecimal digits, blanks
 * and line breaks (a sealed message's first 32 bytes, a random public key,
 * are that less than once in 10^31 times). Every failure throws a
 * QuorvalineError, but a value of the wrong type, which throws a TypeError;
 * the package has one QuorvalineError however it is loaded, imported or
 * required. Each call wipes every copy it made in the module's
 * memory before it returns; strings cannot be wiped in JavaScript, so keep
 * a private key as bytes, and zero them, where that matters.
 */

declare const privateKeyText: unique symbol;
declare const publicKeyText: unique symbol;
/**
 * A private key's text as the package gives it, a string that the compiler
 * tells from a public key's: given where a public key goes, it is refused.
 */
export type PrivateKeyText = string & { readonly [privateKeyText]: true };
/** A public key's text as the package gives it, told from a private key's. */
export type PublicKeyText = string & { readonly [publicKeyText]: true };

/**
 * A private key: its key text, the three lines keygen writes, or its 32
 * bytes; any string but a PublicKeyText.
 */
export type PrivateKey = (string & { readonly [publicKeyText]?: never }) | Uint8Array;
/** A public key: its key text or its 32 bytes; any string but a PrivateKeyText. */
export type PublicKey = (string & { readonly [privateKeyText]?: never }) | Uint8Array;

export interface KeyPair {
  /** The private key's text, 64 lower-case hexadecimal digits. Keep it secret. */
  readonly privateKey: PrivateKeyText;
  /** The public key's text, 64 lower-case hexadecimal digits. */
  readonly publicKey: PublicKeyText;
}

/** A new key pair, drawn from crypto.getRandomValues. */
export function generateKeyPair(): KeyPair;

/** The public key text of a private key. */
export function publicKeyOf(privateKey: PrivateKey): PublicKeyText;

/**
 * Seals `message` (bytes, or a string as UTF-8; it may be empty) from the
 * holder of `senderPrivateKey` to the holder of the private key of
 * `recipientPublicKey`, and gives the line `quorvaline encrypt` writes,
 * without its newline: "Ciphertext: " and the sealed message's lower-case
 * hexadecimal digits. A message of more than MESSAGE_LIMIT bytes, which the
 * program would not open, is refused.
 */
export function encrypt(senderPrivateKey: PrivateKey, recipientPublicKey: PublicKey,
                        message: string | Uint8Array): string;

/**
 * Opens `sealed` and gives its plaintext: only for an unaltered message
 * sealed to the holder of `recipientPrivateKey` by the holder of the
 * private key of `senderPublicKey`. `sealed` is the line encrypt writes
 * (with or without "Ciphertext: ", and one trailing newline, wrapped over
 * lines or not), its bare digits, or the sealed message's bytes.
 */
export function decrypt(recipientPrivateKey: PrivateKey, senderPublicKey: PublicKey,
                        sealed: string | Uint8Array): Uint8Array;

/**
 * decrypt, with the plaintext read as UTF-8; a plaintext that is not UTF-8
 * throws a TypeError.
 */
export function decryptText(recipientPrivateKey: PrivateKey, senderPublicKey: PublicKey,
                            sealed: string | Uint8Array): string;

/** The version of the engine, "MAJOR.MINOR.PATCH". */
export const version: string;

/** The largest message sealed, 64 MiB: the most the quorvaline program opens. */
export const MESSAGE_LIMIT: 67108864;

/** The C interface's status codes, by their names there less QV_ERR_. */
export const Status: {
  readonly OK: 0;
  readonly INVALID_HEX: -1;
  readonly INVALID_SIZE: -2;
  readonly MESSAGE_TOO_SHORT: -3;
  readonly AUTHENTICATION: -4;
  readonly LOW_ORDER_POINT: -5;
  readonly LIBRARY_UNAVAILABLE: -6;
  readonly OUTPUT_TOO_LONG: -7;
  readonly BUFFER_TOO_SMALL: -8;
  readonly OUT_OF_MEMORY: -9;
  readonly INVALID_ARGUMENT: -10;
};

/** Names the arguments of the calls above. */
export type Argument = 'privateKey' | 'senderPrivateKey' | 'recipientPublicKey' | 'message' |
  'recipientPrivateKey' | 'senderPublicKey' | 'sealed';

/**
 * A failure of the engine. Its message is the C interface's sentence for the
 * status (qv_status_text), such as "message could not be authenticated
 * (wrong recipient private key, wrong sender public key, or an altered
 * message)"; for an argument that could not be read, its name and what is
 * wrong, as the program says it: "sealed: invalid hex character 'z' at
 * position 175", "senderPrivateKey: invalid hex character at position 5" (a
 * private key's character is never shown), "message: larger than 64 MiB
 * (67,108,864 bytes), the most the quorvaline program opens".
 */
export class QuorvalineError extends Error {
  readonly name: 'QuorvalineError';
  /** The C status, one of Status. */
  readonly status: (typeof Status)[keyof typeof Status];
  /** The status's name in the C interface, such as "QV_ERR_AUTHENTICATION". */
  readonly code: string;
  /** The argument that could not be read, when that was the failure. */
  readonly argument: Argument | undefined;
  /**
   * What is wrong with that argument, the message less its name, such as
   * "invalid hex character 'z' at position 175": for a page or a program
   * that names the argument in words of its own.
   */
  readonly reason: string | undefined;
  /**
   * The position of the argument's first bad character, counted from 1 as
   * the program counts it (a sealed text's without "Ciphertext: ", blanks
   * and line breaks), when that was the failure.
   */
  readonly position: number | undefined;
  /**
   * What a refused text seems to be instead, the C interface's QV_HINT_
   * name less its prefix, when it seems to be something: "FILE_NAME" (a
   * file's name, not what it holds), "SEALED_WHERE_KEY", "KEYGEN_CUT_SHORT",
   * "NO_BREAK_AFTER_KEY", "UTF16_WITHOUT_MARK", ... The reason says it in
   * words.
   */
  readonly hint: TextHint | undefined;
}

/** What a refused text seems to be instead: QuorvalineError's hint. */
export type TextHint =
  | 'FILE_NAME' | 'WHOLE_KEYGEN_LINE' | 'KEYGEN_FIRST_LINE' | 'KEYGEN_PRIVATE_LINE' | 'KEYGEN_PUBLIC_LINE'
  | 'KEYGEN_CUT_SHORT' | 'ENCRYPT_LINE' | 'SEALED_WHERE_KEY' | 'CHARACTER_BEFORE_KEY' | 'NO_BREAK_AFTER_KEY'
  | 'UTF8_MARK' | 'UTF16_NOT_ASCII' | 'UTF16_WITHOUT_MARK' | 'UTF32' | 'NOT_ASCII' | 'NOT_TEXT'
  | 'CUT_IN_CHARACTER' | 'NOT_ITS_OWN_PUBLIC_KEY';

/** All of the above as one object, for `import quorvaline from 'quorvaline'`. */
declare const quorvaline: {
  readonly generateKeyPair: typeof generateKeyPair;
  readonly publicKeyOf: typeof publicKeyOf;
  readonly encrypt: typeof encrypt;
  readonly decrypt: typeof decrypt;
  readonly decryptText: typeof decryptText;
  readonly version: typeof version;
  readonly QuorvalineError: typeof QuorvalineError;
  readonly Status: typeof Status;
  readonly MESSAGE_LIMIT: typeof MESSAGE_LIMIT;
};
export default quorvaline;
