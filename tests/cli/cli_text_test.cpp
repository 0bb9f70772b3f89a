// Texts as other systems save them: each of Windows's ways of saving a key
// file or a sealed text, and texts that are not ASCII, each read or named.
#include <gtest/gtest.h>

#include <string>

#include "program_under_test.hpp"
#include "windows_saving.hpp"

namespace {

using namespace std::string_literals;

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
