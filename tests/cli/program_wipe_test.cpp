// The program wipes what held a secret on its way out, after a failure as
// after success: the decoded private key, its own copies of key texts read
// from standard input, and the private key text keygen writes. Runs a build
// of the program that logs every buffer as it is wiped.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hex.hpp"
#include "process.hpp"

namespace {

const std::string kAlicePriv = "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
const std::string kAlicePub = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
const std::string kBobPriv = "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";
const std::string kBobPub = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";

// Runs the checking build of the program, asking it to look for `key` (if
// any) as it ends; gives its result and each copy it found.
struct CheckedRun {
  ProcessResult result;
  std::string found;
};

CheckedRun runChecked(const std::vector<std::string>& args, const std::string& input,
                      const std::string& key = "") {
  const std::string log =
      std::filesystem::temp_directory_path() / ("quorvaline-wipes-" + std::to_string(getpid()));
  std::filesystem::remove(log);
  setenv("QUORVALINE_WIPE_LOG", log.c_str(), 1);
  if (!key.empty()) {
    auto complement = engine::HexDecode(key).value();
    for (auto& byte : complement) byte = static_cast<std::uint8_t>(~byte);
    setenv("QUORVALINE_WIPE_CHECK", engine::HexEncode(complement).c_str(), 1);
  }
  CheckedRun run{runProcess(QUORVALINE_WIPE_CHECK_BINARY, args, {input, ""}), ""};
  unsetenv("QUORVALINE_WIPE_LOG");
  unsetenv("QUORVALINE_WIPE_CHECK");
  std::ifstream file(log);
  EXPECT_TRUE(file) << "the checking program wrote no log";
  std::stringstream all;
  all << file.rdbuf();
  run.found = all.str();
  std::filesystem::remove(log);
  return run;
}

TEST(ProgramWiping, NoCopyOfAPrivateKeyOutlivesTheRun) {
  const std::string keyFile =
      "Generated KeyPair:\nPrivate Key: " + kBobPriv + "\nPublic Key:  " + kBobPub + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string key;
  };
  const Case cases[] = {
      // Errors after the key was decoded.
      {{"encrypt", "-sender-priv", "-", "-recipient-pub", "00", "-msg", "m"},
       kAlicePriv,
       1,
       kAlicePriv},
      {{"decrypt", "-recipient-priv", "-", "-sender-pub", kAlicePub, "-ciphertext", "00"},
       keyFile,
       1,
       kBobPriv},
      {{"decrypt", "-recipient-priv", "-", "-sender-pub", kAlicePub, "-ciphertext", "-"},
       kBobPriv + "\n" + std::string(144, '0'),
       1,
       kBobPriv},
      {{"encrypt", "-sender-priv", "-", "-recipient-pub", kBobPub, "-msg", "-"},
       kAlicePriv,
       1,
       kAlicePriv},
      // Success.
      {{"encrypt", "-sender-priv", "-", "-recipient-pub", kBobPub, "-msg", "-"},
       kAlicePriv + "\nsecret",
       0,
       kAlicePriv},
      {{"encrypt", "-sender-priv", "-", "-recipient-pub", kBobPub, "-msg", "m"},
       keyFile,
       0,
       kBobPriv},
  };
  for (const Case& c : cases) {
    const CheckedRun run = runChecked(c.args, c.input, c.key);
    EXPECT_EQ(run.result.status, c.status) << run.result.err;
    EXPECT_EQ(run.found, "") << c.args[0] << " with " << c.input << " on standard input";
  }
}

// Every way a private key comes in (on the command line, on standard input
// alone, as a key file, before a message or a sealed text) against each way
// out (success, a failure once the key is decoded): no copy is left.
TEST(ProgramWiping, NoCopyOfAPrivateKeyOutlivesAnyWayIn) {
  const std::string keyFile =
      "Generated KeyPair:\nPrivate Key: " + kBobPriv + "\nPublic Key:  " + kBobPub + "\n";
  const CheckedRun sealing = runChecked(
      {"encrypt", "-sender-priv", kAlicePriv, "-recipient-pub", kBobPub, "-msg", "m"}, "");
  ASSERT_EQ(sealing.result.status, 0);
  const std::string sealedLine = sealing.result.out;  // "Ciphertext: ...\n"
  const std::string sealed = sealedLine.substr(12, sealedLine.size() - 13);
  struct Way {
    std::string name;
    std::vector<std::string> args;  // "PUB" stands for Alice's public key, or a wrong one
    std::string input;
  };
  const Way ways[] = {
      {"decrypt, on the command line",
       {"decrypt", "-recipient-priv", kBobPriv, "-sender-pub", "PUB", "-ciphertext", sealed},
       ""},
      {"decrypt, alone",
       {"decrypt", "-recipient-priv", "-", "-sender-pub", "PUB", "-ciphertext", sealed},
       kBobPriv + "\n"},
      {"decrypt, a key file",
       {"decrypt", "-recipient-priv", "-", "-sender-pub", "PUB", "-ciphertext", sealed},
       keyFile},
      {"decrypt, before a sealed text",
       {"decrypt", "-recipient-priv", "-", "-sender-pub", "PUB", "-ciphertext", "-"},
       kBobPriv + "\n" + sealedLine},
      {"decrypt, a key file before a sealed text",
       {"decrypt", "-recipient-priv", "-", "-sender-pub", "PUB", "-ciphertext", "-"},
       keyFile + sealedLine},
      {"encrypt, on the command line",
       {"encrypt", "-sender-priv", kBobPriv, "-recipient-pub", "PUB", "-msg", "m"},
       ""},
      {"encrypt, a key file before a message",
       {"encrypt", "-sender-priv", "-", "-recipient-pub", "PUB", "-msg", "-"},
       keyFile + "secret"},
  };
  for (const Way& way : ways) {
    for (const bool succeeds : {true, false}) {
      // The failure comes once the private key is decoded: a sealed text
      // that does not open with the wrong sender's key, or no recipient.
      const std::string wrong = way.args[0] == "decrypt" ? kBobPub : "00";
      std::vector<std::string> args = way.args;
      for (auto& arg : args) {
        if (arg == "PUB") arg = succeeds ? kAlicePub : wrong;
      }
      const CheckedRun run = runChecked(args, way.input, kBobPriv);
      EXPECT_EQ(run.result.status, succeeds ? 0 : 1) << way.name << ": " << run.result.err;
      EXPECT_EQ(run.found, "") << way.name << (succeeds ? ", success" : ", failure");
    }
  }
}

TEST(ProgramWiping, KeygenLeavesNoCopyOfThePrivateKeyText) {
  const CheckedRun run = runChecked({"keygen"}, "");
  ASSERT_EQ(run.result.status, 0);
  EXPECT_EQ(run.found, "");
}

}  // namespace
