// Byte strings and frames, built without the help of the code under test.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

using bytes_t = std::vector<uint8_t>;
using mac_t = std::array<uint8_t, 6>;

// "0a 0b0c" gives three bytes.
bytes_t hex(std::string_view digits);

// The bytes of a text, padded with zeros to at least `size`.
bytes_t text_bytes(std::string_view text, size_t size = 0);

bytes_t operator+(bytes_t front, const bytes_t& back);

// The low `size` bytes of `value`, most significant first.
bytes_t big_endian(uint64_t value, int size);

constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  return a << 24 | b << 16 | c << 8 | d;
}

// A locally administered address that ends in `last`.
constexpr mac_t mac(uint8_t last) { return {2, 0, 0, 0, 0, last}; }

// An Ethernet frame with an IPv4 header whose checksum is right; 60 bytes by default.
struct ipv4_frame_t {
  mac_t dmac = mac(0xd0);
  mac_t smac = mac(0x50);
  uint32_t src = ip(10, 0, 0, 1);
  uint32_t dst = ip(10, 0, 0, 2);
  uint8_t ttl = 64;
  uint16_t id = 0;
  bytes_t options = {};
  bytes_t payload = bytes_t(26, 0xab);

  bytes_t bytes() const;
};
