/*
 * Obtains a private key's text and, as a separate step, decodes it. privateKeyText picks the
 * source and fills a PrivateKeyText, in which a fault in the input around the key is stored and
 * not yet reported. decodePrivateKey raises that fault only once the text itself has decoded.
 * Failures to read come back as words for the caller to report, while decodePrivateKey reports its
 * own and gives back a status.
 */
#include "key_input.hpp"

#include <string>

#include "diagnostics.hpp"
#include "framing.hpp"
#include "key_hints.hpp"
#include "report.hpp"
#include "system.hpp"
#include "terminal.hpp"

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
  // Made a string of its own, since both callers pass a view of a local buffer that is gone when
  // they return.
  if (auto publicKeyText = engine::KeygenPublicKeyTextOf(text)) return std::string(*publicKeyText);
  return std::nullopt;
}

// Extra lines do not fail here: the key is returned together with the complaint about them, which
// keyFileFailure later finds.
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
  // When the key's own lines are not complete, the text falls back to what the whole input gives,
  // so that decoding still has something to judge.
  const std::string_view keyText = lines.outcome == engine::KeyLines::Outcome::kComplete
                                       ? lines.keyText
                                       : engine::PrivateKeyTextOf(all->view());
  // One extra line reads "1 line after the private key: ...", three read "3 lines after ...".
  return PrivateKeyText{SecretText(keyText),
                        std::to_string(after) + (after == 1 ? " line" : " lines") +
                            " after the private key: give the key file alone, as keygen "
                            "wrote it, or the key's 64 digits",
                        utf16Kind, publicKeyText};
}

std::expected<PrivateKeyText, std::string> keyLinesOfInput(StandardInput& input,
                                                           const AfterKey& afterKey) {
  // Asked before any key line is read, so that empty input gets its own reason instead of a
  // failure to decode an empty key.
  auto empty = input.atEnd();
  if (!empty) return std::unexpected(empty.error());
  if (*empty) return std::unexpected(std::string(kNoKey));
  auto key = input.readKeyLines();
  if (!key) return std::unexpected(key.error());
  // This and the other questions about the key's lines concern what readKeyLines has just read, so
  // they must come after it.
  const engine::TextKind utf16Kind = input.textUtf16Kind();
  if (!input.keyLinesEnded()) {
    return PrivateKeyText{std::move(*key), std::string(afterKey.noLineEnding), utf16Kind,
                          input.keyLinesPublicKey()};
  }
  // Reached only when the key's line has an ending. An empty message after it is then told by
  // afterKey.nothing, and an empty failure text means that something follows.
  auto nothingFollows = input.atEnd();
  if (!nothingFollows) return std::unexpected(nothingFollows.error());
  return PrivateKeyText{std::move(*key), std::string(*nothingFollows ? afterKey.nothing : ""),
                        utf16Kind, input.keyLinesPublicKey()};
}

// Why what came with a private key text that decoded as `key` is refused:
// what is wrong with what follows it on standard input, or else a public
// key on keygen's third line that is not the key's own. Empty when nothing
// is wrong.
std::string keyFileFailure(const engine::X25519PrivateKey& key, const PrivateKeyText& text) {
  // What follows the key is told first, so input with both faults gets only this reason.
  if (!text.afterKeyFailure.empty()) return text.afterKeyFailure;
  // A bare key brings no public key text and skips this check.
  if (text.publicKeyText && !key.HasPublicKeyText(*text.publicKeyText))
    return std::string(diagnostics::kNotItsOwnPublicKey);
  return "";
}

}  // namespace

std::expected<PrivateKeyText, std::string> privateKeyText(std::string_view value,
                                                          StandardInput& input,
                                                          std::string_view prompt,
                                                          const AfterKey* afterKey) {
  // The value is taken unchanged and standard input stays untouched. No failure and no public key
  // are recorded, so keyFileFailure finds nothing to refuse.
  if (value != "-") return PrivateKeyText{SecretText(value), {}};
  // At a terminal `afterKey` plays no part: the key is typed by itself, whatever is read next.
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

std::expected<engine::X25519PrivateKey, int> decodePrivateKey(const engine::Engine& e,
                                                              PrivateKeyText& text,
                                                              std::string_view value,
                                                              const PrivateKeyOption& option) {
  auto key = e.DecodePrivateKey(text.text.view());
  if (!key) {
    // The text must still be intact here, as privateKeyFailure examines it to choose its advice.
    return std::unexpected(
        failWith(option.invalidWords, privateKeyFailure(key.error(), option.name, value, text)));
  }
  // Assigning an empty text makes the old buffer be given up, and so wiped, before the remaining
  // checks; these use only the other fields.
  text.text = SecretText();
  if (auto failure = keyFileFailure(*key, text); !failure.empty())
    return std::unexpected(failReading(failure));
  return *key;
}
