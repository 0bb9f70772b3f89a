// The program run as a process: every line, byte and exit status a user sees.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.hpp"
#include "hex.hpp"
#include "process.hpp"
#include "support.hpp"
#include "verdict.hpp"

// The command that the warning about a key file others can read gives: the
// program under test may be the Windows one, whose files have access lists.
#ifdef QUORVALINE_FILES_HAVE_ACCESS_LISTS
#define QUORVALINE_OWNER_ALONE_COMMAND "icacls FILE /inheritance:r /grant:r \"%USERNAME%:F\""
#else
#define QUORVALINE_OWNER_ALONE_COMMAND "chmod 600 FILE"
#endif

namespace {

using Args = std::vector<std::string>;
using namespace std::string_literals;

const std::string kUsage =
    "Usage:\n"
    "  quorvaline keygen\n"
    "  quorvaline encrypt -sender-priv <key> -recipient-pub <key> -msg <message>\n"
    "  quorvaline decrypt -recipient-priv <key> -sender-pub <key> -ciphertext <hex>\n";
const std::string kEncryptListing =
    "Usage of encrypt:\n"
    "  -msg string\n    \tMessage to encrypt\n"
    "  -recipient-pub string\n    \tRecipient's Public Key (Hex)\n"
    "  -sender-priv string\n    \tSender's Private Key (Hex)\n";
const std::string kDecryptListing =
    "Usage of decrypt:\n"
    "  -ciphertext string\n    \tCiphertext (Hex)\n"
    "  -recipient-priv string\n    \tRecipient's Private Key (Hex)\n"
    "  -sender-pub string\n    \tSender's Public Key (Hex)\n";

// The key pairs of RFC 7748, section 6.1: Alice sends, Bob receives.
const std::string kAlicePriv = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
const std::string kAlicePub = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
const std::string kBobPriv = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";
const std::string kBobPub = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
const std::string kZeros(64, '0');
const std::string kAllZero = "shared secret would be all zero (low-order public key)";
const std::string kAuthFailure =
    "message could not be authenticated (wrong recipient private key, wrong sender public key, or "
    "an altered message)";

// Runs the program with `input` on standard input (closed when it has no value).
ProcessResult run(const Args& args, std::optional<std::string> input = std::string()) {
  return runProcess(QUORVALINE_BINARY, args, {std::move(input), ""});
}

ProcessResult runWithStdoutTo(const Args& args, const std::string& path) {
  return runProcess(QUORVALINE_BINARY, args, {std::string(), path});
}

std::string argsText(const Args& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

struct ExactCase {
  Args args;
  int status;
  std::string out;
  std::string err;
};

void expectExact(const ExactCase& c) {
  const ProcessResult result = run(c.args);
  EXPECT_EQ(result.status, c.status) << argsText(c.args);
  EXPECT_EQ(result.out, c.out) << argsText(c.args);
  EXPECT_EQ(result.err, c.err) << argsText(c.args);
}

TEST(Cli, DispatchAndUsage) {
  const ExactCase cases[] = {
      {{}, 1, kUsage, ""},
      {{"KEYGEN"}, 1, "Unknown command: KEYGEN\n" + kUsage, ""},
      {{"key"}, 1, "Unknown command: key\n" + kUsage, ""},
      {{""}, 1, "Unknown command: \n" + kUsage, ""},
      {{"-h"}, 1, "Unknown command: -h\n" + kUsage, ""},
      {{"help", "keygen"}, 1, "Unknown command: help\n" + kUsage, ""},
  };
  for (const ExactCase& c : cases) expectExact(c);
}

TEST(Cli, OptionErrorsHelpAndMissingValues) {
  const Args full = {"-sender-priv", kAlicePriv, "-recipient-pub", kBobPub};
  auto with = [](Args head, const Args& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const ExactCase cases[] = {
      {{"encrypt"}, 1, "", kEncryptListing},
      {{"decrypt"}, 1, "", kDecryptListing},
      {{"encrypt", "-h"}, 0, "", kEncryptListing},
      {{"decrypt", "--help=1"}, 0, "", kDecryptListing},
      {{"encrypt", "-bogus"}, 2, "", "flag provided but not defined: -bogus\n" + kEncryptListing},
      {{"decrypt", "--bogus=1"},
       2,
       "",
       "flag provided but not defined: -bogus\n" + kDecryptListing},
      {{"encrypt", "-msg"}, 2, "", "flag needs an argument: -msg\n" + kEncryptListing},
      {{"decrypt", "---ciphertext", "00"},
       2,
       "",
       "bad flag syntax: ---ciphertext\n" + kDecryptListing},
      {{"encrypt", "-=x"}, 2, "", "bad flag syntax: -=x\n" + kEncryptListing},
      {with({"encrypt"}, with(full, {"-msg="})), 1, "", kEncryptListing},
      {with({"encrypt", "word"}, with(full, {"-msg", "m"})), 1, "", kEncryptListing},
      {with({"encrypt", "--"}, with(full, {"-msg", "m"})), 1, "", kEncryptListing},
      // The option syntax is checked before any value.
      {{"encrypt", "-sender-priv", "zz", "-nope"},
       2,
       "",
       "flag provided but not defined: -nope\n" + kEncryptListing},
  };
  for (const ExactCase& c : cases) expectExact(c);
}

TEST(Cli, BadInputsGiveOneLineInTheOrderOfTheChecks) {
  const std::string digits62 = kBobPub.substr(0, 62);
  const std::string digits63 = kBobPub.substr(0, 63);
  const std::string header = kAlicePub + std::string(48, '0');  // a usable one-time key, nonce 0
  auto encrypt = [](std::string priv, std::string pub) {
    return Args{"encrypt", "-sender-priv", priv, "-recipient-pub", pub, "-msg", "m"};
  };
  auto decrypt = [](std::string priv, std::string pub, std::string sealed) {
    return Args{"decrypt", "-recipient-priv", priv, "-sender-pub", pub, "-ciphertext", sealed};
  };
  const ExactCase cases[] = {
      {encrypt(digits63, kBobPub), 1, "",
       "Invalid sender private key: odd number of hex digits (63)\n"},
      {encrypt(digits63, digits62), 1, "",
       "Invalid sender private key: odd number of hex digits (63)\n"},
      {encrypt(kAlicePriv, digits62), 1, "",
       "Invalid recipient public key: public key must be 64 hexadecimal digits (32 bytes), got "
       "62\n"},
      {encrypt(kAlicePriv, digits63), 1, "",
       "Invalid recipient public key: odd number of hex digits (63)\n"},
      {encrypt(kAlicePriv, "g" + digits62), 1, "",
       "Invalid recipient public key: invalid hex character 'g' at position 1\n"},
      {encrypt(kAlicePriv, "\x1b[2J" + kBobPub), 1, "",
       "Invalid recipient public key: invalid hex character '\\x1b' at position 1; something "
       "comes before the key's 64 digits: give the digits alone\n"},
      {encrypt(kAlicePriv, kZeros), 1, "",
       "Encryption failed: ecdh ss1 failed: " + kAllZero + "\n"},
      {decrypt(digits62, "x", "x"), 1, "",
       "Invalid recipient private key: private key must be 64 hexadecimal digits (32 bytes), got "
       "62\n"},
      {decrypt(kBobPriv, "0x" + kAlicePub, "x"), 1, "",
       "Invalid sender public key: invalid hex character 'x' at position 2; something comes "
       "before the key's 64 digits: give the digits alone\n"},
      {decrypt(kBobPriv, kAlicePub, "abc"), 1, "",
       "Invalid ciphertext hex: odd number of hex digits (3)\n"},
      {decrypt(kBobPriv, kAlicePub, header + "\n"), 1, "",
       "Invalid ciphertext hex: invalid hex character '\\n' at position 113\n"},
      {decrypt(kBobPriv, kAlicePub, header.substr(0, 110)), 1, "",
       "Decryption failed: message too short\n"},
      {decrypt(kBobPriv, kAlicePub, header), 1, "", "Decryption failed: " + kAuthFailure + "\n"},
      {decrypt(kBobPriv, kAlicePub, header + std::string(30, '0')), 1, "",
       "Decryption failed: " + kAuthFailure + "\n"},
      {decrypt(kBobPriv, kZeros, header), 1, "",
       "Decryption failed: ecdh ss2 failed: " + kAllZero + "\n"},
      {decrypt(kBobPriv, kZeros, kZeros + std::string(80, '0')), 1, "",
       "Decryption failed: ecdh ss1 failed: " + kAllZero + "\n"},
  };
  for (const ExactCase& c : cases) expectExact(c);
}

bool isKeyText(const std::string& text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

struct KeygenOutput {
  std::string priv;
  std::string pub;
};

// The two key texts of keygen's output, checking its exact layout.
KeygenOutput keysFrom(const ProcessResult& keygen) {
  const std::string head = "Generated KeyPair:\nPrivate Key: ";
  const std::string middle = "\nPublic Key:  ";
  EXPECT_EQ(keygen.status, 0);
  EXPECT_EQ(keygen.err, "");
  if (keygen.out.size() != head.size() + 64 + middle.size() + 64 + 1) {
    ADD_FAILURE() << "keygen wrote: " << keygen.out;
    return {};
  }
  KeygenOutput keys{keygen.out.substr(head.size(), 64),
                    keygen.out.substr(head.size() + 64 + middle.size(), 64)};
  EXPECT_EQ(keygen.out, head + keys.priv + middle + keys.pub + "\n");
  EXPECT_TRUE(isKeyText(keys.priv) && isKeyText(keys.pub)) << keygen.out;
  return keys;
}

std::string sealedFrom(const ProcessResult& encrypted) {
  EXPECT_EQ(encrypted.status, 0) << encrypted.err;
  EXPECT_EQ(encrypted.out.rfind("Ciphertext: ", 0), 0u);
  return encrypted.out.substr(12, encrypted.out.size() - 13);
}

TEST(Cli, KeygenWritesThreeLinesAndIgnoresFurtherArguments) {
  const KeygenOutput first = keysFrom(run({"keygen"}));
  const KeygenOutput second = keysFrom(run({"keygen", "-h", "extra"}));
  EXPECT_NE(first.priv, second.priv);
  EXPECT_EQ(engine::HexEncode(privateKeyOf(first.priv).PublicKey().Bytes()), first.pub);
}

TEST(Cli, KeygenEncryptDecryptRoundTrip) {
  const KeygenOutput sender = keysFrom(run({"keygen"}));
  const KeygenOutput recipient = keysFrom(run({"keygen"}));
  const std::string message = "two lines,\nwith  blanks and \xff\xfe bytes";
  const std::string sealed = sealedFrom(run(
      {"encrypt", "-sender-priv", sender.priv, "-recipient-pub", recipient.pub, "-msg", message}));
  EXPECT_EQ(sealed.size(), 144 + 2 * message.size());

  std::string upper = sealed;
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  for (const std::string& text : {sealed, upper}) {
    const ProcessResult opened = run({"decrypt", "-recipient-priv", recipient.priv, "-sender-pub",
                                      sender.pub, "-ciphertext", text});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, "Plaintext: " + message + "\n");
    EXPECT_EQ(opened.err, "");
  }
  const ProcessResult wrongSender = run({"decrypt", "-recipient-priv", recipient.priv,
                                         "-sender-pub", recipient.pub, "-ciphertext", sealed});
  EXPECT_EQ(wrongSender.status, 1);
  EXPECT_EQ(wrongSender.out, "");
  EXPECT_EQ(wrongSender.err, "Decryption failed: " + kAuthFailure + "\n");
}

TEST(Cli, ValueAfterAnOptionIsTakenEvenWhenItLooksLikeHelp) {
  const std::string sealed = sealedFrom(
      run({"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "-msg", "-h"}));
  EXPECT_EQ(sealed.size(), 144u + 4u);
  const ProcessResult opened = run(
      {"decrypt", "-recipient-priv", kBobPriv, "-sender-pub", kAlicePub, "-ciphertext", sealed});
  EXPECT_EQ(opened.out, "Plaintext: -h\n");
}

TEST(Cli, PlaintextBytesAreWrittenExactlyIncludingNul) {
  const std::string message("a\0b\n\x80", 5);
  const auto sealed =
      engine::Engine{}
          .Encrypt(privateKeyOf(kAlicePriv), publicKeyOf(kBobPub), bytesOfText(message))
          .value();
  const ProcessResult opened = run({"decrypt", "-recipient-priv", kBobPriv, "-sender-pub",
                                    kAlicePub, "-ciphertext", engine::HexEncode(sealed)});
  EXPECT_EQ(opened.status, 0);
  EXPECT_EQ(opened.out, "Plaintext: " + message + "\n");
}

// decrypt writes "Plaintext: ", the bytes and a newline; the documented
// recipe gives the bytes alone, trailing newlines and NUL bytes included.
TEST(Cli, TheDocumentedRecipeGivesThePlaintextBytesAlone) {
  for (const std::string& message :
       {std::string("x"), std::string("two\nlines\n\n"), std::string("\0nul\r\n", 6)}) {
    const auto sealed =
        engine::Engine{}
            .Encrypt(privateKeyOf(kAlicePriv), publicKeyOf(kBobPub), bytesOfText(message))
            .value();
    const ProcessResult opened = runProcess(
        "/bin/sh", {"-c",
                    "\"$0\" decrypt -recipient-priv \"$1\" -sender-pub \"$2\" -ciphertext \"$3\" | "
                    "tail -c +12 | head -c -1",
                    QUORVALINE_BINARY, kBobPriv, kAlicePub, engine::HexEncode(sealed)});
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, message);
  }
}

TEST(Cli, AFailedWriteToStandardOutputIsAFailure) {
  const std::string sealed = sealedFrom(
      run({"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "-msg", "m"}));
  const Args commands[] = {
      {"keygen"},
      {"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "-msg", "m"},
      {"decrypt", "-recipient-priv", kBobPriv, "-sender-pub", kAlicePub, "-ciphertext", sealed},
      {},
  };
  for (const Args& args : commands) {
    const ProcessResult result = runWithStdoutTo(args, "/dev/full");
    EXPECT_EQ(result.status, 1) << argsText(args);
    EXPECT_EQ(result.err, "Error writing output: No space left on device\n") << argsText(args);
    // A pipe whose reader has gone is a failed write too, not the end of
    // the process by SIGPIPE.
    ProcessOptions closedPipe;
    closedPipe.stdoutClosedPipe = true;
    const ProcessResult piped = runProcess(QUORVALINE_BINARY, args, closedPipe);
    EXPECT_EQ(piped.status, 1) << argsText(args);
    EXPECT_EQ(piped.err, "Error writing output: Broken pipe\n") << argsText(args);
  }
}

// A write that moves fewer bytes than asked is continued, not taken for
// the whole: a program whose every write stops after 1000 bytes writes
// every line whole.
TEST(Cli, ShortWritesAreContinued) {
  const std::string message(100000, 'm');
  const ProcessResult sealed =
      runProcess(QUORVALINE_SHORT_WRITES_BINARY,
                 {"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "-msg", "-"},
                 {message, ""});
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  EXPECT_EQ(sealed.out.size(), 12 + 2 * (message.size() + 72) + 1);
  const ProcessResult opened = runProcess(
      QUORVALINE_SHORT_WRITES_BINARY,
      {"decrypt", "-recipient-priv", kBobPriv, "-sender-pub", kAlicePub, "-ciphertext", "-"},
      {sealed.out, ""});
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(opened.out, "Plaintext: " + message + "\n");
  const ProcessResult failed = runProcess(QUORVALINE_SHORT_WRITES_BINARY, {"encrypt"}, {});
  EXPECT_EQ(failed.err, kEncryptListing);
}

// Arguments after the options are ignored, and a warning says how many and
// from where, but not what they say.
TEST(Cli, IgnoredArgumentsAreCountedNotShown) {
  const std::string sealed = sealedFrom(
      run({"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "-msg", "see"}));
  const std::string why =
      ": an option's value is one argument, so quote a message of several words\n";
  const ExactCase cases[] = {
      {{"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "-msg", "see", "you",
        "at", "noon"},
       0,
       "",
       "Warning: ignored 3 arguments from argument 8 on" + why},
      {{"encrypt", "-msg", "see", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "you"},
       0,
       "",
       "Warning: ignored argument 8" + why},
      {{"encrypt", "-msg", "see", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "--"},
       0,
       "",
       ""},
      {{"encrypt", "-msg", "see", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "--",
        "-x"},
       0,
       "",
       "Warning: ignored argument 9" + why},
      {{"decrypt", "-recipient-priv", kBobPriv, "-sender-pub", kAlicePub, "-ciphertext", sealed,
        "extra", "words"},
       0,
       "Plaintext: see\n",
       "Warning: ignored 2 arguments from argument 8 on" + why},
      // A value left missing gives the listing alone.
      {{"encrypt", "-msg", "see", "you", "-sender-priv", kAlicePriv}, 1, "", kEncryptListing},
  };
  for (const ExactCase& c : cases) {
    const ProcessResult result = run(c.args);
    EXPECT_EQ(result.status, c.status) << argsText(c.args);
    if (c.args[0] == "decrypt") {
      EXPECT_EQ(result.out, c.out) << argsText(c.args);
    }
    EXPECT_EQ(result.err, c.err) << argsText(c.args);
  }
}

// Where a user gives the wrong thing, the line says what to give instead.
TEST(Cli, HintsWhereAUserGoesWrong) {
  const std::string sealed = sealedFrom(
      run({"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "-msg", "m"}));
  const std::string keyFile =
      testing::TempDir() + "quorvaline-hint-key-" + std::to_string(getpid());
  { std::ofstream(keyFile) << "Generated KeyPair:\n"; }
  // A name that is not ASCII is found as the file it names, on Windows too.
  const std::string clefFile =
      testing::TempDir() + "quorvaline-hint-clé-ключ-" + std::to_string(getpid()) + ".key";
  { std::ofstream(std::filesystem::path(std::u8string(clefFile.begin(), clefFile.end()))) << "x"; }
  const std::string folder = testing::TempDir();
  const ExactCase cases[] = {
      {{"decrypt", "-recipient-priv", kBobPriv, "-sender-pub", kAlicePub, "-ciphertext",
        "Ciphertext: " + sealed},
       1,
       "",
       "Invalid ciphertext hex: invalid hex character 'i' at position 2; that is encrypt's whole "
       "line: give only the digits after \"Ciphertext: \", or give the line on standard input "
       "with -ciphertext -\n"},
      {{"encrypt", "-sender-priv", keyFile, "-recipient-pub", kBobPub, "-msg", "m"},
       1,
       "",
       "Invalid sender private key: invalid hex character at position 1; that is the name of a "
       "file: give the file on standard input with -sender-priv -\n"},
      {{"decrypt", "-recipient-priv", keyFile, "-sender-pub", kAlicePub, "-ciphertext", sealed},
       1,
       "",
       "Invalid recipient private key: invalid hex character at position 1; that is the name of a "
       "file: give the file on standard input with -recipient-priv -\n"},
      {{"encrypt", "-sender-priv", clefFile, "-recipient-pub", kBobPub, "-msg", "m"},
       1,
       "",
       "Invalid sender private key: invalid hex character at position 1; that is the name of a "
       "file: give the file on standard input with -sender-priv -\n"},
      {{"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", clefFile, "-msg", "m"},
       1,
       "",
       "Invalid recipient public key: invalid hex character '/' at position 1; that is the name "
       "of a file: give the key's 64 digits themselves\n"},
      {{"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", keyFile, "-msg", "m"},
       1,
       "",
       "Invalid recipient public key: invalid hex character '/' at position 1; that is the name "
       "of a file: give the key's 64 digits themselves\n"},
      // A folder is not a file to give on standard input.
      {{"encrypt", "-sender-priv", folder, "-recipient-pub", kBobPub, "-msg", "m"},
       1,
       "",
       "Invalid sender private key: invalid hex character at position 1\n"},
      {{"decrypt", "-recipient-priv", folder, "-sender-pub", kAlicePub, "-ciphertext", sealed},
       1,
       "",
       "Invalid recipient private key: invalid hex character at position 1\n"},
      {{"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", folder, "-msg", "m"},
       1,
       "",
       "Invalid recipient public key: invalid hex character '/' at position 1\n"},
      {{"encrypt", "-sender-priv", "Private Key: " + kAlicePriv, "-recipient-pub", kBobPub, "-msg",
        "m"},
       1,
       "",
       "Invalid sender private key: invalid hex character at position 1; that is keygen's whole "
       "line: give only the 64 digits after \"Private Key: \"\n"},
      {{"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", "Public Key:  " + kBobPub, "-msg",
        "m"},
       1,
       "",
       "Invalid recipient public key: invalid hex character 'P' at position 1; that is keygen's "
       "whole line: give only the 64 digits after \"Public Key:  \"\n"},
  };
  for (const ExactCase& c : cases) expectExact(c);
  std::filesystem::remove(keyFile);
  std::filesystem::remove(std::filesystem::path(std::u8string(clefFile.begin(), clefFile.end())));
}

#ifdef QUORVALINE_WINE_PREFIX
// A key value that may name another machine is never looked up, which would
// connect to that machine: Wine finds a share's files under its prefix's
// dosdevices/unc, where the test puts the file each value names, and every
// value gets the plain refusal, with no word of a file.
TEST(Cli, AKeyValueThatMayNameAnotherMachineIsNeverLookedUp) {
  namespace fs = std::filesystem;
  const std::string host = "quorvaline-test-" + std::to_string(getpid());
  const fs::path hostDir = fs::path(QUORVALINE_WINE_PREFIX) / "dosdevices" / "unc" / host;
  fs::create_directories(hostDir / "share");
  { std::ofstream(hostDir / "share" / "k") << "x"; }
  const std::string names[] = {
      "\\\\" + host + "\\share\\k",
      "//" + host + "/share/k",
      "\\/" + host + "/share/k",
      "\\\\?\\UNC\\" + host + "\\share\\k",
      "\\\\.\\UNC\\" + host + "\\share\\k",
      "//?/UNC/" + host + "/share/k",
      "\\?\?\\UNC\\" + host + "\\share\\k",
  };
  for (const std::string& name : names) {
    expectExact({{"encrypt", "-sender-priv", name, "-recipient-pub", kBobPub, "-msg", "m"},
                 1,
                 "",
                 "Invalid sender private key: invalid hex character at position 1\n"});
    expectExact(
        {{"decrypt", "-recipient-priv", name, "-sender-pub", kAlicePub, "-ciphertext", kZeros},
         1,
         "",
         "Invalid recipient private key: invalid hex character at position 1\n"});
    expectExact({{"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", name, "-msg", "m"},
                 1,
                 "",
                 "Invalid recipient public key: invalid hex character '"s +
                     (name[0] == '/' ? "/" : "\\\\") + "' at position 1\n"});
  }
  fs::remove_all(hostDir);
}
#endif

// A private key file that keygen writes is its owner's alone; one read back
// that others can read is warned of.
TEST(Cli, PrivateKeyFilesStayPrivate) {
  const std::string keyFile =
      testing::TempDir() + "quorvaline-private-key-" + std::to_string(getpid());
  std::filesystem::remove(keyFile);
  { std::ofstream created(keyFile); }
  namespace fs = std::filesystem;
  fs::permissions(keyFile, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
  ASSERT_EQ(runWithStdoutTo({"keygen"}, keyFile).status, 0);
  EXPECT_EQ(fs::status(keyFile).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const std::string warning =
      "Warning: other users can read the private key file on standard input; make it yours "
      "alone with: " QUORVALINE_OWNER_ALONE_COMMAND "\n";
  for (const bool readable : {false, true}) {
    if (readable) fs::permissions(keyFile, fs::perms::group_read, fs::perm_options::add);
    const ProcessResult sealed =
        runProcess("/bin/sh", {"-c",
                               "exec \"$0\" encrypt -sender-priv - -recipient-pub \"$1\" "
                               "-msg m < \"$2\"",
                               QUORVALINE_BINARY, kBobPub, keyFile});
    EXPECT_EQ(sealed.status, 0) << sealed.err;
    EXPECT_EQ(sealed.err, readable ? warning : "");
  }
  fs::remove(keyFile);
  // A folder that others can read is no key file to warn of: it is not read.
  const ProcessResult folder =
      runProcess("/bin/sh", {"-c",
                             "exec \"$0\" encrypt -sender-priv - -recipient-pub \"$1\" "
                             "-msg m < \"$2\"",
                             QUORVALINE_BINARY, kBobPub, "/"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "Error reading standard input: Is a directory\n");
}

// What keygen leaves on one kind of standard output: the descriptor it is
// given, the file (or node) whose mode and bytes are looked at after, and
// where what it wrote is read back when that is not a file.
struct StandardOutput {
  int fd = -1;
  std::string path;                // empty: no mode to look at
  std::vector<int> alsoOpen = {};  // what keeps it alive: a pty's master, a pipe's reader
  int reader = -1;                 // read to its end once fd is closed; -1: none
};

struct KeygenRun {
  int status = -1;
  std::string err;
};

// How keygen is started: every fchmod failing, as on a file system that
// has no modes to change; every fchmod reporting success and changing
// nothing (under strace), as some file systems do; and as kUser rather than
// as the test's user (root), through setpriv.
struct KeygenStart {
  bool failFchmod = false;
  bool fchmodKeepsMode = false;
  bool asUser = false;
};

// The user keygen runs as, and another user, for the rows run as root.
constexpr uid_t kUser = 64101;
constexpr uid_t kOtherUser = 64102;

// A filter that makes fchmod fail with EPERM; false where none can be set.
bool failEveryFchmod() {
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fchmod, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

const std::vector<std::string> kStraceKeepingModes = {"strace",    "-f", "-o",
                                                      "/dev/null", "-e", "inject=fchmod:retval=0"};
const std::vector<std::string> kAsUser = {"setpriv", "--reuid=" + std::to_string(kUser),
                                          "--regid=" + std::to_string(kUser), "--clear-groups"};

// Why keygen cannot be started so here from `program`, or nothing when it
// can.
std::optional<std::string> cannotStart(const KeygenStart& start, const std::string& program) {
  const auto fails = [](std::vector<std::string> command) {
    command.insert(command.begin(), {"-c", "exec \"$@\" >/dev/null 2>&1", "sh"});
    return runProcess("/bin/sh", command).status != 0;
  };
  std::vector<std::string> traced = kStraceKeepingModes;
  traced.push_back("true");
  if (start.fchmodKeepsMode && fails(traced)) {
    return "strace cannot run here (not installed, or tracing is not allowed)";
  }
  if (start.asUser && geteuid() != 0) return "needs root to run keygen as another user";
  if (start.asUser) {
    std::vector<std::string> probe = kAsUser;
    probe.insert(probe.end(), {program, "keygen"});
    if (fails(probe)) return "user " + std::to_string(kUser) + " cannot run the program here";
  }
  return std::nullopt;
}

// Runs keygen from `program`, started as `start` says, with `out` as its
// standard output and standard error in a pipe. Status 77: no filter could
// be set.
KeygenRun keygenInto(int out, const KeygenStart& start, const std::string& program) {
  std::vector<std::string> command;
  if (start.fchmodKeepsMode) {
    // LeakSanitizer, in a build with it, cannot run under a tracer.
    const char* asan = getenv("ASAN_OPTIONS");
    command = kStraceKeepingModes;
    command.insert(command.end(),
                   {"-E", "ASAN_OPTIONS="s + (asan ? asan : "") + ":detect_leaks=0"});
  }
  if (start.asUser) command.insert(command.end(), kAsUser.begin(), kAsUser.end());
  command.insert(command.end(), {program, "keygen"});
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  int err[2];
  if (pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out, 1);
    dup2(err[1], 2);
    close_range(3, ~0u, 0);
    if (start.failFchmod && !failEveryFchmod()) _exit(77);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(err[1]);
  KeygenRun run;
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, n);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::string contentsOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string readToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  return text;
}

mode_t modeOf(const std::string& path) {
  struct stat status {};
  stat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// Every kind of standard output against what keygen does with it. A
// regular file it can make its own alone is made so and gets the key, with
// a warning when others could read it until then; one it cannot (another
// user's, or a mode that cannot change or does not, whatever fchmod says)
// gets nothing and the run fails with one line. A pipe or socket gets the
// key when it is this user's and read by this user alone, and nothing
// otherwise: another user's, a named pipe others can open to read, a local
// socket whose other end is another user's, a network connection. A
// terminal and a device node keep their modes and get the key.
TEST(Cli, KeygenMakesAFileOnStandardOutputItsOwnersAloneOrWritesNoKey) {
  namespace fs = std::filesystem;
  const bool root = geteuid() == 0;
  // Not sticky, so that root may open a file another user made in it.
  const std::string dir =
      testing::TempDir() + "quorvaline-keygen-output-" + std::to_string(getpid());
  fs::remove_all(dir);
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::all);
  // A copy of the program that another user can reach, wherever the build
  // is (a folder of root's alone, in a checkout under /root).
  const std::string userProgram = dir + "/quorvaline";
  fs::copy_file(QUORVALINE_BINARY, userProgram);
  fs::permissions(userProgram, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  const std::string newFile =
      " write the key to a new file of your own, as (umask 077; "
      "quorvaline keygen > FILE) makes one\n";
  const std::string refused = "Error writing the private key: standard output is ";
  const std::string sharedFile = refused + "a file another user owns, who can read it:" + newFile;
  const std::string fixedMode =
      refused + "a file others can read whose mode cannot be changed:" + newFile;
  const std::string anotherUsersPipe =
      refused +
      "a pipe or socket that another user made or reads: run keygen as the user who reads the "
      "key, or write it to a new file of your own, as (umask 077; quorvaline keygen > FILE) "
      "makes one\n";
  const std::string pipeOthersRead = refused + "a named pipe others can read:" + newFile;
  const std::string network =
      refused + "a network connection, which others may read on its way:" + newFile;
  const std::string othersCouldRead =
      "Warning: others could read the file on standard output until keygen made it yours alone, "
      "and may hold it open still to read the key: for a key none of them can have, make it in "
      "a new file, as (umask 077; quorvaline keygen > FILE) does\n";

  struct Case {
    std::string name;
    std::function<std::optional<StandardOutput>(const std::string&)> open;  // none: skipped
    KeygenStart start;
    mode_t modeAfter;
    std::string err;          // a refusal, or else a warning or nothing as the key is written
    std::string before = "";  // what the file held already, kept in front of the key
  };
  const auto file = [](int flags, mode_t mode, const std::string& before) {
    return [=](const std::string& path) -> std::optional<StandardOutput> {
      if (!before.empty() || !(flags & O_TRUNC)) {
        std::ofstream(path, std::ios::binary) << before;
        chmod(path.c_str(), mode);
      }
      const mode_t mask = umask(0);
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | flags, mode);
      umask(mask);
      return StandardOutput{fd, path};
    };
  };
  const auto anotherUsers = [](mode_t mode) {
    return [=](const std::string& path) -> std::optional<StandardOutput> {
      const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
      if (made < 0 || fchown(made, 65534, 65534) != 0 || fchmod(made, mode) != 0) return {};
      close(made);
      return StandardOutput{open(path.c_str(), O_WRONLY | O_TRUNC), path};
    };
  };
  const auto device = [root](const std::string& path) -> std::optional<StandardOutput> {
    // A node of its own for the null device, so that a mode changed by
    // mistake is this test's; without root only the system's, which no
    // user's process can change anyway.
    if (!root) return StandardOutput{open("/dev/null", O_WRONLY), "/dev/null"};
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) return {};
    chmod(path.c_str(), 0666);
    return StandardOutput{open(path.c_str(), O_WRONLY), path};
  };
  // A named pipe with a reader already, as a writer's open waits for one.
  const auto fifo = [](mode_t mode) {
    return [=](const std::string& path) -> std::optional<StandardOutput> {
      if (mkfifo(path.c_str(), mode) != 0) return {};
      chmod(path.c_str(), mode);
      const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
      return StandardOutput{open(path.c_str(), O_WRONLY), path, {reader}, reader};
    };
  };
  const auto terminal = [](const std::string&) -> std::optional<StandardOutput> {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {};
    const std::string name = ptsname(master);
    chmod(name.c_str(), 0644);  // readable by others, so that a change would show
    return StandardOutput{open(name.c_str(), O_WRONLY | O_NOCTTY), name, {master}};
  };
  // keygen's 175 bytes fit a pipe's buffer and a socket's.
  const auto pipeOut = [](const std::string&) -> std::optional<StandardOutput> {
    int fds[2];
    if (pipe(fds) != 0) return {};
    return StandardOutput{fds[1], "", {fds[0]}, fds[0]};
  };
  const auto localSocket = [](const std::string&) -> std::optional<StandardOutput> {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return {};
    return StandardOutput{fds[0], "", {fds[1]}, fds[1]};
  };
  const auto networkConnection = [](const std::string&) -> std::optional<StandardOutput> {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return {};
    }
    const int connection = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(connection, reinterpret_cast<sockaddr*>(&address), size) != 0) return {};
    const int accepted = accept(listener, nullptr, nullptr);
    return StandardOutput{connection, "", {listener, accepted}, accepted};
  };
  const auto asRoot = [root](auto open) {
    return [=](const std::string& path) -> std::optional<StandardOutput> {
      if (!root) return {};
      return open(path);
    };
  };
  // What `open` makes, given to `owner` (so made as root).
  const auto ownedBy = [root](uid_t owner, auto open) {
    return [=](const std::string& path) -> std::optional<StandardOutput> {
      if (!root) return {};
      auto out = open(path);
      if (out && fchown(out->fd, owner, owner) != 0) return {};
      return out;
    };
  };
  const KeygenStart failing{.failFchmod = true};
  const KeygenStart keeping{.fchmodKeepsMode = true};
  const KeygenStart user{.asUser = true};

  const Case cases[] = {
      {"a new file", file(O_TRUNC, 0644, ""), {}, 0600, othersCouldRead},
      {"a new file made under umask 077", file(O_TRUNC, 0600, ""), {}, 0600, ""},
      {"an existing file, emptied", file(O_TRUNC, 0664, "old"), {}, 0600, othersCouldRead},
      {"an existing file, appended to",
       file(O_APPEND, 0644, "old\n"),
       {},
       0600,
       othersCouldRead,
       "old\n"},
      {"a file others may only write", file(O_TRUNC, 0622, ""), {}, 0600, ""},
      {"a file whose mode cannot change", file(O_TRUNC, 0644, ""), failing, 0644, fixedMode},
      {"a file others may only write, mode fixed", file(O_TRUNC, 0622, ""), failing, 0622, ""},
      {"a file whose mode stays as fchmod succeeds", file(O_TRUNC, 0644, ""), keeping, 0644,
       fixedMode},
      {"a user's file whose mode stays as fchmod succeeds",
       ownedBy(kUser, file(O_TRUNC, 0644, "")),
       {.fchmodKeepsMode = true, .asUser = true},
       0644,
       fixedMode},
      {"another user's file", asRoot(anotherUsers(0666)), {}, 0666, sharedFile},
      {"another user's file only it may read", asRoot(anotherUsers(0600)), {}, 0600, sharedFile},
      {"a terminal", terminal, {}, 0644, ""},
      {"the null device", device, {}, 0666, ""},
      {"a named pipe others may read", fifo(0644), {}, 0644, pipeOthersRead},
      {"a named pipe others may only write", fifo(0622), {}, 0622, ""},
      {"a user's named pipe", ownedBy(kUser, fifo(0620)), user, 0620, ""},
      {"another user's named pipe that others may write", ownedBy(kOtherUser, fifo(0622)), user,
       0622, anotherUsersPipe},
      {"a pipe", pipeOut, {}, 0, ""},
      {"a pipe another user made, as a shell makes for sudo",
       ownedBy(kUser, pipeOut),
       {},
       0,
       anotherUsersPipe},
      {"a local socket", localSocket, {}, 0, ""},
      {"a local socket another user made", asRoot(localSocket), user, 0, anotherUsersPipe},
      {"a user's local socket whose other end is another user's", ownedBy(kUser, localSocket), user,
       0, anotherUsersPipe},
      {"a network connection", networkConnection, {}, 0, network},
  };
  int number = 0;
  for (const Case& c : cases) {
    const std::string path = dir + "/out-" + std::to_string(++number);
    const std::string program = c.start.asUser ? userProgram : QUORVALINE_BINARY;
    if (const auto why = cannotStart(c.start, program)) {
      std::cout << "skipped, " << c.name << ": " << *why << "\n";
      continue;
    }
    const auto out = c.open(path);
    if (!out) {
      std::cout << "skipped, " << c.name << ": "
                << (root ? "the system would not make it" : "needs root to make") << "\n";
      continue;
    }
    ASSERT_GE(out->fd, 0) << c.name;
    const KeygenRun run = keygenInto(out->fd, c.start, program);
    close(out->fd);
    const mode_t modeAfter = out->path.empty() ? 0 : modeOf(out->path);
    std::string written = out->reader >= 0 ? readToEnd(out->reader) : "";
    for (const int fd : out->alsoOpen) close(fd);
    if (run.status == 77) {
      std::cout << "skipped, " << c.name << ": no system call filter to fail fchmod with\n";
      continue;
    }
    const bool keyWritten = !c.err.starts_with("Error");
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.status, keyWritten ? 0 : 1) << c.name;
    if (!out->path.empty()) {
      EXPECT_EQ(modeAfter, c.modeAfter) << c.name << ": mode " << std::oct << modeAfter;
    }
    if (fs::is_regular_file(out->path)) written = contentsOf(out->path);
    if (out->reader < 0 && !fs::is_regular_file(out->path)) continue;
    if (keyWritten) {
      EXPECT_EQ(written.substr(0, c.before.size()), c.before) << c.name;
      EXPECT_TRUE(written.substr(c.before.size()).starts_with("Generated KeyPair:\nPrivate Key: "))
          << c.name;
    } else {
      EXPECT_EQ(written, "") << c.name << ": the key was written";
    }
  }
  fs::remove_all(dir);
}
}  // namespace

namespace {

struct StdinCase {
  Args args;
  std::optional<std::string> input;  // no value: standard input closed
  int status;
  std::string err;
};

Args encryptArgs(const std::string& priv, const std::string& pub, const std::string& msg = "m") {
  return {"encrypt", "-sender-priv", priv, "-recipient-pub", pub, "-msg", msg};
}

Args decryptArgs(const std::string& priv, const std::string& pub, const std::string& sealed) {
  return {"decrypt", "-recipient-priv", priv, "-sender-pub", pub, "-ciphertext", sealed};
}

// The verdict a row of the table of texts expects, as the messages module
// reads it.
engine::TextVerdict verdictOf(const nlohmann::json& expected) {
  engine::TextVerdict verdict;
  const int status = statusNamed(expected["status"]);
  if (status == 0) return verdict;
  verdict.failure = status == -2 ? engine::ErrorCode::kInvalidSize : engine::ErrorCode::kInvalidHex;
  verdict.position = expected["position"];
  verdict.character = characterOf(expected);
  verdict.length = expected.value("length", std::size_t{0});
  verdict.hint = static_cast<engine::TextHint>(hintNamed(expected["hint"]));
  return verdict;
}

// Every row of the table of texts that the program reads: a private key
// and a sealed text on standard input as a file holds them, and each kind
// as a command-line value. What reads is sealed or opened; what does not
// gets one line, the verdict's own words, with the option to use for a
// file's name given as a value.
TEST(CliStdin, EveryRowOfTheTableOfTextsGetsItsVerdict) {
  const nlohmann::json fixture = textFixture();
  const std::string alice = fixture["alice"], alicePublic = fixture["alicePublic"];
  const std::string bob = fixture["bob"], bobPublic = fixture["bobPublic"];
  std::size_t ran = 0;
  for (const TextCase& c : textCases()) {
    // A public key has no way in on standard input: only its value.
    if (c.kind == "public key" && !c.asValue) continue;
    SCOPED_TRACE(c.name);
    ++ran;
    const std::string given = c.asValue ? c.bytes : "-";
    std::optional<std::string> input = c.asValue ? std::string() : c.bytes;
    Args args;
    std::string words;
    engine::TextRole role = engine::TextRole::kSealed;
    std::string option;
    if (c.kind == "private key") {
      args = encryptArgs(given, bobPublic);
      words = "Invalid sender private key: ";
      role = engine::TextRole::kPrivateKey;
      option = "sender-priv";
    } else if (c.kind == "public key") {
      args = encryptArgs(alice, given);
      words = "Invalid recipient public key: ";
      role = engine::TextRole::kPublicKey;
    } else {
      args = decryptArgs(bob, alicePublic, given);
      words = "Invalid ciphertext hex: ";
      option = "ciphertext";
    }
    const ProcessResult result = run(args, input);
    const engine::TextVerdict verdict = verdictOf(c.verdict);
    if (!verdict.failure) {
      EXPECT_EQ(result.status, 0) << result.err;
      const std::string expected =
          c.kind == "sealed text" ? "Plaintext: " + fixture["plaintext"].get<std::string>() + "\n"
                                  : "Ciphertext: ";
      EXPECT_TRUE(result.out.starts_with(expected)) << result.out;
      continue;
    }
    EXPECT_EQ(result.status, 1);
    // A key file whose key reads but whose public key is another's is told
    // as what was read being wrong.
    if (verdict.hint == engine::TextHint::kNotItsOwnPublicKey)
      words = "Error reading standard input: ";
    EXPECT_EQ(result.err,
              words + diagnostics::verdictWords(verdict, role, c.asValue ? option : "") + "\n");
  }
  EXPECT_GT(ran, 100u);
}

TEST(CliStdin, DashValuesReadStandardInputAndFailWithOneLine) {
  const StdinCase cases[] = {
      {encryptArgs("-", kBobPub), kAlicePriv + "\r\r\n", 1,
       "Invalid sender private key: invalid hex character at position 65\n"},
      {encryptArgs("-", kBobPub), "", 1,
       "Error reading standard input: no private key: standard input is empty\n"},
      {encryptArgs("-", kBobPub), "\n", 1,
       "Invalid sender private key: private key must be 64 hexadecimal digits (32 bytes), got 0\n"},
      {encryptArgs("-", kBobPub), std::string("\0\xff", 2), 1,
       "Invalid sender private key: invalid hex character at position 1; this is not a key "
       "text: it holds bytes that are not text\n"},
      {encryptArgs("-", kBobPub), "\x1b]0;title\x07", 1,
       "Invalid sender private key: invalid hex character at position 1\n"},
      {encryptArgs("-", kBobPub), std::nullopt, 1,
       "Error reading standard input: Bad file descriptor\n"},
      {encryptArgs("-", kBobPub), std::string((1 << 20) + 1, '0'), 1,
       "Error reading standard input: input is larger than 1 MiB\n"},
      {encryptArgs("-", kBobPub), std::string(1 << 20, '0'), 1,
       "Invalid sender private key: private key must be 64 hexadecimal digits (32 bytes), got "
       "1048576; that is a sealed message, given where the private key goes: give the key first "
       "and the sealed message after it\n"},
      // Read when the value is decoded: the sender's key comes first.
      {encryptArgs("-", "-"), kAlicePriv, 1,
       "Invalid recipient public key: invalid hex character '-' at position 1\n"},
      {decryptArgs("-", kAlicePub, kZeros), kBobPriv.substr(2), 1,
       "Invalid recipient private key: private key must be 64 hexadecimal digits (32 bytes), got "
       "62\n"},
      {decryptArgs(kBobPriv, "-", "-"), "", 1,
       "Invalid sender public key: invalid hex character '-' at position 1\n"},
      {decryptArgs(kBobPriv, kAlicePub, "-"), "abc\n", 1,
       "Invalid ciphertext hex: odd number of hex digits (3)\n"},
      {decryptArgs(kBobPriv, kAlicePub, "-"), std::nullopt, 1,
       "Error reading standard input: Bad file descriptor\n"},
      {{"decrypt", "-recipient-priv", "-", "-ciphertext", "-"}, "", 1, kDecryptListing},
  };
  for (const StdinCase& c : cases) {
    const ProcessResult result = run(c.args, c.input);
    EXPECT_EQ(result.status, c.status) << argsText(c.args);
    EXPECT_EQ(result.out, "") << argsText(c.args);
    EXPECT_EQ(result.err, c.err) << argsText(c.args);
  }
}

// What keygen writes for Bob, with the line ending given.
std::string bobKeyFile(const std::string& newline = "\n") {
  return "Generated KeyPair:" + newline + "Private Key: " + kBobPriv + newline +
         "Public Key:  " + kBobPub + newline;
}

// Each of keygen's lines given as each kind of key, on the command line and
// on standard input (alone, before a message, before a sealed text): the
// hint names the line of keygen's block the key looked for is on, never
// telling a user to give a public key as a private one or a private key
// where a public one goes.
TEST(CliStdin, KeygenLinesGivenAsKeysSayWhichLineHoldsTheKey) {
  const std::string sealed =
      "Ciphertext: " + sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "noon"))) + "\n";
  const std::string lines[] = {"Generated KeyPair:", "Private Key: " + kBobPriv,
                               "Public Key:  " + kBobPub};
  const std::string privateHints[] = {
      "; that is keygen's first line: the private key is on its second line, the 64 digits after "
      "\"Private Key: \"",
      "; that is keygen's whole line: give only the 64 digits after \"Private Key: \"",
      "; that is keygen's third line, its public key: the private key is on its second line, the "
      "64 digits after \"Private Key: \""};
  const std::string publicHints[] = {
      "; that is keygen's first line: the public key is on its third line, the 64 digits after "
      "\"Public Key:  \"",
      "; that is keygen's second line, its private key: the public key is on its third line, the "
      "64 digits after \"Public Key:  \"",
      "; that is keygen's whole line: give only the 64 digits after \"Public Key:  \""};
  const std::string cutShort =
      "Error reading standard input: the key block is cut short: keygen writes three lines, "
      "\"Generated KeyPair:\", \"Private Key: \" and \"Public Key:  \"\n";
  struct Shape {
    std::string name;
    std::function<Args(const std::string&)> args;  // the line given
    std::string after;    // on standard input after the line; none: the line is an argument
    std::string invalid;  // what the error line begins with
    bool privateWanted;
    bool blockReadFirst;  // keygen's first line begins a block, then cut short
  };
  const std::string badPrivate = "invalid hex character at position 1";
  const Shape shapes[] = {
      {"encrypt, sender's key", [](auto& l) { return encryptArgs(l, kBobPub); }, "",
       "Invalid sender private key: " + badPrivate, true, false},
      {"decrypt, recipient's key", [&](auto& l) { return decryptArgs(l, kAlicePub, "00"); }, "",
       "Invalid recipient private key: " + badPrivate, true, false},
      {"encrypt, recipient's key", [](auto& l) { return encryptArgs(kAlicePriv, l); }, "",
       "Invalid recipient public key: invalid hex character '", false, false},
      {"decrypt, sender's key", [](auto& l) { return decryptArgs(kBobPriv, l, "00"); }, "",
       "Invalid sender public key: invalid hex character '", false, false},
      {"encrypt, a key alone", [](auto&) { return encryptArgs("-", kBobPub); }, "\n",
       "Invalid sender private key: " + badPrivate, true, false},
      {"encrypt, a key before a message", [](auto&) { return encryptArgs("-", kBobPub, "-"); },
       "\nnoon\n", "Invalid sender private key: " + badPrivate, true, true},
      {"decrypt, a key alone", [](auto&) { return decryptArgs("-", kAlicePub, "00"); }, "\n",
       "Invalid recipient private key: " + badPrivate, true, false},
      {"decrypt, a key before a sealed text",
       [](auto&) { return decryptArgs("-", kAlicePub, "-"); }, "\n" + sealed,
       "Invalid recipient private key: " + badPrivate, true, true},
  };
  for (const Shape& shape : shapes) {
    for (std::size_t i = 0; i < std::size(lines); ++i) {
      const bool onInput = !shape.after.empty();
      const ProcessResult result =
          run(shape.args(lines[i]), onInput ? lines[i] + shape.after : std::string());
      const std::string where = shape.name + ", " + lines[i].substr(0, 11);
      EXPECT_EQ(result.status, 1) << where;
      EXPECT_EQ(result.out, "") << where;
      if (i == 0 && shape.blockReadFirst) {
        EXPECT_EQ(result.err, cutShort) << where;
        continue;
      }
      const std::string hint = (shape.privateWanted ? privateHints : publicHints)[i];
      EXPECT_TRUE(result.err.starts_with(shape.invalid)) << where << ": " << result.err;
      EXPECT_TRUE(result.err.ends_with(hint + "\n")) << where << ": " << result.err;
      EXPECT_EQ(result.err.find(kBobPriv), std::string::npos) << where << ": a key shown";
    }
  }
}

// Standard input holding the private key and then the sealed message, or
// each alone, as the tool itself writes them.
TEST(CliStdin, ReadsKeyFilesAndSealedLinesAsTheToolWritesThem) {
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "noon")));
  const std::string line = "Ciphertext: " + sealed + "\n";
  const std::string noSealed =
      "Error reading standard input: no sealed message after the private key: put it on the "
      "next line\n";
  const std::string cutShort =
      "Error reading standard input: the key block is cut short: keygen writes three lines, "
      "\"Generated KeyPair:\", \"Private Key: \" and \"Public Key:  \"\n";
  const Args both = decryptArgs("-", kAlicePub, "-");
  const StdinCase cases[] = {
      // Both from standard input.
      {both, kBobPriv + "\n" + sealed, 0, ""},
      {both, kBobPriv + "\r\n" + line, 0, ""},
      {both, kBobPriv + "\n" + line, 0, ""},
      {both, bobKeyFile() + line, 0, ""},
      {both, bobKeyFile("\r\n") + "Ciphertext: " + sealed + "\r\n", 0, ""},
      {both, kBobPriv, 1, noSealed},
      {both, kBobPriv + "\n", 1, noSealed},
      {both, bobKeyFile(), 1, noSealed},
      {both, "Generated KeyPair:\n", 1, cutShort},
      {both, "Generated KeyPair:\nPrivate Key: " + kBobPriv + "\n", 1, cutShort},
      {both, "Generated KeyPair:\n" + line, 1, cutShort},
      {both, "\n" + sealed, 1,
       "Invalid recipient private key: private key must be 64 hexadecimal digits (32 bytes), got "
       "0\n"},
      {both, kAlicePriv + "\n" + sealed, 1, "Decryption failed: " + kAuthFailure + "\n"},
      {both, kBobPriv + "\n" + sealed + "\n\n", 0, ""},
      {both, "garbage", 1, "Invalid recipient private key: invalid hex character at position 1\n"},
      // A key file alone.
      {decryptArgs("-", kAlicePub, sealed), bobKeyFile(), 0, ""},
      {decryptArgs("-", kAlicePub, sealed), bobKeyFile("\r\n"), 0, ""},
      {decryptArgs("-", kAlicePub, sealed), "Private Key: " + kBobPriv + "\n", 1,
       "Invalid recipient private key: invalid hex character at position 1; that is keygen's "
       "whole line: give only the 64 digits after \"Private Key: \"\n"},
      // A sealed message alone.
      {decryptArgs(kBobPriv, kAlicePub, "-"), line, 0, ""},
      {decryptArgs(kBobPriv, kAlicePub, "-"), "Ciphertext: Ciphertext: " + sealed, 1,
       "Invalid ciphertext hex: invalid hex character 'i' at position 2\n"},
      {decryptArgs(kBobPriv, kAlicePub, "-"), " Ciphertext: " + sealed, 1,
       "Invalid ciphertext hex: invalid hex character 'i' at position 2\n"},
  };
  for (const StdinCase& c : cases) {
    const ProcessResult result = run(c.args, c.input);
    const std::string context = argsText(c.args) + " < " + c.input.value_or("(closed)");
    EXPECT_EQ(result.status, c.status) << context;
    EXPECT_EQ(result.out, c.status == 0 ? "Plaintext: noon\n" : "") << context;
    EXPECT_EQ(result.err, c.err) << context;
  }
}

// A key file alone on standard input, as an editor may have saved it: blank
// lines after the key and blanks at the end of its lines read as the same
// key; anything else after the key is refused, and said to be there.
TEST(CliStdin, KeyFilesWithBlankLinesAndTrailingBlanksRead) {
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "noon")));
  const std::string reading = "Error reading standard input: ";
  const std::string keyFile = bobKeyFile();
  const std::string trailingBlanks =
      "Generated KeyPair: \nPrivate Key: " + kBobPriv + "\t\r\nPublic Key:  " + kBobPub + "  \n";
  const struct {
    std::string input;
    std::string err;
  } cases[] = {
      {keyFile + "\n", ""},
      {keyFile + "\n\n \n\t\r\n", ""},
      {bobKeyFile("\r\n") + "\r\n", ""},
      {trailingBlanks, ""},
      {trailingBlanks + "\n", ""},
      {kBobPriv + " \n\n", ""},
      {kBobPriv + "\t", ""},
      {kBobPriv + "\n\n", ""},
      {keyFile + "\nmore", reading + "1 line after the private key: give the key file alone, "
                                     "as keygen wrote it, or the key's 64 digits\n"},
      {keyFile + keyFile, reading + "3 lines after the private key: give the key file alone, "
                                    "as keygen wrote it, or the key's 64 digits\n"},
      {kBobPriv + "\n" + kBobPub + "\n", reading + "1 line after the private key: give the key "
                                                   "file alone, as keygen wrote it, or the key's "
                                                   "64 digits\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult result = run(decryptArgs("-", kAlicePub, sealed), c.input);
    EXPECT_EQ(result.status, c.err.empty() ? 0 : 1) << c.input;
    EXPECT_EQ(result.out, c.err.empty() ? "Plaintext: noon\n" : "") << c.input;
    EXPECT_EQ(result.err, c.err) << c.input;
  }
}

// keygen's third line is its prefix, the private key's own public key and
// blanks: nothing more on it is taken, so that a message's first line joined
// to a key file without its last line break (cat key letter) is never lost,
// and another public key there is refused as a damaged file, on every way
// the key file is read.
TEST(CliStdin, KeygenThirdLineIsThePrivateKeysOwnPublicKeyAlone) {
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "noon")));
  const std::string block = "Generated KeyPair:\nPrivate Key: " + kBobPriv + "\nPublic Key:  ";
  const std::string reading = "Error reading standard input: ";
  const std::string notItsOwn =
      reading +
      "the public key on the key file's \"Public Key:  \" line is not its private key's own: "
      "keygen never writes another, so the file is damaged or was changed\n";
  const std::string oneLineMore =
      reading +
      "1 line after the private key: give the key file alone, as keygen wrote it, or the key's "
      "64 digits\n";
  const std::string noLineEnding =
      reading + "no line ending after the private key: put the message on the next line\n";
  const std::string noSealed =
      reading + "no sealed message after the private key: put it on the next line\n";
  const struct {
    std::string input;
    std::string beforeMessage;  // the error with a message after the key (empty: none)
    std::string beforeSealed;   // with a sealed text after it
    std::string alone;          // alone
  } cases[] = {
      {block + kBobPub + "Dear Alice,\n", noLineEnding, noSealed, oneLineMore},
      {block + kBobPub + "beef\n", noLineEnding, noSealed, oneLineMore},
      {block + kBobPub + "0\n", noLineEnding, noSealed, oneLineMore},
      {block + kBobPub + " \t and more\n", noLineEnding, noSealed, oneLineMore},
      {block + "any words at all\n", noLineEnding, noSealed, oneLineMore},
      {block + kAlicePub + "\n", notItsOwn, notItsOwn, notItsOwn},
      {block + "00\n", notItsOwn, notItsOwn, notItsOwn},
      {block + "\n", notItsOwn, notItsOwn, notItsOwn},
      {block + kBobPub.substr(0, 63) + "\n", notItsOwn, notItsOwn, notItsOwn},
      {block + kBobPub + " \t\n", "", "", ""},
      {block + "DE9EDB7D7B7DC1B4D35B61C2ECE435373F8343C85B78674DADFC7E146F882B4F\n", "", "", ""},
  };
  for (const auto& c : cases) {
    const std::string where = testing::PrintToString(c.input);
    const ProcessResult message = run(encryptArgs("-", kAlicePub, "-"), c.input + "noon\n");
    EXPECT_EQ(message.status, c.beforeMessage.empty() ? 0 : 1) << where;
    EXPECT_EQ(message.err, c.beforeMessage) << where;
    const ProcessResult both = run(decryptArgs("-", kAlicePub, "-"), c.input + sealed + "\n");
    EXPECT_EQ(both.out, c.beforeSealed.empty() ? "Plaintext: noon\n" : "") << where;
    EXPECT_EQ(both.err, c.beforeSealed) << where;
    const ProcessResult alone = run(decryptArgs("-", kAlicePub, sealed), c.input);
    EXPECT_EQ(alone.out, c.alone.empty() ? "Plaintext: noon\n" : "") << where;
    EXPECT_EQ(alone.err, c.alone) << where;
  }
}

// The pipelines the README teaches: a key file that keygen wrote, and
// encrypt's output line piped into decrypt.
TEST(CliStdin, KeygenOutputAndEncryptOutputPipeIntoTheNextRun) {
  const ProcessResult alice = run({"keygen"});
  const ProcessResult bob = run({"keygen"});
  const auto publicKeyOf = [](const std::string& keyFile) {
    return keyFile.substr(keyFile.find("Public Key:  ") + 13, 64);
  };
  const ProcessResult sealed =
      run(encryptArgs("-", publicKeyOf(bob.out), "see you at noon"), alice.out);
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  const ProcessResult opened =
      run(decryptArgs("-", publicKeyOf(alice.out), "-"), bob.out + sealed.out);
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(opened.out, "Plaintext: see you at noon\n");
}

TEST(CliStdin, KeysAndSealedMessagesFromStandardInputOpen) {
  const std::string sealed = sealedFrom(run(encryptArgs("-", kBobPub, "m"), kAlicePriv + "\r\n"));
  const ProcessResult fromKey = run(decryptArgs("-", kAlicePub, sealed), kBobPriv + "\n");
  EXPECT_EQ(fromKey.status, 0) << fromKey.err;
  EXPECT_EQ(fromKey.out, "Plaintext: m\n");
  const ProcessResult fromSealed = run(decryptArgs(kBobPriv, kAlicePub, "-"), sealed);
  EXPECT_EQ(fromSealed.out, "Plaintext: m\n");
}

// What a sealed text, as encrypt wrote it, opens to with Bob's key from Alice.
std::string openedFromAlice(const ProcessResult& encrypted) {
  const auto plaintext = engine::Engine{}.Decrypt(privateKeyOf(kBobPriv), publicKeyOf(kAlicePub),
                                                  bytesOf(sealedFrom(encrypted)));
  EXPECT_TRUE(plaintext.has_value());
  return plaintext ? std::string(plaintext->begin(), plaintext->end()) : "";
}

// "-msg -" takes the message from standard input byte for byte, after the
// key's lines when the key comes from there too.
TEST(CliStdin, MessageFromStandardInputIsSealedByteForByte) {
  const std::string nul("a\0b", 3);
  const std::string aliceFile =
      "Generated KeyPair:\nPrivate Key: " + kAlicePriv + "\nPublic Key:  " + kAlicePub + "\n";
  // A message that begins with a line break after a key is sealed as it
  // is, with a warning: the key file may have ended with a blank line.
  const std::string lineBreakFirst =
      "Warning: the message begins with a line break: a blank line at the end of the key file "
      "becomes part of the message\n";
  struct Case {
    std::string senderPriv;
    std::string input;
    std::string message;
    std::string err;
  };
  const Case cases[] = {
      {kAlicePriv, "hello\n\n", "hello\n\n", ""},
      {kAlicePriv, nul + "\r\n\r", nul + "\r\n\r", ""},
      {kAlicePriv, "-", "-", ""},
      {kAlicePriv, "\xff\xfe\x1b[2J", "\xff\xfe\x1b[2J", ""},
      {kAlicePriv, "\nafter a line break", "\nafter a line break", ""},
      {"-", kAlicePriv + "\nsee you\n", "see you\n", ""},
      {"-", kAlicePriv + " \t\nsee you\n", "see you\n", ""},
      {"-", kAlicePriv + "\r\n\n", "\n", lineBreakFirst},
      {"-", aliceFile + "after the key file", "after the key file", ""},
      {"-", aliceFile + nul, nul, ""},
      {"-", aliceFile + "\nhello", "\nhello", lineBreakFirst},
      {"-", aliceFile + "\r\nhello", "\r\nhello", lineBreakFirst},
  };
  for (const Case& c : cases) {
    const ProcessResult sealed = run(encryptArgs(c.senderPriv, kBobPub, "-"), c.input);
    EXPECT_EQ(sealed.err, c.err) << c.input;
    EXPECT_EQ(openedFromAlice(sealed), c.message) << c.input;
  }
}

TEST(CliStdin, MessageFromStandardInputFailsWithOneLine) {
  const std::string reading = "Error reading standard input: ";
  const StdinCase cases[] = {
      {encryptArgs(kAlicePriv, kBobPub, "-"), "", 1,
       reading + "no message to seal: standard input is empty\n"},
      {encryptArgs(kAlicePriv, kBobPub, "-"), std::nullopt, 1, reading + "Bad file descriptor\n"},
      {encryptArgs("-", kBobPub, "-"), "", 1,
       reading + "no private key: standard input is empty\n"},
      {encryptArgs("-", kBobPub, "-"), kAlicePriv, 1,
       reading + "no line ending after the private key: put the message on the next line\n"},
      {encryptArgs("-", kBobPub, "-"), kAlicePriv + "\r\n", 1,
       reading + "no message after the private key: put it on the next line\n"},
      {encryptArgs("-", kBobPub, "-"), "Generated KeyPair:\nPrivate Key: " + kAlicePriv, 1,
       reading + "the key block is cut short: keygen writes three lines, \"Generated "
                 "KeyPair:\", \"Private Key: \" and \"Public Key:  \"\n"},
      // Both keys are checked before the message is read.
      {encryptArgs(kAlicePriv, "00", "-"), "", 1,
       "Invalid recipient public key: public key must be 64 hexadecimal digits (32 bytes), "
       "got 2\n"},
      {encryptArgs("-", kBobPub, "-"), "zz\nmessage", 1,
       "Invalid sender private key: invalid hex character at position 1\n"},
      // Only a key that decodes is told that nothing follows it.
      {encryptArgs("-", kBobPub, "-"), "zz", 1,
       "Invalid sender private key: invalid hex character at position 1\n"},
      {encryptArgs(kAlicePriv, kBobPub, "-"), std::string((64 << 20) + 1, 'm'), 1,
       reading + "the message is larger than 64 MiB\n"},
  };
  for (const StdinCase& c : cases) {
    const ProcessResult result = run(c.args, c.input);
    EXPECT_EQ(result.status, c.status) << argsText(c.args);
    EXPECT_EQ(result.out, "") << argsText(c.args);
    EXPECT_EQ(result.err, c.err) << argsText(c.args);
  }
}

// An input that never ends is refused once it passes the limit of what is
// read, not read to its end.
TEST(CliStdin, AnEndlessInputIsRefusedAtItsLimit) {
  const std::string reading = "Error reading standard input: ";
  const struct {
    Args args;
    std::string err;
  } cases[] = {
      {decryptArgs(kBobPriv, kAlicePub, "-"),
       reading + "input is longer than the text of a sealed 64 MiB message\n"},
      {encryptArgs("-", kBobPub, "-"), reading + "the private key's lines are longer than 1 MiB\n"},
      {decryptArgs("-", kAlicePub, "-"),
       reading + "the private key's lines are longer than 1 MiB\n"},
      {decryptArgs("-", kAlicePub, "00"), reading + "input is larger than 1 MiB\n"},
      {encryptArgs(kAlicePriv, kBobPub, "-"), reading + "the message is larger than 64 MiB\n"},
  };
  for (const auto& c : cases) {
    Args args = {"-c", "exec \"$0\" \"$@\" < /dev/zero", QUORVALINE_BINARY};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = runProcess("/bin/sh", args);
    EXPECT_EQ(result.status, 1) << argsText(c.args);
    EXPECT_EQ(result.err, c.err) << argsText(c.args);
  }
}

// The largest message encrypt seals from standard input opens from standard
// input, its sealed text over 128 MiB.
TEST(CliStdin, LargestMessageSealedFromStandardInputOpensFromStandardInput) {
  std::string message(std::size_t{64} << 20, 'x');
  for (std::size_t i = 0; i < message.size(); i += 4099) message[i] = static_cast<char>(i);
  const ProcessResult sealed = run(encryptArgs(kAlicePriv, kBobPub, "-"), message);
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  const ProcessResult opened =
      run(decryptArgs("-", kAlicePub, "-"),
          kBobPriv + "\r\n" + sealed.out.substr(0, sealed.out.size() - 1) + "\r\n");
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(opened.out.size(), 12 + message.size());
  EXPECT_TRUE(opened.out == "Plaintext: " + message + "\n");
}

// The sealed text of a message this long is over the system's limit for one
// argument, so only standard input can carry it back to decrypt.
TEST(CliStdin, LongMessageSealedByEncryptOpensFromStandardInput) {
  std::string message(100000, 'x');
  for (std::size_t i = 0; i < message.size(); i += 61) message[i] = '\n';
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, message)));
  ASSERT_EQ(sealed.size(), 144u + 200000u);
  const ProcessResult opened = run(decryptArgs(kBobPriv, kAlicePub, "-"), sealed + "\n");
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_EQ(opened.out, "Plaintext: " + message + "\n");
}

}  // namespace

