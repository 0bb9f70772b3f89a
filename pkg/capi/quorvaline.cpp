// The C interface: each call checks its pointers and buffers, calls the
// engine and turns its result into a status. The engine allocates nothing to
// fail, and the one copy made here, of a long UTF-16 key text, is allocated
// without throwing, so no exception can cross into C.
#include "quorvaline.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

#include "diagnostics.hpp"
#include "engine.hpp"
#include "framing.hpp"
#include "hex.hpp"
#include "primitives.hpp"
#include "secret.hpp"
#include "verdict.hpp"

// Built with hidden visibility: only what is marked here is exported, and the
// linker's version script keeps it to the qv_ names.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))

static_assert(QV_KEY_BYTES == engine::kKeySize && QV_NONCE_BYTES == engine::kNonceSize &&
              QV_TAG_BYTES == engine::kTagSize && QV_HEADER_BYTES == engine::kHeaderSize &&
              QV_SEAL_OVERHEAD == engine::kSealOverhead);
static_assert(QV_MESSAGE_LIMIT == engine::kMessageLimit);
static_assert(std::string_view(QV_SEALED_TEXT_PREFIX) == engine::kSealedTextPrefix);

namespace {

using engine::ErrorCode;

int statusOf(ErrorCode code) {
  switch (code) {
    case ErrorCode::kInvalidHex:
      return QV_ERR_INVALID_HEX;
    case ErrorCode::kInvalidSize:
      return QV_ERR_INVALID_SIZE;
    case ErrorCode::kMessageTooShort:
      return QV_ERR_MESSAGE_TOO_SHORT;
    case ErrorCode::kAuthenticationFailed:
      return QV_ERR_AUTHENTICATION;
    case ErrorCode::kLowOrderRecipientKey:
    case ErrorCode::kLowOrderOneTimeKey:
    case ErrorCode::kLowOrderSenderKey:
      return QV_ERR_LOW_ORDER_POINT;
    case ErrorCode::kLibraryUnavailable:
      return QV_ERR_LIBRARY_UNAVAILABLE;
  }
  return QV_ERR_LIBRARY_UNAVAILABLE;
}

std::span<const std::uint8_t, engine::kKeySize> keyAt(const std::uint8_t* key) {
  return std::span<const std::uint8_t, engine::kKeySize>(key, engine::kKeySize);
}

engine::X25519PublicKey publicKeyAt(const std::uint8_t* key) {
  engine::KeyBytes bytes;
  std::copy_n(key, bytes.size(), bytes.begin());
  return engine::X25519PublicKey(bytes);
}

// Gives `status`, zeroing `outputs` first when it is a failure.
template <typename... Outputs>
int zeroedUnlessOk(int status, Outputs... outputs) {
  if (status != QV_OK) (engine::internal::Wipe(outputs), ...);
  return status;
}

// Whether [a, a + aSize) and [b, b + bSize) share a byte.
bool overlap(const void* a, std::size_t aSize, const void* b, std::size_t bSize) {
  const auto from = reinterpret_cast<std::uintptr_t>(a), to = reinterpret_cast<std::uintptr_t>(b);
  return from < to + bSize && to < from + aSize;
}

// Whether an output of outSize bytes at `out` and an input of inSize bytes at
// `in` share a byte other than by starting at the same address, which the
// hexadecimal calls handle in place.
bool overlapNotInPlace(const void* out, std::size_t outSize, const void* in, std::size_t inSize) {
  return out != in && overlap(out, outSize, in, inSize);
}

// Passes the sealed message text of `text` to `sink`, as SealedTextFraming
// finds it in what the program reads: after a UTF-8 mark, or UTF-16's
// characters as ASCII, converted a piece at a time on the stack.
template <typename Sink>
void frameSealedText(std::string_view text, Sink&& sink) {
  engine::SealedTextFraming framing;
  const engine::TextStart start = engine::TextStartOf(text);
  text.remove_prefix(start.markSize);
  if (!engine::IsUtf16(start.encoding)) {
    framing.Feed(text, sink);
  } else {
    engine::Utf16AsAscii utf16(start.encoding == engine::TextEncoding::kUtf16Be);
    char piece[4096];
    for (std::size_t at = 0; at < text.size(); at += 2 * sizeof piece) {
      framing.Feed({piece, utf16.Convert(text.substr(at, 2 * sizeof piece), piece)}, sink);
    }
    framing.Feed({piece, utf16.Finish(piece)}, sink);
  }
  framing.Finish(sink);
}

// The characters of a UTF-16 key file converted on the stack: keygen's three
// lines are under 200. A longer one, with blank lines after the key, is
// converted on the heap.
constexpr std::size_t kUtf16KeyTextOnTheStack = 1024;

// Gives `use(ascii)`, the status of reading `ascii`, `text` as the framing
// reads it: less a UTF-8 mark, or UTF-16's characters as ASCII, in a copy
// that is wiped once used. A UTF-16 text longer than the program reads from
// standard input gives QV_ERR_INVALID_SIZE.
template <typename Use>
int withAsciiOfKeyText(std::string_view text, Use&& use) {
  const engine::TextStart start = engine::TextStartOf(text);
  text.remove_prefix(start.markSize);
  if (!engine::IsUtf16(start.encoding)) return use(text);
  if (text.size() > engine::kKeyFileLimit) return QV_ERR_INVALID_SIZE;
  const std::size_t size = (text.size() + 1) / 2;
  std::uint8_t room[kUtf16KeyTextOnTheStack];
  std::unique_ptr<std::uint8_t[]> heap;
  if (size > sizeof room) {
    heap.reset(new (std::nothrow) std::uint8_t[size]);
    if (!heap) return QV_ERR_OUT_OF_MEMORY;
  }
  const std::span<std::uint8_t> copy(heap ? heap.get() : room, heap ? size : sizeof room);
  char* out = reinterpret_cast<char*>(copy.data());
  engine::Utf16AsAscii utf16(start.encoding == engine::TextEncoding::kUtf16Be);
  const std::size_t written = utf16.Convert(text, out);
  const int status = use(std::string_view(out, written + utf16.Finish(out + written)));
  engine::internal::Wipe(copy);
  return status;
}

// Sets a length output, which may be NULL, to 0 and gives
// QV_ERR_INVALID_ARGUMENT.
int invalidArgument(std::size_t* length = nullptr) {
  if (length != nullptr) *length = 0;
  return QV_ERR_INVALID_ARGUMENT;
}

// A public key text's status: a key text of 64 digits decodes into `key`,
// which a failure zeroes; any other is told apart by whether it is
// hexadecimal.
int keyTextInto(std::span<std::uint8_t, engine::kKeySize> key, std::string_view keyText) {
  int status = QV_OK;
  if (keyText.size() == 2 * engine::kKeySize) {
    if (engine::internal::HexDecodeDigits(keyText, key) != 0xff) status = QV_ERR_INVALID_HEX;
  } else {
    status = engine::IsHexText(keyText) ? QV_ERR_INVALID_SIZE : QV_ERR_INVALID_HEX;
  }
  if (status != QV_OK) engine::internal::Wipe(key);
  return status;
}

// The bytes of a text's start that a verdict looks at, after its mark.
constexpr std::size_t kStartShown = 64;

// The first kStartShown characters of `text` as it is read: after a mark,
// UTF-16's as ASCII in `converted`.
std::string_view startOf(std::string_view text, std::span<char, kStartShown> converted) {
  const engine::TextStart start = engine::TextStartOf(text);
  text.remove_prefix(start.markSize);
  if (!engine::IsUtf16(start.encoding)) return text.substr(0, kStartShown);
  engine::Utf16AsAscii utf16(start.encoding == engine::TextEncoding::kUtf16Be);
  return {converted.data(), utf16.Convert(text.substr(0, 2 * kStartShown), converted.data())};
}

// What is known of how `text` was read, besides its key or sealed text:
// whether it is UTF-16 cut short in a character, or holding one that is not
// ASCII (looked for with no branch on a character: a key's pass here).
engine::TextOrigin originOf(std::string_view text) {
  const engine::TextStart start = engine::TextStartOf(text);
  engine::TextOrigin origin;
  if (!engine::IsUtf16(start.encoding)) return origin;
  text.remove_prefix(start.markSize);
  const bool bigEndian = start.encoding == engine::TextEncoding::kUtf16Be;
  unsigned high = 0;
  for (std::size_t at = 0; at + 1 < text.size(); at += 2) {
    high |= static_cast<unsigned char>(text[at + (bigEndian ? 0 : 1)]) |
            (static_cast<unsigned char>(text[at + (bigEndian ? 1 : 0)]) >> 7);
  }
  origin.utf16Kind = high != 0              ? engine::TextKind::kUtf16NotAscii
                     : text.size() % 2 != 0 ? engine::TextKind::kUtf16CutShort
                                            : engine::TextKind::kAscii;
  return origin;
}

std::optional<engine::TextRole> roleOf(int kind) {
  switch (kind) {
    case QV_TEXT_PRIVATE_KEY:
      return engine::TextRole::kPrivateKey;
    case QV_TEXT_PUBLIC_KEY:
      return engine::TextRole::kPublicKey;
    case QV_TEXT_SEALED:
      return engine::TextRole::kSealed;
    default:
      return std::nullopt;
  }
}

}  // namespace

