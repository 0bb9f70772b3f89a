// The verdict on any bytes given as any kind of text agrees with the text's
// own reader: the same status, and words for every failure and none for a
// text that reads; a private key's words never show one of its characters,
// and asking which bytes are a text never fails.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "quorvaline.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

int readAs(int kind, const char* text, std::size_t size) {
  std::uint8_t key[QV_KEY_BYTES];
  if (kind == QV_TEXT_PRIVATE_KEY) return qv_private_key_from_text(key, text, size);
  if (kind == QV_TEXT_PUBLIC_KEY) return qv_public_key_from_text(key, text, size);
  std::vector<std::uint8_t> sealed(size / 2 + 1);
  std::size_t length = 0;
  return qv_sealed_from_text(sealed.data(), sealed.size(), &length, text, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  for (const int kind : {QV_TEXT_PRIVATE_KEY, QV_TEXT_PUBLIC_KEY, QV_TEXT_SEALED}) {
    qv_verdict verdict;
    const int status = qv_judge_text(&verdict, kind, text, size);
    check(status == verdict.status && status == readAs(kind, text, size));
    char words[1024];
    std::size_t length = 0;
    check(qv_verdict_text(words, sizeof words, &length, &verdict) == QV_OK);
    check((status == QV_OK) == (length == 0));
    if (kind == QV_TEXT_PRIVATE_KEY) {
      check(verdict.character == -1);
      check(std::string_view(words, length).find("character '") == std::string_view::npos);
    }
    check(qv_is_text(kind, data, size) <= 1);
  }
  return 0;
}