namespace {

// The program under test meets what a shell gives it: a SIGPIPE that is not
// ignored, and no descriptor beyond the standard three (ls adds one of its
// own, 3, for the folder it lists).
TEST(ProcessHarness, ChildrenStartAsFromAShell) {
  const ProcessResult ignored =
      runProcess("/bin/sh", {"-c", "exec sed -n 's/^SigIgn:[[:space:]]*//p' /proc/self/status"});
  const unsigned long mask = std::stoul(ignored.out, nullptr, 16);
  EXPECT_EQ(mask & (1ul << (SIGPIPE - 1)), 0u) << "SIGPIPE is ignored in the child";

  const ProcessResult descriptors = runProcess("/bin/ls", {"/proc/self/fd"});
  EXPECT_EQ(descriptors.out, "0\n1\n2\n3\n");
}

// Runs the program with a file holding `input` on standard input.
ProcessResult runFromFile(const Args& args, const std::string& input) {
  ProcessOptions fromFile;
  fromFile.input = input;
  fromFile.inputFromFile = true;
  return runProcess(QUORVALINE_BINARY, args, fromFile);
}

// Every warning against every shape of standard input that holds a key (a
// key alone, for either command; a key before a message; a key before a
// sealed text), given through a pipe, a file of its owner's alone and a file
// others can read, with and without an argument left over: each warning
// comes where it applies, in the order the run meets them, and nowhere else.
TEST(CliStdin, EveryWarningAgainstEveryShapeOfStandardInput) {
  namespace fs = std::filesystem;
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "noon")));
  const std::string sealedLine = "Ciphertext: " + sealed + "\n";
  const std::string aliceFile =
      "Generated KeyPair:\nPrivate Key: " + kAlicePriv + "\nPublic Key:  " + kAlicePub + "\n";
  const std::string ignored =
      "Warning: ignored argument 8: an option's value is one argument, so quote a message of "
      "several words\n";
  const std::string readable =
      "Warning: other users can read the private key file on standard input; make it yours "
      "alone with: " QUORVALINE_OWNER_ALONE_COMMAND "\n";
  const std::string lineBreak =
      "Warning: the message begins with a line break: a blank line at the end of the key file "
      "becomes part of the message\n";
  struct Shape {
    std::string name;
    Args args;
    std::string input;
    bool blankLineWarned;  // the input's blank line after the key is warned of
  };
  const Shape shapes[] = {
      {"encrypt, a key alone", encryptArgs("-", kBobPub, "noon"), aliceFile + "\n", false},
      {"decrypt, a key alone", decryptArgs("-", kAlicePub, sealed), bobKeyFile() + "\n", false},
      {"a key before a message", encryptArgs("-", kBobPub, "-"), aliceFile + "\nnoon", true},
      {"a key before a sealed text", decryptArgs("-", kAlicePub, "-"), bobKeyFile() + sealedLine,
       false},
  };
  const std::string file =
      testing::TempDir() + "quorvaline-warned-input-" + std::to_string(getpid());
  for (const Shape& shape : shapes) {
    for (const std::string way : {"a pipe", "a private file", "a file others can read"}) {
      for (const bool leftOver : {false, true}) {
        Args args = shape.args;
        if (leftOver) args.push_back("extra");  // argument 8
        ProcessResult result;
        if (way == "a pipe") {
          result = run(args, shape.input);
        } else {
          { std::ofstream(file, std::ios::binary) << shape.input; }
          fs::permissions(file, way == "a private file"
                                    ? fs::perms::owner_read | fs::perms::owner_write
                                    : fs::perms::owner_read | fs::perms::owner_write |
                                          fs::perms::group_read | fs::perms::others_read);
          Args shell = {"-c", "f=$1; shift; exec \"$0\" \"$@\" < \"$f\"", QUORVALINE_BINARY, file};
          shell.insert(shell.end(), args.begin(), args.end());
          result = runProcess("/bin/sh", shell);
        }
        const std::string expected = (leftOver ? ignored : "") +
                                     (way == "a file others can read" ? readable : "") +
                                     (shape.blankLineWarned ? lineBreak : "");
        const std::string where = shape.name + ", " + way + (leftOver ? ", an argument left" : "");
        EXPECT_EQ(result.status, 0) << where << ": " << result.err;
        EXPECT_EQ(result.err, expected) << where;
      }
    }
  }
  fs::remove(file);
}