QV_EXPORT int qv_keygen(uint8_t private_key[32], uint8_t public_key[32]) {
  if (private_key == nullptr || public_key == nullptr ||
      overlap(private_key, engine::kKeySize, public_key, engine::kKeySize)) {
    return invalidArgument();
  }
  auto pair = engine::Engine{}.GenerateKeyPair();
  if (!pair) {
    return zeroedUnlessOk(statusOf(pair.error()), std::span(private_key, engine::kKeySize),
                          std::span(public_key, engine::kKeySize));
  }
  std::ranges::copy(pair->PrivateKey.Bytes(), private_key);
  std::ranges::copy(pair->PublicKey.Bytes(), public_key);
  return QV_OK;
}

QV_EXPORT int qv_public_key(uint8_t public_key[32], const uint8_t private_key[32]) {
  if (public_key == nullptr || private_key == nullptr) return invalidArgument();
  auto key = engine::X25519PrivateKey::FromBytes(keyAt(private_key));
  if (!key) return zeroedUnlessOk(statusOf(key.error()), std::span(public_key, engine::kKeySize));
  std::ranges::copy(key->PublicKey().Bytes(), public_key);
  return QV_OK;
}

QV_EXPORT int qv_seal(uint8_t* sealed, size_t sealed_capacity, size_t* sealed_len,
                      const uint8_t sender_private[32], const uint8_t recipient_public[32],
                      const uint8_t* plaintext, size_t plaintext_len) {
  if (sealed_len == nullptr || sealed == nullptr || sender_private == nullptr ||
      recipient_public == nullptr || (plaintext == nullptr && plaintext_len != 0)) {
    return invalidArgument(sealed_len);
  }
  *sealed_len = 0;
  const auto size = engine::Engine::SealedSize(plaintext_len);
  if (!size || sealed_capacity < *size) return QV_ERR_BUFFER_TOO_SMALL;
  const std::span<std::uint8_t> out(sealed, *size);
  auto sender = engine::X25519PrivateKey::FromBytes(keyAt(sender_private));
  if (!sender) return zeroedUnlessOk(statusOf(sender.error()), out);
  auto done = engine::Engine{}.EncryptInto(*sender, publicKeyAt(recipient_public),
                                           {plaintext, plaintext_len}, out);
  if (!done) return statusOf(done.error());  // EncryptInto has zeroed `out`
  *sealed_len = *size;
  return QV_OK;
}

