// The program under test, run as a process: how the suites start it, the
// texts it is expected to write, the key pairs they give it, and the
// arguments and cases their tables are made of.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "process.hpp"

// The command that the warning about a key file others can read gives: the
// program under test may be the Windows one, whose files have access lists.
#ifdef QUORVALINE_FILES_HAVE_ACCESS_LISTS
#define QUORVALINE_OWNER_ALONE_COMMAND "icacls FILE /inheritance:r /grant:r \"%USERNAME%:F\""
#else
#define QUORVALINE_OWNER_ALONE_COMMAND "chmod 600 FILE"
#endif

using Args = std::vector<std::string>;

inline const std::string kUsage =
    "Usage:\n"
    "  quorvaline keygen\n"
    "  quorvaline encrypt -sender-priv <key> -recipient-pub <key> -msg <message>\n"
    "  quorvaline decrypt -recipient-priv <key> -sender-pub <key> -ciphertext <hex>\n";
inline const std::string kEncryptListing =
    "Usage of encrypt:\n"
    "  -msg string\n    \tMessage to encrypt\n"
    "  -recipient-pub string\n    \tRecipient's Public Key (Hex)\n"
    "  -sender-priv string\n    \tSender's Private Key (Hex)\n";
inline const std::string kDecryptListing =
    "Usage of decrypt:\n"
    "  -ciphertext string\n    \tCiphertext (Hex)\n"
    "  -recipient-priv string\n    \tRecipient's Private Key (Hex)\n"
    "  -sender-pub string\n    \tSender's Public Key (Hex)\n";

// The key pairs of RFC 7748, section 6.1: Alice sends, Bob receives.
inline const std::string kAlicePriv =
    "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
inline const std::string kAlicePub =
    "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
inline const std::string kBobPriv =
    "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";
inline const std::string kBobPub =
    "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
inline const std::string kZeros(64, '0');
inline const std::string kAuthFailure =
    "message could not be authenticated (wrong recipient private key, wrong sender public key, or "
    "an altered message)";

// Runs the program with `input` on standard input (closed when it has no value).
ProcessResult run(const Args& args, std::optional<std::string> input = std::string());
// Runs the program with a file holding `input` on standard input.
ProcessResult runFromFile(const Args& args, const std::string& input);
// The arguments, each in brackets, for the message of a failure.
std::string argsText(const Args& args);

struct ExactCase {
  Args args;
  int status;
  std::string out;
  std::string err;
};
// Runs the case and expects its status, standard output and standard error
// exactly.
void expectExact(const ExactCase& c);

// The sealed text on encrypt's line, which must have been written.
std::string sealedFrom(const ProcessResult& encrypted);

struct StdinCase {
  Args args;
  std::optional<std::string> input;  // no value: standard input closed
  int status;
  std::string err;
};

Args encryptArgs(const std::string& priv, const std::string& pub, const std::string& msg = "m");
Args decryptArgs(const std::string& priv, const std::string& pub, const std::string& sealed);
// What keygen writes for Bob, with the line ending given.
std::string bobKeyFile(const std::string& newline = "\n");
