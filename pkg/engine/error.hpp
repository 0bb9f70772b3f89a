// What failed, for the engine's callers.
//
// Every failure of the engine is one of these codes, returned inside
// std::expected and never thrown. A code is a plain value, so that no
// failure allocates; the words a person reads belong to the caller (the
// quorvaline program and the C interface's qv_status_text keep theirs in one
// place). Each code is one a caller may act on.
#pragma once

namespace engine {

enum class ErrorCode {
  kInvalidHex,            // a text that is not hexadecimal, or has an odd number of digits
  kInvalidSize,           // a key text of the wrong length, or a buffer of the wrong size
  kMessageTooShort,       // a sealed message shorter than its 56-byte header
  kAuthenticationFailed,  // a wrong recipient or sender key, or an altered message
  kLowOrderRecipientKey,  // sealing to a public key of small order: ss1 would be all zero
  kLowOrderOneTimeKey,    // opening a message whose one-time key is of small order: ss1
  kLowOrderSenderKey,     // opening with a sender public key of small order: ss2
  kLibraryUnavailable,    // libsodium could not be initialised, so no random bytes either
};

}  // namespace engine