QV_EXPORT int qv_open(uint8_t* plaintext, size_t plaintext_capacity, size_t* plaintext_len,
                      const uint8_t recipient_private[32], const uint8_t sender_public[32],
                      const uint8_t* sealed, size_t sealed_len) {
  const std::size_t size = engine::Engine::OpenedSize(sealed_len);
  if (plaintext_len == nullptr || (sealed == nullptr && sealed_len != 0) ||
      recipient_private == nullptr || sender_public == nullptr ||
      (plaintext == nullptr && size != 0)) {
    return invalidArgument(plaintext_len);
  }
  *plaintext_len = 0;
  if (sealed_len < engine::kHeaderSize) return QV_ERR_MESSAGE_TOO_SHORT;
  if (plaintext_capacity < size) return QV_ERR_BUFFER_TOO_SMALL;
  const std::span<std::uint8_t> out(plaintext, size);
  auto recipient = engine::X25519PrivateKey::FromBytes(keyAt(recipient_private));
  if (!recipient) return zeroedUnlessOk(statusOf(recipient.error()), out);
  auto opened = engine::Engine{}.DecryptInto(*recipient, publicKeyAt(sender_public),
                                             {sealed, sealed_len}, out);
  if (!opened) return statusOf(opened.error());  // DecryptInto has zeroed `out`
  *plaintext_len = size;
  return QV_OK;
}