// A regular file on standard input is mapped rather than read: whatever it
// holds, the lines and the status are those that a pipe holding it gives.
TEST(CliStdin, AFileOnStandardInputGivesWhatAPipeGives) {
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "from a file")));
  std::string large(3u << 20, 'y');  // pieces of 1 MiB, and a bad character in the third
  large[2 * (1u << 20) + 12345] = 'y';
  const std::string largeSealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "-"), large));
  std::string largeBad = largeSealed;
  largeBad[(2u << 20) + 7] = 'q';
  struct Case {
    Args args;
    std::string input;
  };
  const Case cases[] = {
      {decryptArgs(kBobPriv, kAlicePub, "-"), sealed + "\n"},
      {decryptArgs(kBobPriv, kAlicePub, "-"), "Ciphertext: " + sealed + "\r\n"},
      {decryptArgs("-", kAlicePub, "-"), kBobPriv + "\n" + sealed},  // mapped from within a page
      {decryptArgs("-", kAlicePub, "-"), "Generated KeyPair:\nPrivate Key: " + kBobPriv +
                                             "\nPublic Key:  " + kBobPub + "\n" + sealed},
      {decryptArgs(kBobPriv, kAlicePub, "-"), sealed.substr(0, 99) + "g" + sealed.substr(100)},
      {decryptArgs(kBobPriv, kAlicePub, "-"), sealed + "0"},
      {decryptArgs(kBobPriv, kAlicePub, "-"), sealed.substr(0, sealed.size() - 2) + "00"},
      {decryptArgs(kBobPriv, kAlicePub, "-"), ""},
      {decryptArgs(kBobPriv, kAlicePub, "-"), largeSealed},
      {decryptArgs(kBobPriv, kAlicePub, "-"), largeBad},
      {decryptArgs(kBobPriv, kBobPub, "-"), largeSealed},
  };
  for (const Case& c : cases) {
    const ProcessResult piped = run(c.args, c.input);
    const ProcessResult filed = runFromFile(c.args, c.input);
    const std::string where =
        argsText(c.args) + " with " + std::to_string(c.input.size()) + " bytes: " + piped.err;
    EXPECT_EQ(filed.status, piped.status) << where;
    EXPECT_TRUE(filed.out == piped.out) << where;
    EXPECT_EQ(filed.err, piped.err) << where;
  }
  const std::string overLimit(12 + 2 * ((64u << 20) + 72) + 3, '0');
  const ProcessResult filed = runFromFile(decryptArgs(kBobPriv, kAlicePub, "-"), overLimit);
  EXPECT_EQ(filed.status, 1);
  EXPECT_EQ(filed.out, "");
  EXPECT_EQ(filed.err,
            "Error reading standard input: input is longer than the text of a sealed 64 MiB "
            "message\n");
}

