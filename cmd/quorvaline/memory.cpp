/*
 * Implements two move-only owners of memory that wipe it before giving it back. SecretText keeps
 * its text in a heap buffer and replaces that buffer to grow; Region holds one fixed mapping and
 * tracks how far it was written. A moved-from object holds a null pointer, which its destructor
 * skips.
 */
#include "memory.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "secret.hpp"
#include "system.hpp"

SecretText::SecretText(SecretText&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
  // Without this check a self-move would wipe and free the very text it should keep.
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

SecretText::~SecretText() { release(); }

void SecretText::release() {
  if (data_ == nullptr) return;
  // Wipes the full capacity, which also covers bytes written at end() but not yet reported through
  // grew.
  engine::internal::Wipe({reinterpret_cast<std::uint8_t*>(data_), capacity_});
  delete[] data_;
  data_ = nullptr;
  size_ = capacity_ = 0;
}

void SecretText::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  char* grown = new char[capacity];
  if (size_ > 0) std::memcpy(grown, data_, size_);
  // Saved first because release sets size_ to 0.
  const std::size_t size = size_;
  release();
  data_ = grown;
  size_ = size;
  capacity_ = capacity;
}

void SecretText::append(std::string_view text) {
  // Doubling keeps repeated appends cheap: with 60 of 64 bytes used, adding 10 reserves max(70,
  // 128, 64) = 128.
  if (text.size() > room())
    reserve(std::max({size_ + text.size(), 2 * capacity_, std::size_t{64}}));
  if (!text.empty()) std::memcpy(end(), text.data(), text.size());
  size_ += text.size();
}

void SecretText::removePrefix(std::size_t count) {
  count = std::min(count, size_);
  std::memmove(data_, data_ + count, size_ - count);
  // With 10 bytes and a count of 3, seven move to the front and the stale bytes 7 to 9 are wiped.
  engine::internal::Wipe({reinterpret_cast<std::uint8_t*>(data_) + size_ - count, count});
  size_ -= count;
}

void SecretText::removeSuffix(std::size_t count) {
  count = std::min(count, size_);
  size_ -= count;
  engine::internal::Wipe({reinterpret_cast<std::uint8_t*>(data_) + size_, count});
}

Region Region::Reserve(std::size_t capacity, std::size_t expected) {
  void* mapped = reserveRegion(capacity, expected);
  if (mapped == nullptr) throw std::bad_alloc();
  return Region(static_cast<std::uint8_t*>(mapped), capacity);
}

Region::Region(Region&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      used_(std::exchange(other.used_, 0)) {}

Region::~Region() {
  if (data_ == nullptr) return;
  engine::internal::Wipe({data_, used_});
  releaseRegion(data_, capacity_);
}

// The mark only rises and stops at the capacity, so a smaller later count cannot shorten the wipe.
void Region::used(std::size_t count) { used_ = std::max(used_, std::min(count, capacity_)); }