QV_EXPORT const char* qv_status_text(int status) {
  switch (status) {
    case QV_OK:
      return "success";
    case QV_ERR_INVALID_HEX:
      return "invalid hexadecimal text";
    case QV_ERR_INVALID_SIZE:
      return "a key or a nonce of the wrong size";
    case QV_ERR_MESSAGE_TOO_SHORT:
      return diagnostics::kMessageTooShort.data();
    case QV_ERR_AUTHENTICATION:
      return diagnostics::kAuthenticationFailed.data();
    case QV_ERR_LOW_ORDER_POINT:
      return diagnostics::kLowOrderPoint.data();
    case QV_ERR_LIBRARY_UNAVAILABLE:
      return diagnostics::kLibraryUnavailable.data();
    case QV_ERR_OUTPUT_TOO_LONG:
      return "key derivation output too long";
    case QV_ERR_BUFFER_TOO_SMALL:
      return "output buffer too small";
    case QV_ERR_OUT_OF_MEMORY:
      return "out of memory";
    case QV_ERR_INVALID_ARGUMENT:
      return "a required pointer is NULL, or outputs share bytes";
    default:
      return "unknown status";
  }
}

QV_EXPORT const char* qv_version(void) { return QUORVALINE_VERSION; }

QV_EXPORT int qv_to_hex(char* hex, size_t hex_capacity, const uint8_t* bytes, size_t len) {
  if (hex == nullptr || (bytes == nullptr && len != 0)) return invalidArgument();
  if (len > (SIZE_MAX - 1) / 2 || hex_capacity < 2 * len + 1) return QV_ERR_BUFFER_TOO_SMALL;
  if (overlapNotInPlace(hex, 2 * len + 1, bytes, len)) return invalidArgument();
  // In place, the later half of the bytes is written first, to digits that
  // lie past every byte still to be read, then the later half of the rest,
  // down to the first byte, which is read before its digits are written.
  std::size_t left = len;
  while (left > 1) {
    const std::size_t kept = (left + 1) / 2;
    engine::HexEncodeTo({bytes + kept, left - kept}, hex + 2 * kept);
    left = kept;
  }
  engine::HexEncodeTo({bytes, left}, hex);
  hex[2 * len] = '\0';
  return QV_OK;
}

QV_EXPORT int qv_from_hex(uint8_t* bytes, size_t capacity, size_t* len, const char* hex,
                          size_t hex_len) {
  if (len == nullptr || (hex == nullptr && hex_len != 0) ||
      (bytes == nullptr && hex_len / 2 != 0)) {
    return invalidArgument(len);
  }
  *len = 0;
  const std::size_t size = hex_len / 2;
  if (capacity < size) return QV_ERR_BUFFER_TOO_SMALL;
  // In place, each byte is written after its two digits have been read.
  if (overlapNotInPlace(bytes, size, hex, hex_len)) return invalidArgument(len);
  const std::span<std::uint8_t> out(bytes, size);
  if (engine::internal::HexDecodeDigits({hex, hex_len}, out) != 0xff || hex_len % 2 != 0) {
    engine::internal::Wipe(out);
    return QV_ERR_INVALID_HEX;
  }
  *len = size;
  return QV_OK;
}

