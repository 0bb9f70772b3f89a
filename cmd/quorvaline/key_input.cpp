#include "support.hpp"

#include <string>

#include "diagnostics.hpp"
#include "framing.hpp"
#include "io.hpp"
#include "system.hpp"
#include "terminal.hpp"
#include "verdict.hpp"

std::optional<int> parseOptions(OptionSet& options, std::span<const std::string_view> args) {
  ParseResult result = options.parse(args);
  switch (result.outcome) {
    case ParseOutcome::kParsed:
      return std::nullopt;
    case ParseOutcome::kHelp:
      writeErr(options.listing());
      return 0;
    case ParseOutcome::kError:
      writeErr(result.message + "\n" + options.listing());
      return 2;
  }
  return 2;
}

int failWithListing(const OptionSet& options) {
  writeErr(options.listing());
  return 1;
}

int failWith(std::string_view words, std::string_view why) {
  writeErr(std::string(words) + ": " + std::string(why) + "\n");
  return 1;
}

int failReading(std::string_view reason) {
  writeErr("Error reading standard input: " + std::string(reason) + "\n");
  return 1;
}

void warn(std::string_view what) { writeErr("Warning: " + std::string(what) + "\n"); }

void warnOfIgnoredArguments(const OptionSet& options, std::span<const std::string_view> args) {
  const std::size_t first = options.ignoredFrom();
  if (first >= args.size()) return;
  const std::size_t count = args.size() - first;
  // The command's name is argument 1, and its own arguments follow it.
  const std::string position = std::to_string(first + 2);
  const std::string which =
      count == 1 ? "argument " + position
                 : std::to_string(count) + " arguments from argument " + position + " on";
  warn("ignored " + which +
       ": an option's value is one argument, so quote a message of several words");
}

namespace {

constexpr std::string_view kNoKey = "no private key: standard input is empty";

void warnWhenOthersCanRead() {
  if (inputIsFileOthersCanRead()) {
    warn(
        "other users can read the private key file on standard input; make it yours alone "
        "with: " +
        std::string(ownerAloneCommand()));
  }
}

// The public key text on keygen's third line, when `text` holds keygen's
// lines, for the check that it is the private key's own.
std::optional<std::string> keygenPublicKeyOf(std::string_view text) {
  if (auto publicKeyText = engine::KeygenPublicKeyTextOf(text)) return std::string(*publicKeyText);
  return std::nullopt;
}

std::expected<PrivateKeyText, std::string> keyOfAllInput(StandardInput& input) {
  auto all = input.readAll(StandardInput::kKeyInputLimit, "input is larger than 1 MiB");
  if (!all) return std::unexpected(all.error());
  if (all->size() == 0) return std::unexpected(std::string(kNoKey));
  const engine::TextKind utf16Kind = input.textUtf16Kind();
  const std::size_t after = engine::LinesAfterKey(all->view());
  const std::optional<std::string> publicKeyText = keygenPublicKeyOf(all->view());
  if (after == 0)
    return PrivateKeyText{
        SecretText(engine::PrivateKeyTextOf(all->view())), {}, utf16Kind, publicKeyText};
  // The key of the key's own lines, as a key and then a message would be.
  const engine::KeyLines lines = engine::KeyLinesOf(all->view(), true);
  const std::string_view keyText = lines.outcome == engine::KeyLines::Outcome::kComplete
                                       ? lines.keyText
                                       : engine::PrivateKeyTextOf(all->view());
  return PrivateKeyText{SecretText(keyText),
                        std::to_string(after) + (after == 1 ? " line" : " lines") +
                            " after the private key: give the key file alone, as keygen "
                            "wrote it, or the key's 64 digits",
                        utf16Kind, publicKeyText};
}

std::expected<PrivateKeyText, std::string> keyLinesOfInput(StandardInput& input,
                                                           const AfterKey& afterKey) {
  auto empty = input.atEnd();
  if (!empty) return std::unexpected(empty.error());
  if (*empty) return std::unexpected(std::string(kNoKey));
  auto key = input.readKeyLines();
  if (!key) return std::unexpected(key.error());
  const engine::TextKind utf16Kind = input.textUtf16Kind();
  if (!input.keyLinesEnded()) {
    return PrivateKeyText{std::move(*key), std::string(afterKey.noLineEnding), utf16Kind,
                          input.keyLinesPublicKey()};
  }
  auto nothingFollows = input.atEnd();
  if (!nothingFollows) return std::unexpected(nothingFollows.error());
  return PrivateKeyText{std::move(*key), std::string(*nothingFollows ? afterKey.nothing : ""),
                        utf16Kind, input.keyLinesPublicKey()};
}

bool namesFile(std::string_view value) {
  return !value.empty() && value != "-" && isRegularFile(value);
}

// A value that names a file is advised to be given otherwise; one that may
// name another machine's file gets no advice at all, as it is never looked
// up, though its shape is a path's.
void adviseOnFileName(engine::TextVerdict& verdict, std::string_view value) {
  if (namesAnotherMachine(value)) {
    verdict.hint = engine::TextHint::kNone;
  } else if (namesFile(value)) {
    verdict.hint = engine::TextHint::kFileName;
  }
}

}  // namespace

std::expected<PrivateKeyText, std::string> privateKeyText(std::string_view value,
                                                          StandardInput& input,
                                                          std::string_view prompt,
                                                          const AfterKey* afterKey) {
  if (value != "-") return PrivateKeyText{SecretText(value), {}};
  if (isTerminal(Stream::kIn)) {
    auto typed = readHiddenKey(prompt);
    if (!typed) return std::unexpected(typed.error());
    return PrivateKeyText{SecretText(engine::PrivateKeyTextOf(typed->view())),
                          {},
                          engine::TextKind::kAscii,
                          keygenPublicKeyOf(typed->view())};
  }
  warnWhenOthersCanRead();
  if (afterKey == nullptr) return keyOfAllInput(input);
  return keyLinesOfInput(input, *afterKey);
}

std::string keyFileFailure(const engine::X25519PrivateKey& key, const PrivateKeyText& text) {
  if (!text.afterKeyFailure.empty()) return text.afterKeyFailure;
  if (text.publicKeyText && !key.HasPublicKeyText(*text.publicKeyText))
    return std::string(diagnostics::kNotItsOwnPublicKey);
  return "";
}

std::string privateKeyFailure(engine::ErrorCode code, std::string_view option,
                              std::string_view value, const PrivateKeyText& key) {
  engine::TextOrigin origin;
  origin.utf16Kind = key.utf16Kind;
  origin.asValue = value != "-";
  engine::TextVerdict verdict =
      engine::KeyTextVerdict(engine::TextRole::kPrivateKey, code, key.text.view(), origin);
  adviseOnFileName(verdict, value);
  // A file's name given as the value is advised to come on standard input.
  return diagnostics::verdictWords(verdict, engine::TextRole::kPrivateKey,
                                   origin.asValue ? option : "");
}

std::string publicKeyFailure(engine::ErrorCode code, std::string_view value) {
  engine::TextOrigin origin;
  origin.asValue = true;
  engine::TextVerdict verdict =
      engine::KeyTextVerdict(engine::TextRole::kPublicKey, code, value, origin);
  adviseOnFileName(verdict, value);
  return diagnostics::verdictWords(verdict, engine::TextRole::kPublicKey);
}