// Key files and sealed texts as Windows saves them read as the same text
// from a pipe and from a file, each text by its own mark: a key file and a
// sealed text joined (as copy /b joins them) may be saved each its own way.
TEST(CliText, TextsAsWindowsSavesThemRead) {
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "noon")));
  struct Kind {
    const char* name;
    std::string text;
    bool isKey;
  };
  const Kind kinds[] = {{"key text", kBobPriv + "\n", true},
                        {"keygen's block", bobKeyFile(), true},
                        {"sealed line", "Ciphertext: " + sealed + "\n", false},
                        {"sealed digits", sealed, false}};
  for (const WindowsSaving saving : kWindowsSavings) {
    for (const Kind& kind : kinds) {
      const std::string bytes = savedBy(saving, kind.text);
      const Args args =
          kind.isKey ? decryptArgs("-", kAlicePub, sealed) : decryptArgs(kBobPriv, kAlicePub, "-");
      const std::string where = std::string(kind.name) + " saved by " + nameOf(saving);
      for (const ProcessResult& result : {run(args, bytes), runFromFile(args, bytes)}) {
        EXPECT_EQ(result.status, 0) << where << ": " << result.err;
        EXPECT_EQ(result.out, "Plaintext: noon\n") << where;
        EXPECT_EQ(result.err, "") << where;
      }
    }
    // One file saved whole (Get-Content bob.key, sealed.txt > both.txt), or
    // two joined (copy /b), each saved its own way.
    const std::string whole = savedBy(saving, bobKeyFile() + "Ciphertext: " + sealed + "\n");
    for (const ProcessResult& result : {run(decryptArgs("-", kAlicePub, "-"), whole),
                                        runFromFile(decryptArgs("-", kAlicePub, "-"), whole)}) {
      EXPECT_EQ(result.out, "Plaintext: noon\n") << nameOf(saving) << ", whole: " << result.err;
    }
    for (const WindowsSaving sealedSaving : kWindowsSavings) {
      const std::string both =
          savedBy(saving, bobKeyFile()) + savedBy(sealedSaving, "Ciphertext: " + sealed + "\n");
      const std::string where =
          std::string("key file by ") + nameOf(saving) + ", sealed line by " + nameOf(sealedSaving);
      for (const ProcessResult& result : {run(decryptArgs("-", kAlicePub, "-"), both),
                                          runFromFile(decryptArgs("-", kAlicePub, "-"), both)}) {
        EXPECT_EQ(result.out, "Plaintext: noon\n") << where << ": " << result.err;
      }
    }
  }
  // Keys typed as values carry no mark; one that does is told.
  const std::string mark = "\xef\xbb\xbf";
  const std::string markHint =
      "; this text begins with a UTF-8 BOM, which is skipped only in a file on standard input: "
      "give the text without it\n";
  const ExactCase values[] = {
      {decryptArgs(kBobPriv, mark + kAlicePub, sealed), 1, "",
       "Invalid sender public key: invalid hex character '\\xef' at position 1" + markHint},
      {decryptArgs(kBobPriv, kAlicePub, mark + sealed), 1, "",
       "Invalid ciphertext hex: invalid hex character '\\xef' at position 1" + markHint},
      {encryptArgs(mark + kAlicePriv, kBobPub), 1, "",
       "Invalid sender private key: invalid hex character at position 1" + markHint},
  };
  for (const ExactCase& c : values) expectExact(c);
}