namespace {

// The status of reading a private key from `ascii` into `key`.
int privateKeyOfText(std::span<std::uint8_t, engine::kKeySize> key, std::string_view ascii) {
  const std::string_view keyText = engine::PrivateKeyTextOf(ascii);
  if (keyText.size() != 2 * engine::kKeySize) {
    // Not a key text: told apart by whether it is hexadecimal at all.
    return engine::IsHexText(keyText) ? QV_ERR_INVALID_SIZE : QV_ERR_INVALID_HEX;
  }
  if (engine::internal::HexDecodeDigits(keyText, key) != 0xff) return QV_ERR_INVALID_HEX;
  // keygen writes the private key's own public key after it, and no other.
  const auto publicKeyText = engine::KeygenPublicKeyTextOf(ascii);
  if (!publicKeyText) return QV_OK;
  const auto decoded = engine::X25519PrivateKey::FromBytes(key);
  if (!decoded) return statusOf(decoded.error());
  return decoded->HasPublicKeyText(*publicKeyText) ? QV_OK : QV_ERR_INVALID_HEX;
}

}  // namespace

QV_EXPORT int qv_private_key_from_text(uint8_t private_key[32], const char* text, size_t text_len) {
  if (private_key == nullptr || (text == nullptr && text_len != 0)) return invalidArgument();
  const std::span<std::uint8_t, engine::kKeySize> key(private_key, engine::kKeySize);
  const int status = withAsciiOfKeyText(
      {text, text_len}, [key](std::string_view ascii) { return privateKeyOfText(key, ascii); });
  if (status != QV_OK) engine::internal::Wipe(key);
  return status;
}

QV_EXPORT int qv_public_key_from_text(uint8_t public_key[32], const char* text, size_t text_len) {
  if (public_key == nullptr || (text == nullptr && text_len != 0)) return invalidArgument();
  const std::span<std::uint8_t, engine::kKeySize> key(public_key, engine::kKeySize);
  const int status = withAsciiOfKeyText({text, text_len}, [key](std::string_view ascii) {
    return keyTextInto(key, engine::PublicKeyTextOf(ascii));
  });
  if (status != QV_OK) engine::internal::Wipe(key);
  return status;
}

QV_EXPORT int qv_sealed_from_text(uint8_t* sealed, size_t capacity, size_t* sealed_len,
                                  const char* text, size_t text_len) {
  if (sealed_len == nullptr || (text == nullptr && text_len != 0)) {
    return invalidArgument(sealed_len);
  }
  *sealed_len = 0;
  // A capacity for every digit the text could hold is read in one pass. A
  // smaller one, or no buffer, is checked against the digits counted first,
  // so that it is refused before anything is written.
  std::size_t size = text_len / 2;
  if (sealed == nullptr || capacity < size) {
    std::size_t digits = 0;
    frameSealedText({text, text_len},
                    [&digits](std::string_view piece) { digits += piece.size(); });
    size = digits / 2;
    if (sealed == nullptr && size != 0) return invalidArgument(sealed_len);
    if (capacity < size) return QV_ERR_BUFFER_TOO_SMALL;
  }
  // In place, each byte is written after the characters it comes from have
  // been read, and the framing's copies of a few bytes are made before.
  if (overlapNotInPlace(sealed, size, text, text_len)) return invalidArgument(sealed_len);
  engine::HexPieceDecoder decoder({sealed, size});
  frameSealedText({text, text_len}, engine::HexDecodingSink{decoder});
  auto decoded = decoder.Finish();
  if (!decoded) {
    engine::internal::Wipe({sealed, size});
    return QV_ERR_INVALID_HEX;
  }
  *sealed_len = *decoded;
  return QV_OK;
}

