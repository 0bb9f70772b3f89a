// Memory for what the program reads: key texts and messages are secrets, so
// every buffer that held one is wiped before it goes back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// A growable text whose buffers are wiped whenever they are given up: when
// it grows, when it is moved from, and when it is destroyed.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { append(text); }
  SecretText(SecretText&& other) noexcept;
  SecretText& operator=(SecretText&& other) noexcept;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText();

  void append(std::string_view text);
  void push_back(char c) { append({&c, 1}); }
  // Room for `capacity` bytes, so that filling it up moves nothing.
  void reserve(std::size_t capacity);
  // Drops the first `count` bytes, wiping the bytes left over at the end.
  void removePrefix(std::size_t count);
  // Drops the last `count` bytes, wiping them.
  void removeSuffix(std::size_t count);
  // The free room after the text, and the count of bytes written there.
  char* end() { return data_ + size_; }
  std::size_t room() const { return capacity_ - size_; }
  void grew(std::size_t count) { size_ += count; }

  std::string_view view() const { return {data_, size_}; }
  std::size_t size() const { return size_; }

 private:
  void release();

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// A large buffer reserved from the system at once but paid for, page by page,
// only as it is written: a message read from standard input lands in its
// final place without a copy and without the buffer ever moving. Wiped as
// far as it was written, and unmapped, when destroyed.
class Region {
 public:
  // Throws std::bad_alloc when the system has no room for `capacity` bytes.
  // `expected` is how many the caller expects to write, as reserveRegion
  // takes it.
  static Region Reserve(std::size_t capacity, std::size_t expected);
  Region(Region&& other) noexcept;
  Region& operator=(Region&&) = delete;
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  ~Region();

  std::uint8_t* data() { return data_; }
  std::size_t capacity() const { return capacity_; }
  // Tells the region that its first `count` bytes hold data, to be wiped.
  void used(std::size_t count);

 private:
  Region(std::uint8_t* data, std::size_t capacity) : data_(data), capacity_(capacity) {}

  std::uint8_t* data_;
  std::size_t capacity_;
  std::size_t used_ = 0;
};
