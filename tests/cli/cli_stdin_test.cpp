// The program reading standard input: keys, messages and sealed texts from
// pipes and files, as the tool and editors write them, and every row of the
// table of texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics.hpp"
#include "hex_values.hpp"
#include "program_under_test.hpp"
#include "testdata.hpp"
#include "verdict.hpp"

namespace {

// The verdict a row of the table of texts expects, as the diagnostics
// module reads it.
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

}  // namespace
