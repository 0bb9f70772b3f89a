/*
 * Places a message inside a Region at engine::kHeaderSize, with engine::kSealOverhead bytes added
 * to the message's room for sealing. A value's size is known, so its region fits exactly; standard
 * input gets a region for the largest message allowed. Both ways give the region with the
 * message's size, since the region's capacity does not tell it.
 */
#include "message_input.hpp"

#include <cstring>

#include "diagnostics.hpp"
#include "engine.hpp"
#include "report.hpp"
#include "system.hpp"
#include "terminal.hpp"

MessageToSeal messageOfValue(std::string_view value) {
  const std::size_t sealedSize = value.size() + engine::kSealOverhead;
  Region region = Region::Reserve(sealedSize, sealedSize);
  std::memcpy(region.data() + engine::kHeaderSize, value.data(), value.size());
  return {std::move(region), value.size()};
}

std::expected<MessageToSeal, std::string> messageOfInput(StandardInput& input, bool afterKey) {
  // A message is sealed byte for byte, and after a UTF-16 key file its
  // bytes are either UTF-16 too or not what the file was seen to hold.
  if (afterKey && engine::IsUtf16(input.lastTextEncoding())) {
    return std::unexpected(std::string(diagnostics::kMessageAfterUtf16Key));
  }
  const bool typed = isTerminal(Stream::kIn);
  if (typed) writeToTerminal("Message (end with " + std::string(kEndOfTypingKeys) + "): ");
  const TypingGuard guard(typed);
  Region region =
      Region::Reserve(engine::kMessageLimit + 1 + engine::kSealOverhead, input.knownSizeLeft());
  // One byte longer than the limit given to readInto, so a message of exactly the limit does not
  // fill it.
  const std::span<std::uint8_t> message(region.data() + engine::kHeaderSize,
                                        engine::kMessageLimit + 1);
  auto size = input.readInto(message, engine::kMessageLimit, "the message is larger than 64 MiB");
  // After a failed read the count written is unknown, so the whole region is marked for wiping.
  // This must precede the returns below.
  region.used(size ? engine::kHeaderSize + *size : region.capacity());
  // "hi" ended without a newline gets one on the terminal, "hi\n" does not. Testing for zero first
  // keeps the index from going below the start.
  if (typed && (!size || *size == 0 || message[*size - 1] != '\n')) writeToTerminal("\n");
  if (!size) return std::unexpected(size.error());
  if (*size == 0) {
    return std::unexpected(std::string(afterKey ? "no message after the private key"
                                                : "no message to seal: standard input is empty"));
  }
  // The empty message has already returned, so message[0] was really read.
  if (afterKey && !typed && (message[0] == '\n' || message[0] == '\r')) {
    warn(
        "the message begins with a line break: a blank line at the end of the key file becomes "
        "part of the message");
  }
  return MessageToSeal{std::move(region), *size};
}