// A text that is not ASCII and not saved with a mark the program reads is
// refused with a line that says what it is, never only a position; so is a
// character that is not ASCII in UTF-16, and UTF-16 cut short by a byte.
TEST(CliText, TextsThatAreNotAsciiAreNamed) {
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "noon")));
  const std::string saveAs =
      ": save it as ASCII, UTF-8 or \"Unicode\" (UTF-16 with a BOM), as Notepad offers\n";
  const std::string noMark = "; this text is UTF-16 without a BOM" + saveAs;
  const std::string utf32 = "; this text is UTF-32" + saveAs;
  const auto notAscii = [](const std::string& what) {
    return "; this text is UTF-16 and holds a character that is not ASCII, read as '?': a " + what +
           " is ASCII alone\n";
  };
  const std::string halfCharacter =
      "; this text is UTF-16 and ends in the middle of a character: it has an odd number of "
      "bytes, so one was lost or added\n";
  const auto cutShort = [](std::string text) { return text.substr(0, text.size() - 1); };
  const std::string keyIn = "Invalid sender private key: invalid hex character at position ";
  const std::string sealedIn = "Invalid ciphertext hex: invalid hex character ";
  const std::string utf32Of = std::string("\xff\xfe\0\0", 4) + [&] {
    std::string out;
    for (const char c : kAlicePriv + "\r\n") out += std::string{c, '\0', '\0', '\0'};
    return out;
  }();
  const Args sealedArgs = decryptArgs(kBobPriv, kAlicePub, "-");
  const StdinCase cases[] = {
      {encryptArgs("-", kBobPub), utf16Of(kAlicePriv + "\r\n"), 1, keyIn + "2" + noMark},
      {encryptArgs("-", kBobPub), utf16Of(bobKeyFile("\r\n"), true), 1, keyIn + "1" + noMark},
      {encryptArgs("-", kBobPub), utf32Of, 1, keyIn + "1" + utf32},
      {encryptArgs("-", kBobPub), "\xff\xfe" + utf16Of("é" + kAlicePriv.substr(1)), 1,
       keyIn + "1" + notAscii("key text")},
      {encryptArgs("-", kBobPub), "\xfe\xff" + utf16Of(kAlicePriv.substr(1) + "🙂", true), 1,
       keyIn + "64" + notAscii("key text")},
      {encryptArgs("-", kBobPub), "clé", 1,
       keyIn + "2; this is not a key text: it holds characters that are not ASCII\n"},
      {encryptArgs("-", kBobPub), "\x89PNG\r\n\x1a\n", 1,
       keyIn + "1; this is not a key text: it holds bytes that are not text\n"},
      {encryptArgs(kAlicePriv, "Ｆ" + kBobPub.substr(1)), "", 1,
       "Invalid recipient public key: invalid hex character '\\xef' at position 1; this is not a "
       "key text: it holds characters that are not ASCII\n"},
      {sealedArgs, utf16Of("Ciphertext: " + sealed + "\r\n"), 1,
       sealedIn + "'\\x00' at position 2" + noMark},
      {sealedArgs, "\xff\xfe" + utf16Of(sealed.substr(0, 20) + "…"), 1,
       sealedIn + "'?' at position 21" + notAscii("sealed text")},
      // After a UTF-16 key file, a text saved with it as UTF-16 is told as
      // UTF-16, and one saved apart by what it is.
      {decryptArgs("-", kAlicePub, "-"),
       savedBy(WindowsSaving::kNotepadUnicode, bobKeyFile() + sealed.substr(0, 20) + "…"), 1,
       sealedIn + "'?' at position 21" + notAscii("sealed text")},
      {decryptArgs("-", kAlicePub, "-"),
       savedBy(WindowsSaving::kNotepadUnicode, bobKeyFile()) +
           utf16Of(sealed.substr(0, 20) + "\r\n", true),
       1, sealedIn + "'\\x00' at position 1" + noMark},
      {encryptArgs("-", kBobPub), cutShort("\xff\xfe" + utf16Of(kAlicePriv)), 1,
       keyIn + "64" + halfCharacter},
      {decryptArgs("-", kAlicePub, "-"), cutShort("\xfe\xff" + utf16Of(kBobPriv, true)), 1,
       "Invalid recipient private key: invalid hex character at position 64" + halfCharacter},
      {sealedArgs, cutShort("\xff\xfe" + utf16Of(sealed)), 1,
       sealedIn + "'?' at position " + std::to_string(sealed.size()) + halfCharacter},
      {sealedArgs, "Ciphertext: " + sealed.substr(0, 10) + "é", 1,
       sealedIn + "'\\xc3' at position 11; this is not a sealed text: it holds characters that "
                  "are not ASCII\n"},
  };
  for (const StdinCase& c : cases) {
    for (const ProcessResult& result : {run(c.args, c.input), runFromFile(c.args, *c.input)}) {
      EXPECT_EQ(result.status, c.status) << argsText(c.args);
      EXPECT_EQ(result.out, "") << argsText(c.args);
      EXPECT_EQ(result.err, c.err) << argsText(c.args);
    }
  }
}

