/* quorvaline: authenticated public-key encryption of short messages, the C
 * interface (C99).
 *
 * A sender seals a message to a recipient's X25519 public key with the
 * sender's X25519 private key; it opens only with the recipient's private key
 * and the sender's genuine public key. A sealed message is the plaintext plus
 * QV_SEAL_OVERHEAD bytes: a one-time public key, a nonce and a tag.
 *
 * Every function returns QV_OK (0) or a negative QV_ERR_* status; keys are
 * QV_KEY_BYTES bytes. The caller owns every buffer, and nothing is
 * allocated for it: outputs go into buffers it gives, with their capacity.
 * Every pointer must be valid, but for those each function names as allowed
 * to be NULL: an input of length 0 (plaintext, sealed, bytes, hex, text),
 * and an output that would hold no byte. A NULL pointer where one is
 * required gives QV_ERR_INVALID_ARGUMENT, and then nothing is written but a
 * length output, when it is not NULL, set to 0.
 * On failure no output buffer holds anything that could be taken for a
 * result: keys, sealed messages and plaintexts are zeroed (a capacity too
 * small is refused before anything is written), and every length written is
 * 0. The functions keep no state
 * and may run on any number of threads at once. Every secret they derive is
 * wiped before they return.
 */
#ifndef QUORVALINE_H
#define QUORVALINE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QV_KEY_BYTES 32
#define QV_NONCE_BYTES 24
#define QV_TAG_BYTES 16
/* A sealed message: the one-time public key, the nonce, the sealed
 * plaintext and its tag; QV_SEAL_OVERHEAD bytes more than the plaintext. */
#define QV_HEADER_BYTES (QV_KEY_BYTES + QV_NONCE_BYTES)
#define QV_SEAL_OVERHEAD (QV_HEADER_BYTES + QV_TAG_BYTES)
/* What encrypt writes before a sealed message's digits on its line. */
#define QV_SEALED_TEXT_PREFIX "Ciphertext: "
/* The largest message the quorvaline program seals and opens, 64 MiB.
 * qv_seal and qv_open take any size; a caller whose messages the
 * program must open refuses a larger one. */
#define QV_MESSAGE_LIMIT ((size_t)64 << 20)

enum qv_status {
  QV_OK = 0,
  QV_ERR_INVALID_HEX = -1,          /* not hexadecimal text, or not a text the tool writes */
  QV_ERR_INVALID_SIZE = -2,         /* a key text of the wrong number of digits */
  QV_ERR_MESSAGE_TOO_SHORT = -3,    /* shorter than the 56-byte header */
  QV_ERR_AUTHENTICATION = -4,       /* wrong keys, or an altered message */
  QV_ERR_LOW_ORDER_POINT = -5,      /* a public key of small order */
  QV_ERR_LIBRARY_UNAVAILABLE = -6,  /* libsodium could not be initialised */
  QV_ERR_OUTPUT_TOO_LONG = -7,      /* never returned: kept so that no value is reused */
  QV_ERR_BUFFER_TOO_SMALL = -8,     /* an output buffer's capacity is too small */
  QV_ERR_OUT_OF_MEMORY = -9,        /* a long UTF-16 key text's copy could not be made */
  QV_ERR_INVALID_ARGUMENT = -10     /* a required pointer is NULL, or an overlap not allowed */
};

/* A new key pair, its private key drawn from the secure random source. The
 * two outputs may not share any byte. */
int qv_keygen(uint8_t private_key[32], uint8_t public_key[32]);

/* The public key of any 32-byte private key; the two may be one buffer. */
int qv_public_key(uint8_t public_key[32], const uint8_t private_key[32]);

/* Seals plaintext_len bytes at plaintext (which may be NULL when
 * plaintext_len is 0) into sealed, whose capacity must be at least
 * plaintext_len + QV_SEAL_OVERHEAD; sets *sealed_len to that length.
 * sealed may overlap plaintext in any way, the same address included: with
 * the plaintext at sealed + 56 it is sealed in place. On a failure other
 * than a capacity too small, the sealed bytes are zeroed, so plaintext that
 * lay in them is gone. Any plaintext_len is sealed, but the quorvaline
 * program opens no message longer than QV_MESSAGE_LIMIT: refuse a longer one
 * before sealing it when the program is to open it. */
