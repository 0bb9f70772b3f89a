#include "hex.hpp"

#include <algorithm>
#include <atomic>

#include "hex_codec.hpp"
#include "secret.hpp"

// Key texts are secrets, so the codec works on every digit with arithmetic
// alone: no branch and no table lookup depends on a digit's value. Only the
// piece decoder, for sealed messages, and IsHexText branch on characters.
namespace engine {
namespace {

// '0'..'9' for 0 to 9 and 'a'..'f' for 10 to 15: from 10 on, (9 - n) wraps
// round and its high bits add the gap between '9' + 1 and 'a'.
char EncodeNibble(unsigned n) {
  return static_cast<char>(n + '0' + (((9u - n) >> 8) & ('a' - '0' - 10)));
}

// Sets `value` to the digit's value and gives 0xff when `c` is a hexadecimal
// digit of either case; gives 0 otherwise. Each mask is 0xff exactly when
// its subtraction wraps round, which the shift reads off.
std::uint8_t DecodeNibble(unsigned char c, std::uint8_t& value) {
  const unsigned number = c ^ 0x30u;                       // '0'..'9' become 0..9
  const unsigned isNumber = ((number - 10u) >> 8) & 0xff;  // number < 10
  const unsigned letter = (c & ~0x20u) - 55u;              // 'A'..'F', 'a'..'f' become 10..15
  const unsigned isLetter = (((letter - 10u) ^ (letter - 16u)) >> 8) & 0xff;  // 10 <= letter < 16
  value = static_cast<std::uint8_t>((number & isNumber) | (letter & isLetter));
  return static_cast<std::uint8_t>(isNumber | isLetter);
}

bool IsHexDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Each byte is read once, before its digits are stored: the C interface's
// encoding in place ends with one byte turned into its own two digits.
void EncodeScalar(const std::uint8_t* bytes, std::size_t size, char* out) {
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned byte = bytes[i];
    *out++ = EncodeNibble(byte >> 4);
    *out++ = EncodeNibble(byte & 0x0f);
  }
}

std::uint8_t DecodeScalar(const char* digits, std::size_t size, std::uint8_t* out) {
  std::uint8_t valid = 0xff;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t high, low;
    valid &= DecodeNibble(static_cast<unsigned char>(digits[2 * i]), high);
    valid &= DecodeNibble(static_cast<unsigned char>(digits[2 * i + 1]), low);
    out[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return valid;
}

// The codec a test chose, if any; threads may decode at once.
std::atomic<const internal::HexCodec*> chosen{nullptr};

}  // namespace

const internal::HexCodec internal::kScalarHexCodec{"scalar", EncodeScalar, DecodeScalar};

const internal::HexCodec& internal::ActiveHexCodec() {
  if (const HexCodec* codec = chosen.load(std::memory_order_relaxed)) return *codec;
  static const HexCodec& fastest = []() -> const HexCodec& {
    const auto vector = VectorHexCodecs();
    return vector.empty() ? kScalarHexCodec : *vector.front();
  }();
  return fastest;
}

void internal::UseHexCodec(const HexCodec& codec) {
  chosen.store(&codec, std::memory_order_relaxed);
}

void HexEncodeTo(std::span<const std::uint8_t> bytes, char* out) {
  internal::ActiveHexCodec().encode(bytes.data(), bytes.size(), out);
}

std::string HexEncode(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.size() * 2, '\0');
  HexEncodeTo(bytes, text.data());
  return text;
}

std::uint8_t internal::HexDecodeDigits(std::string_view digits, std::span<std::uint8_t> out) {
  return ActiveHexCodec().decode(digits.data(), out.size(), out.data());
}

std::expected<std::vector<std::uint8_t>, ErrorCode> HexDecode(std::string_view text) {
  std::vector<std::uint8_t> bytes(text.size() / 2);
  if (internal::HexDecodeDigits(text, bytes) != 0xff || text.size() % 2 != 0) {
    internal::Wipe(bytes);
    return std::unexpected(ErrorCode::kInvalidHex);
  }
  return bytes;
}

std::size_t FirstNonHexDigit(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsHexDigit(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

bool IsHexText(std::string_view text) {
  return text.size() % 2 == 0 && FirstNonHexDigit(text) == text.size();
}

void HexPieceDecoder::Fail(unsigned char c, std::size_t position) {
  badCharacter_ = c;
  badPosition_ = position;
}

void HexPieceDecoder::Feed(std::string_view piece) {
  const std::size_t start = characters_;  // the characters before this piece
  characters_ += piece.size();
  if (badPosition_ != 0 || full_ || piece.empty()) return;
  if (carrying_) {
    const char pair[] = {carried_, piece[0]};
    if (written_ == out_.size()) {
      full_ = true;
      return;
    }
    // The carried digit was checked when it came, so a failure is piece[0]'s.
    if (internal::HexDecodeDigits({pair, 2}, out_.subspan(written_, 1)) != 0xff) {
      return Fail(static_cast<unsigned char>(piece[0]), start + 1);
    }
    ++written_;
    carrying_ = false;
    piece.remove_prefix(1);
  }
  std::size_t pairs = piece.size() / 2;
  if (pairs > out_.size() - written_) {
    full_ = true;
    pairs = out_.size() - written_;
  }
  const std::size_t offset = start + (characters_ - start - piece.size());  // before `piece`
  if (internal::HexDecodeDigits(piece, out_.subspan(written_, pairs)) != 0xff) {
    // A piece that another process can change while it is read, such as a
    // mapped file, may show no bad character when looked at again: then its
    // last stands for it, so that nothing past the piece is read.
    const std::size_t bad = std::min(FirstNonHexDigit(piece.substr(0, 2 * pairs)), 2 * pairs - 1);
    return Fail(static_cast<unsigned char>(piece[bad]), offset + bad + 1);
  }
  written_ += pairs;
  if (full_) return;
  if (piece.size() % 2 != 0) {
    const auto last = static_cast<unsigned char>(piece.back());
    if (!IsHexDigit(last)) return Fail(last, offset + piece.size());
    carried_ = piece.back();
    carrying_ = true;
  }
}

bool HexPieceDecoder::FeedIfDigits(std::string_view piece) {
  const std::size_t pairs = piece.size() / 2;
  if (badPosition_ != 0 || full_ || carrying_ || piece.size() % 2 != 0 ||
      pairs > out_.size() - written_ ||
      internal::HexDecodeDigits(piece, out_.subspan(written_, pairs)) != 0xff) {
    return false;
  }
  characters_ += piece.size();
  written_ += pairs;
  return true;
}

std::expected<std::size_t, ErrorCode> HexPieceDecoder::Finish() const {
  if (badPosition_ != 0 || (carrying_ && !full_)) return std::unexpected(ErrorCode::kInvalidHex);
  if (full_) return std::unexpected(ErrorCode::kInvalidSize);
  return written_;
}

}  // namespace engine
