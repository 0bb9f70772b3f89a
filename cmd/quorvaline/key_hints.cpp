#include "key_hints.hpp"

#include "diagnostics.hpp"
#include "system.hpp"
#include "verdict.hpp"

namespace {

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
