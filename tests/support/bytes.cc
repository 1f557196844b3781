/*
 * Builds byte strings by joining small vectors with operator+. The frame builder assembles an IPv4
 * header from such pieces with a zero checksum, sums it, patches the result in and puts the
 * Ethernet header in front.
 */
#include "support/bytes.h"

#include <string>

bytes_t hex(std::string_view digits) {
  std::string packed(digits);
  std::erase(packed, ' ');
  bytes_t bytes;
  for (size_t i = 0; i < packed.size(); i += 2) {
    bytes.push_back(std::stoi(packed.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

bytes_t text_bytes(std::string_view text, size_t size) {
  bytes_t bytes(text.begin(), text.end());
  // A text longer than `size` is kept whole, not cut.
  if (bytes.size() < size) bytes.resize(size);
  return bytes;
}

bytes_t operator+(bytes_t front, const bytes_t& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

bytes_t big_endian(uint64_t value, int size) {
  bytes_t bytes;
  while (size-- > 0) bytes.push_back(value >> (8 * size));
  return bytes;
}

bytes_t ipv4_frame_t::bytes() const {
  const size_t header_size = 20 + options.size();
  // The length field counts words of four bytes, so 20 bytes give 0x45 and 24 give 0x46. Options
  // must therefore be a multiple of four long, and at most 40 bytes, or they spill into the
  // version.
  bytes_t header = big_endian(0x40 | header_size / 4, 1) + hex("00") +
                   big_endian(header_size + payload.size(), 2) + big_endian(id, 2) + hex("4000") +
                   bytes_t{ttl} + hex("fd 0000") + big_endian(src, 4) + big_endian(dst, 4) +
                   options;
  // The checksum bytes are still zero here, as the sum requires. The default frame adds up to
  // 0xda2e, whose complement puts 0x25 and 0xd1 into the header.
  uint32_t sum = 0;
  for (size_t i = 0; i < header.size(); i += 2) sum += header[i] << 8 | header[i + 1];
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  header[10] = ~sum >> 8;
  header[11] = ~sum;
  return bytes_t(dmac.begin(), dmac.end()) + bytes_t(smac.begin(), smac.end()) + hex("0800") +
         header + payload;
}