// A message after the key file on standard input is sealed byte for byte,
// a UTF-8 mark before the key taken off the key alone; after a UTF-16 key
// file it is refused, since its bytes would be UTF-16 too, or not the ones
// the file was seen to hold.
TEST(CliText, AMessageAfterAKeyFileIsSealedAsGivenOrRefused) {
  const std::string message = "\xef\xbb\xbfline one\r\n\xff\xfe\0two"s;
  const std::string refused =
      "Error reading standard input: the private key file is UTF-16 (as Windows PowerShell's > "
      "and Notepad's \"Unicode\" save it), so the message after it is not sealed: its bytes "
      "would be UTF-16 too, or not the ones the file seemed to hold; save the key file as ASCII "
      "or UTF-8 and put the message after it\n";
  for (const WindowsSaving saving : kWindowsSavings) {
    for (const std::string& key :
         {kAlicePriv + "\n", "Generated KeyPair:\nPrivate Key: " + kAlicePriv +
                                 "\nPublic Key:  " + kAlicePub + "\n"}) {
      const std::string input = savedBy(saving, key) + message;
      const std::string where = nameOf(saving);
      for (const ProcessResult& sealed : {run(encryptArgs("-", kBobPub, "-"), input),
                                          runFromFile(encryptArgs("-", kBobPub, "-"), input)}) {
        if (saving == WindowsSaving::kNotepadUnicode ||
            saving == WindowsSaving::kNotepadUnicodeBigEndian ||
            saving == WindowsSaving::kPowerShell5Redirect) {
          EXPECT_EQ(sealed.status, 1) << where;
          EXPECT_EQ(sealed.out, "") << where;
          EXPECT_EQ(sealed.err, refused) << where;
          continue;
        }
        const ProcessResult opened = run(decryptArgs(kBobPriv, kAlicePub, sealedFrom(sealed)));
        EXPECT_TRUE(opened.out == "Plaintext: " + message + "\n") << where << ": " << opened.out;
      }
    }
  }
}

}  // namespace