int qv_seal(uint8_t *sealed, size_t sealed_capacity, size_t *sealed_len,
            const uint8_t sender_private[32], const uint8_t recipient_public[32],
            const uint8_t *plaintext, size_t plaintext_len);

/* Opens sealed_len bytes at sealed (which may be NULL when sealed_len is 0,
 * and then gives QV_ERR_MESSAGE_TOO_SHORT) into plaintext, whose capacity
 * must be at least sealed_len - QV_SEAL_OVERHEAD (plaintext may be NULL when
 * sealed_len is at most QV_SEAL_OVERHEAD); sets *plaintext_len. Succeeds
 * only for an unaltered message sealed to the holder of recipient_private by
 * the holder of the private key of sender_public. plaintext may overlap
 * sealed in any way, the same address included: at sealed + 56 the message
 * opens in place. On a failure other than a capacity too small, the
 * plaintext_len bytes the plaintext would take are zeroed, so sealed bytes
 * that lay in them are gone. */
int qv_open(uint8_t *plaintext, size_t plaintext_capacity, size_t *plaintext_len,
            const uint8_t recipient_private[32], const uint8_t sender_public[32],
            const uint8_t *sealed, size_t sealed_len);

/* A short English description of a status, "unknown status" for any other
 * value; never NULL. */
const char *qv_status_text(int status);

/* The tool's own texts, new in 1.1. Each reads or writes what the quorvaline
 * program reads or writes, through the same reader, so that a file keygen
 * wrote and a line encrypt wrote read alike here and there. Private keys
 * pass in constant time over their digits. */

/* Writes the 2 * len lower-case hexadecimal digits of len bytes at bytes
 * (which may be NULL when len is 0) and a NUL to hex, whose capacity must be
 * at least 2 * len + 1: otherwise, and for a len so large that 2 * len + 1
 * does not fit in a size_t, QV_ERR_BUFFER_TOO_SMALL. hex may start at bytes,
 * which then turn into their digits in place, in a buffer of 2 * len + 1
 * bytes; any other overlap of those 2 * len + 1 bytes with the len bytes
 * gives QV_ERR_INVALID_ARGUMENT. Nothing is written on a failure. */
int qv_to_hex(char *hex, size_t hex_capacity, const uint8_t *bytes, size_t len);

/* Decodes hex_len hexadecimal digits of either case at hex (which may be
 * NULL when hex_len is 0) into bytes, whose capacity must be at least
 * hex_len / 2 (bytes may be NULL when that is 0); sets *len. bytes may start
 * at hex, and the digits then turn into their bytes in place; any other
 * overlap of the hex_len / 2 bytes with the hex_len digits gives
 * QV_ERR_INVALID_ARGUMENT, and nothing is written. QV_ERR_INVALID_HEX for an
 * odd count or a character that is not a digit, and then the hex_len / 2
 * bytes are zeroed. */
int qv_from_hex(uint8_t *bytes, size_t capacity, size_t *len, const char *hex, size_t hex_len);

/* A private key from text_len bytes at text (which may be NULL when
 * text_len is 0), as the program reads one from standard input: a bare key
 * text of 64 digits or the three lines keygen writes, lines ending in "\n" or
 * "\r\n", the blanks and tabs at the end of a line and blank lines after the
 * key ignored. Taken so, a text that is an even number of digits but not
 * 64, the empty text included, gives QV_ERR_INVALID_SIZE; any other text,
 * among them 63 or 65 digits, a text with a character that is not a digit
 * and a key with more lines after it, gives QV_ERR_INVALID_HEX. So does a
 * keygen block whose third line is not "Public Key:  ", the private key's
 * own public key (64 digits, either case) and blanks alone: keygen writes
 * no other, and a message joined to a key file without its last line
 * break is never read as part of it. private_key
 * is zeroed on any failure. The text may be saved as Windows saves it: a
 * UTF-8 mark (EF BB BF) first is skipped, and a text that begins with a
 * UTF-16 mark (FF FE or FE FF) is read as its characters, a character that
 * is not ASCII giving QV_ERR_INVALID_HEX. Such a text is read up to the
 * 1 MiB (after its mark) that the program reads, and past that gives
 * QV_ERR_INVALID_SIZE; one of more than 1024 characters is converted in a
 * copy on the heap, wiped once read (the one allocation of the library),
 * and QV_ERR_OUT_OF_MEMORY when no room for it can be had. */