QV_EXPORT int qv_judge_text(struct qv_verdict* verdict, int kind, const char* text,
                            size_t text_len) {
  const auto role = roleOf(kind);
  if (verdict == nullptr || !role || (text == nullptr && text_len != 0)) return invalidArgument();
  const std::string_view given(text, text_len);
  engine::TextVerdict judged;
  if (*role == engine::TextRole::kSealed) {
    engine::SealedDigits digits;
    frameSealedText(given, digits);
    char converted[kStartShown];
    engine::TextOrigin origin = originOf(given);
    origin.start = startOf(given, converted);
    judged = engine::SealedTextVerdict(digits, origin);
  } else {
    std::uint8_t key[engine::kKeySize];
    const int status = *role == engine::TextRole::kPrivateKey
                           ? qv_private_key_from_text(key, text, text_len)
                           : qv_public_key_from_text(key, text, text_len);
    engine::internal::Wipe(key);
    if (status == QV_ERR_INVALID_HEX || status == QV_ERR_INVALID_SIZE) {
      const engine::TextOrigin origin = originOf(given);
      withAsciiOfKeyText(given, [&](std::string_view ascii) {
        const std::string_view keyText = *role == engine::TextRole::kPrivateKey
                                             ? engine::PrivateKeyTextOf(ascii)
                                             : engine::PublicKeyTextOf(ascii);
        const auto code =
            status == QV_ERR_INVALID_SIZE ? ErrorCode::kInvalidSize : ErrorCode::kInvalidHex;
        judged = engine::KeyTextVerdict(*role, code, keyText, origin);
        return QV_OK;
      });
    } else if (status != QV_OK) {
      *verdict = {kind, status, 0, -1, 0, static_cast<int>(engine::TextHint::kNone)};
      return status;
    }
  }
  *verdict = {kind,
              judged.failure ? statusOf(*judged.failure) : QV_OK,
              judged.position,
              judged.character,
              judged.length,
              static_cast<int>(judged.hint)};
  return verdict->status;
}

QV_EXPORT int qv_verdict_text(char* words, size_t capacity, size_t* words_len,
                              const struct qv_verdict* verdict) {
  if (words_len != nullptr) *words_len = 0;
  if (words_len == nullptr || verdict == nullptr || (words == nullptr && capacity != 0) ||
      verdict->hint < 0 || verdict->hint > engine::kLastTextHint) {
    return invalidArgument(words_len);
  }
  const auto role = roleOf(verdict->kind);
  if (!role) return invalidArgument(words_len);
  engine::TextVerdict judged;
  if (verdict->status != QV_OK) {
    judged.failure =
        verdict->status == QV_ERR_INVALID_SIZE ? ErrorCode::kInvalidSize : ErrorCode::kInvalidHex;
  }
  judged.position = verdict->position;
  judged.character = *role == engine::TextRole::kPrivateKey ? -1 : verdict->character;
  judged.length = verdict->length;
  judged.hint = static_cast<engine::TextHint>(verdict->hint);
  // The words take a few hundred bytes of the heap, the one allocation of
  // the C interface: a process that cannot have even those ends.
  const std::string text = diagnostics::verdictWords(judged, *role);
  *words_len = text.size();
  if (capacity < text.size() + 1) return QV_ERR_BUFFER_TOO_SMALL;
  std::copy(text.begin(), text.end(), words);
  words[text.size()] = '\0';
  return QV_OK;
}

QV_EXPORT int qv_is_text(int kind, const uint8_t* bytes, size_t len) {
  const auto role = roleOf(kind);
  if (!role || (bytes == nullptr && len != 0)) return 0;
  return engine::IsToolText(*role, {reinterpret_cast<const char*>(bytes), len}) ? 1 : 0;
}

QV_EXPORT int qv_check_public_key(const uint8_t public_key[32]) {
  if (public_key == nullptr) return invalidArgument();
  if (auto ready = engine::primitives::Ready(); !ready) return statusOf(ready.error());
  // Any scalar serves: X25519 gives zero for a key of small order whatever
  // the (clamped) scalar, and only then.
  constexpr std::uint8_t kScalar[engine::kKeySize] = {1};
  auto shared = engine::primitives::X25519(std::span<const std::uint8_t, engine::kKeySize>(kScalar),
                                           keyAt(public_key), ErrorCode::kLowOrderSenderKey);
  return shared ? QV_OK : statusOf(shared.error());
}