namespace {

// Each required option alone missing, or empty, gives the command's listing,
// whatever the other two hold.
TEST(Cli, EachRequiredOptionAloneMissingGivesTheListing) {
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "m")));
  const Args encryptValues[] = {
      {"-sender-priv", kAlicePriv}, {"-recipient-pub", kBobPub}, {"-msg", "m"}};
  const Args decryptValues[] = {
      {"-recipient-priv", kBobPriv}, {"-sender-pub", kAlicePub}, {"-ciphertext", sealed}};
  struct Command {
    std::string name;
    const Args* values;
    const std::string& listing;
  };
  for (const Command& command : {Command{"encrypt", encryptValues, kEncryptListing},
                                 Command{"decrypt", decryptValues, kDecryptListing}}) {
    for (std::size_t missing = 0; missing < 3; ++missing) {
      for (const bool empty : {false, true}) {
        Args args{command.name};
        for (std::size_t i = 0; i < 3; ++i) {
          if (i != missing) {
            args.insert(args.end(), command.values[i].begin(), command.values[i].end());
          } else if (empty) {
            args.push_back(command.values[i][0]);
            args.back().push_back('=');
          }
        }
        expectExact({args, 1, "", command.listing});
      }
    }
  }
}

// Only keygen's own first line makes a key file: a file whose first line is
// almost "Generated KeyPair:" is not one, alone on standard input or before
// a sealed message.
TEST(CliStdin, AKeyFileNeedsKeygensExactFirstLine) {
  const std::string sealed = sealedFrom(run(encryptArgs(kAlicePriv, kBobPub, "noon")));
  const std::string lines = "Private Key: " + kBobPriv + "\nPublic Key:  " + kBobPub + "\n";
  for (const std::string header :
       {"Generated KeyPair", "generated KeyPair:", "Generated Keypair:", "Generated KeyPair::",
        " Generated KeyPair:", "Generated KeyPairs:"}) {
    const std::string file = header + "\n" + lines;
    for (const StdinCase& c : {StdinCase{decryptArgs("-", kAlicePub, sealed), file, 1, ""},
                               StdinCase{decryptArgs("-", kAlicePub, "-"),
                                         file + "Ciphertext: " + sealed + "\n", 1, ""}}) {
      const ProcessResult result = run(c.args, c.input);
      const std::string context = argsText(c.args) + " < " + *c.input;
      EXPECT_EQ(result.status, 1) << context;
      EXPECT_EQ(result.out, "") << context;
      EXPECT_TRUE(result.err.starts_with("Invalid recipient private key: ")) << result.err;
    }
  }
}

// DEL is shown escaped in an error line, as every other control is.
TEST(Cli, DelInAValueIsShownEscaped) {
  const std::string header = kAlicePub + std::string(48, '0');
  std::string pubWithDel = kBobPub;
  pubWithDel[0] = '\x7f';
  const ExactCase cases[] = {
      {encryptArgs(kAlicePriv, pubWithDel), 1, "",
       "Invalid recipient public key: invalid hex character '\\x7f' at position 1\n"},
      {decryptArgs(kBobPriv, kAlicePub.substr(0, 63) + "\x7f", header), 1, "",
       "Invalid sender public key: invalid hex character '\\x7f' at position 64\n"},
      {decryptArgs(kBobPriv, kAlicePub, std::string("00\x7f").append(header)), 1, "",
       "Invalid ciphertext hex: invalid hex character '\\x7f' at position 3\n"},
  };
  for (const ExactCase& c : cases) expectExact(c);
}

}  // namespace