int qv_private_key_from_text(uint8_t private_key[32], const char *text, size_t text_len);

/* A sealed message from text_len bytes at text (which may be NULL when
 * text_len is 0), as the program reads one from standard input: its digits,
 * with or without a leading "Ciphertext: ", less one trailing "\n" or
 * "\r\n" and the blanks and line breaks of a text wrapped over lines.
 * Decodes into sealed, whose capacity must be at least half the digits
 * (sealed may be NULL when that is 0); sets *sealed_len. An empty text gives
 * QV_OK and a length of 0. As for qv_private_key_from_text, a UTF-8 mark
 * first is skipped and a text with a UTF-16 mark is read as its characters;
 * the digits counted are then characters, not bytes. A capacity of
 * text_len / 2 or more is read in one pass; a smaller one is checked against
 * the digits counted first. The call writes only the first text_len / 2
 * bytes of sealed or, with a smaller capacity, the first (digits counted) / 2:
 * sealed may start at text, and the digits then turn into their bytes in
 * place; any other overlap of those bytes with the text_len bytes gives
 * QV_ERR_INVALID_ARGUMENT, and nothing is written. QV_ERR_INVALID_HEX when
 * the rest is not hexadecimal, and then all of those bytes are zeroed, and
 * no other. The program reads no text longer than encrypt writes for a
 * message of QV_MESSAGE_LIMIT bytes. */
int qv_sealed_from_text(uint8_t *sealed, size_t capacity, size_t *sealed_len, const char *text,
                        size_t text_len);

/* Why a text was refused, new in 1.2: one verdict for every reader of the
 * program's texts, so that a package says what the program says. A text's
 * kind is what it was given as; a text is read as
 * qv_private_key_from_text, qv_public_key_from_text and qv_sealed_from_text
 * read it. */
enum qv_text_kind {
  QV_TEXT_PRIVATE_KEY = 1,
  QV_TEXT_PUBLIC_KEY = 2,
  QV_TEXT_SEALED = 3
};

/* What a refused text most likely is instead, for the advice given with it. */
enum qv_hint {
  QV_HINT_NONE = 0,
  QV_HINT_FILE_NAME = 1,              /* the name of a file, not what it holds */
  QV_HINT_WHOLE_KEYGEN_LINE = 2,      /* keygen's line of the key wanted, label included */
  QV_HINT_KEYGEN_FIRST_LINE = 3,      /* "Generated KeyPair:" alone */
  QV_HINT_KEYGEN_PRIVATE_LINE = 4,    /* keygen's second line, where a public key goes */
  QV_HINT_KEYGEN_PUBLIC_LINE = 5,     /* keygen's third line, where a private key goes */
  QV_HINT_KEYGEN_CUT_SHORT = 6,       /* keygen's block without its third line, or cut in it */
  QV_HINT_ENCRYPT_LINE = 7,           /* encrypt's whole line given as a command-line value */
  QV_HINT_SEALED_WHERE_KEY = 8,       /* a sealed message where a key goes */
  QV_HINT_CHARACTER_BEFORE_KEY = 9,   /* something before a key's 64 digits */
  QV_HINT_NO_BREAK_AFTER_KEY = 10,    /* a key's 64 digits run on into more on their line */
  QV_HINT_UTF8_MARK = 11,             /* a UTF-8 mark where none is skipped */
  QV_HINT_UTF16_NOT_ASCII = 12,       /* UTF-16 holding a character that is not ASCII */
  QV_HINT_UTF16_WITHOUT_MARK = 13,
  QV_HINT_UTF32 = 14,
  QV_HINT_NOT_ASCII = 15,             /* UTF-8 with characters that are not ASCII */
  QV_HINT_NOT_TEXT = 16,              /* bytes that are not text at all */
  QV_HINT_CUT_IN_CHARACTER = 17,      /* UTF-16 that ends in the middle of a character */
  QV_HINT_NOT_ITS_OWN_PUBLIC_KEY = 18 /* keygen's block whose public key is not its private key's */
};

