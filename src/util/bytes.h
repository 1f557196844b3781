// Borrowed bytes, and big-endian numbers in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

using bytes_view_t = std::span<const uint8_t>;

// The number that up to eight bytes spell, most significant first.
constexpr uint64_t load_big_endian(bytes_view_t bytes) {
  uint64_t value = 0;
  for (const uint8_t byte : bytes) value = value << 8 | byte;
  return value;
}

// Fills `bytes` with the low bytes of `value`, most significant first.
constexpr void store_big_endian(std::span<uint8_t> bytes, uint64_t value) {
  for (size_t i = bytes.size(); i > 0; --i, value >>= 8) bytes[i - 1] = static_cast<uint8_t>(value);
}
