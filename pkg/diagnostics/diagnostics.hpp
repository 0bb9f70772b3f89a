// The words a person reads for each failure of the engine, kept here alone:
// the quorvaline program writes them after the fixed words of its error
// lines, and the C interface gives them (qv_status_text's sentences, and
// qv_verdict_text's words for a refused text) to the packages. The
// engine itself only reports a code. Internal to the program and the C
// interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "error.hpp"
#include "framing.hpp"
#include "hex.hpp"
#include "verdict.hpp"

namespace diagnostics {

inline constexpr std::string_view kMessageTooShort = "message too short";
inline constexpr std::string_view kAuthenticationFailed =
    "message could not be authenticated (wrong recipient private key, wrong sender public key, "
    "or an altered message)";
inline constexpr std::string_view kLowOrderPoint =
    "shared secret would be all zero (low-order public key)";
inline constexpr std::string_view kLibraryUnavailable = "libsodium could not be initialised";

// Why `text`, read as the key text of a `what` ("private key" or "public
// key"), failed with `code`: its first bad character or odd length, or its
// length against the 64 digits of a key text. A private key's bad character
// is given by its position alone: the text may be most of a secret.
std::string keyTextFailure(engine::ErrorCode code, std::string_view what, std::string_view text);

// What is said after a refused text's reason, where a person most likely
// gave the wrong thing: "; " and the advice for `hint`, or nothing. The
// advice for a file's name names `option`, the program's option that reads
// it from standard input with "-", when there is one.
std::string hintWords(engine::TextHint hint, engine::TextRole role, std::string_view option = {});

// The whole of what is said of a refused text, its reason and then its
// hint's advice: "invalid hex character 'z' at position 41", a private
// key's character never shown; "odd number of hex digits (N)"; a key's
// length against 64 digits.
std::string verdictWords(const engine::TextVerdict& verdict, engine::TextRole role,
                         std::string_view option = {});

// Why a key file whose public key is not its private key's own is refused.
inline constexpr std::string_view kNotItsOwnPublicKey =
    "the public key on the key file's \"Public Key:  \" line is not its private key's own: "
    "keygen never writes another, so the file is damaged or was changed";

// Why no message is read after a private key file in UTF-16.
inline constexpr std::string_view kMessageAfterUtf16Key =
    "the private key file is UTF-16 (as Windows PowerShell's > and Notepad's \"Unicode\" save "
    "it), so the message after it is not sealed: its bytes would be UTF-16 too, or not the ones "
    "the file seemed to hold; save the key file as ASCII or UTF-8 and put the message after it";

// Why keygen writes no private key to its standard output, after "Error
// writing the private key: ", by what standard output is: each says what to
// do instead.
inline constexpr std::string_view kOutputAnotherUsersFile =
    "standard output is a file another user owns, who can read it: write the key to a new file "
    "of your own, as (umask 077; quorvaline keygen > FILE) makes one";
inline constexpr std::string_view kOutputModeUnchanged =
    "standard output is a file others can read whose mode cannot be changed: write the key to a "
    "new file of your own, as (umask 077; quorvaline keygen > FILE) makes one";
inline constexpr std::string_view kOutputAnotherUsersPipe =
    "standard output is a pipe or socket that another user made or reads: run keygen as the user "
    "who reads the key, or write it to a new file of your own, as (umask 077; quorvaline keygen > "
    "FILE) makes one";
inline constexpr std::string_view kOutputPipeOthersCanRead =
    "standard output is a named pipe others can read: write the key to a new file of your own, "
    "as (umask 077; quorvaline keygen > FILE) makes one";
inline constexpr std::string_view kOutputNetworkConnection =
    "standard output is a network connection, which others may read on its way: write the key to "
    "a new file of your own, as (umask 077; quorvaline keygen > FILE) makes one";
// The warning after keygen made a file that others could read its owner's
// alone: a process that opened it before keeps its access.
inline constexpr std::string_view kOutputOthersCouldRead =
    "others could read the file on standard output until keygen made it yours alone, and may "
    "hold it open still to read the key: for a key none of them can have, make it in a new file, "
    "as (umask 077; quorvaline keygen > FILE) does";

// Why `text` is not hexadecimal: the first character from the left that is
// not a digit, with its position counted from 1 (a printable one shown in
// quotes as itself, any other byte escaped, so that the line never holds a
// control byte); or else its odd number of digits.
std::string hexFailure(std::string_view text);

// The same for a text decoded in pieces.
std::string hexFailure(const engine::HexPieceDecoder& decoder);

// The words after "Error generating keys: ", "Encryption failed: " and
// "Decryption failed: ".
std::string keyGenerationFailure(engine::ErrorCode code);
std::string sealingFailure(engine::ErrorCode code);
std::string openingFailure(engine::ErrorCode code);

}  // namespace diagnostics
