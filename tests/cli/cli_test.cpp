// The program run as a process, its commands from the command line: the
// listings, the lines and statuses of its failures and hints, the bytes it
// writes, and the files and other outputs keygen puts a key in.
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

#include "hex.hpp"
#include "hex_values.hpp"
#include "program_under_test.hpp"

namespace {

using namespace std::string_literals;

const std::string kAllZero = "shared secret would be all zero (low-order public key)";

ProcessResult runWithStdoutTo(const Args& args, const std::string& path) {
  return runProcess(QUORVALINE_BINARY, args, {std::string(), path});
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