/* A text's verdict, as qv_judge_text gives it. */
struct qv_verdict {
  int kind;        /* the qv_text_kind it was judged as */
  int status;      /* QV_OK when the text reads, else the status its reader gives */
  size_t position; /* its first character that is not a digit, counted from 1 as the
                      program counts (blanks and line breaks skipped in a sealed text,
                      "Ciphertext: " left out); 0 when there is none */
  int character;   /* that character's byte, or -1: never a private key's */
  size_t length;   /* the characters counted: of a key text, or of a sealed text's digits */
  int hint;        /* a qv_hint */
};

/* Judges text_len bytes at text (which may be NULL when text_len is 0) as a
 * text of `kind`, and gives the status its reader gives (QV_OK when it
 * reads), also set in *verdict with what went wrong. Nothing a private key
 * text holds is written but its length and the position of its first
 * character that is not a digit. QV_ERR_INVALID_ARGUMENT for a NULL
 * verdict or an unknown kind. */
int qv_judge_text(struct qv_verdict *verdict, int kind, const char *text, size_t text_len);

/* Writes the words the program gives for a verdict ("invalid hex character
 * 'z' at position 41; that is encrypt's whole line: ...", the empty string
 * for QV_OK) and a NUL to words, whose capacity must be at least the
 * length plus 1: otherwise QV_ERR_BUFFER_TOO_SMALL, and *words_len is still
 * set to the length. words may be NULL when capacity is 0, to ask for the
 * length. QV_ERR_INVALID_ARGUMENT for a verdict of no known kind. The words
 * are built in a few hundred bytes of the heap, the one allocation of the
 * C interface. */
int qv_verdict_text(char *words, size_t capacity, size_t *words_len,
                    const struct qv_verdict *verdict);

/* Whether len bytes at bytes, given where a key (QV_TEXT_PRIVATE_KEY or
 * QV_TEXT_PUBLIC_KEY) or a sealed message (QV_TEXT_SEALED) goes, are one of
 * the program's texts rather than a key's 32 bytes or a sealed message: 1
 * or 0. Key bytes are a text when, 32 of them, they begin with a UTF-8 or
 * UTF-16 mark or are all printable ASCII, tabs and line breaks (looked at
 * with no branch on their values), and, of any other length but 0, when
 * they begin with a mark, are UTF-16 without its mark, or are UTF-8 of any
 * characters but controls other than tabs and line breaks.
 * Sealed bytes are a text when they begin with a mark, "Ciphertext: " or
 * keygen's "Generated KeyPair:", are UTF-16 without a mark, are such UTF-8
 * shorter than a sealed message's 56-byte header (a file's name), or their first
 * 32 bytes are digits, blanks and line breaks, at least one a digit (a
 * sealed message begins with a random key). */
int qv_is_text(int kind, const uint8_t *bytes, size_t len);

/* A public key from text_len bytes at text, as a key file holds one: its 64
 * digits, keygen's "Public Key:  " line, or the three lines keygen writes,
 * with marks, line endings, blanks and blank lines read as
 * qv_private_key_from_text reads them. The statuses are that call's;
 * public_key is zeroed on any failure. */
int qv_public_key_from_text(uint8_t public_key[32], const char *text, size_t text_len);

/* QV_OK for a public key that a message can be sealed to and opened from,
 * QV_ERR_LOW_ORDER_POINT for one of small order: after qv_open gives
 * QV_ERR_LOW_ORDER_POINT, this tells the sender's key at fault from the
 * message's own one-time key. */
int qv_check_public_key(const uint8_t public_key[32]);

/* The library's version, "MAJOR.MINOR.PATCH"; the macros are the version
 * of these headers, which a program may compare with it. */
#define QV_VERSION_MAJOR 1
#define QV_VERSION_MINOR 2
#define QV_VERSION_PATCH 0
const char *qv_version(void);

#ifdef __cplusplus
}
#endif

#endif /* QUORVALINE_H */
