// Moves fields between their packed form (in a frame, a metadata block or a digest) and their
// place in the header buffer. The caller has checked that the packed bytes are there.
#pragma once

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

#include "runtime/phv/fields.h"
#include "util/bytes.h"

// A word exactly as it is stored, which is in network byte order.
inline uint32_t load_word(const uint8_t* bytes) {
  uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline void store_word(uint8_t* bytes, uint32_t word) { std::memcpy(bytes, &word, sizeof word); }

constexpr uint32_t low_bits(uint64_t value, int width) {
  return static_cast<uint32_t>(value & ((uint64_t{1} << width) - 1));
}

// The bits of a field's word that its width allows, in network byte order; 0 if it is no word.
inline uint32_t rmt_field_mask(rmt_field_instance_t field) {
  if (rmt_field_data_type(field) != RMT_FIELD_DATA_TYPE_UINT32) return 0;
  return htonl(low_bits(UINT32_MAX, rmt_fields[field].bit_width));
}

constexpr size_t bytes_touched(int bit_offset, int width) { return (bit_offset + width + 7) / 8; }

// Unpacks the `width` bits that start `bit_offset` bits into `src` into the word at `dst`.
inline void EXTRACT_UINT32(uint8_t* dst, const uint8_t* src, int bit_offset, int width) {
  const size_t size = bytes_touched(bit_offset, width);
  const uint64_t bits = load_big_endian({src, size}) >> (8 * size - bit_offset - width);
  store_word(dst, htonl(low_bits(bits, width)));
}

// The reverse; a value too wide loses its high bits. It keeps the bits before the field and clears
// the rest of its last byte, so the fields of a header must be packed in order.
inline void deparse_uint32(uint8_t* dst, const uint8_t* src, int bit_offset, int width) {
  const size_t size = bytes_touched(bit_offset, width);
  const uint64_t earlier = dst[0] >> (8 - bit_offset);
  const uint64_t bits = earlier << width | low_bits(ntohl(load_word(src)), width);
  store_big_endian({dst, size}, bits << (8 * size - bit_offset - width));
}

inline void EXTRACT_BYTE_BUF(uint8_t* dst, const uint8_t* src, int len) {
  std::memcpy(dst, src, len);
}

inline void deparse_byte_buf(uint8_t* dst, const uint8_t* src, int len) {
  std::memcpy(dst, src, len);
}

// Unpacks a field of either type from the packed header at `hdr`.
inline void extract_field(const rmt_field_info_t& field, uint8_t* dst, const uint8_t* hdr) {
  if (field.data_type == RMT_FIELD_DATA_TYPE_UINT32) {
    EXTRACT_UINT32(dst, hdr + field.byte_offset_hdr, field.bit_offset_hdr, field.bit_width);
  } else {
    EXTRACT_BYTE_BUF(dst, hdr + field.byte_offset_hdr, field.byte_width_phv);
  }
}

// Packs a field of either type, `bit_offset` bits into `dst`.
inline void deparse_field(const rmt_field_info_t& field, uint8_t* dst, const uint8_t* src,
                          int bit_offset) {
  if (field.data_type == RMT_FIELD_DATA_TYPE_UINT32) {
    deparse_uint32(dst, src, bit_offset, field.bit_width);
  } else {
    deparse_byte_buf(dst, src, field.byte_width_phv);
  }
}

// `dst` and `src` are the header's own region of the header buffer.
inline void unpack_header(rmt_header_instance_t header, uint8_t* dst, const uint8_t* hdr) {
  for (const rmt_field_info_t& field : rmt_header_fields(header)) {
    extract_field(field, dst, hdr);
    dst += field.byte_width_phv;
  }
}

inline void pack_header(rmt_header_instance_t header, const uint8_t* src, uint8_t* hdr) {
  for (const rmt_field_info_t& field : rmt_header_fields(header)) {
    deparse_field(field, hdr + field.byte_offset_hdr, src, field.bit_offset_hdr);
    src += field.byte_width_phv;
  }
}

// As in _extract_ipv4 and _deparse_ipv4.
#define DEFINE_HEADER_CODEC(header, is_metadata)                    \
  inline void _extract_##header(uint8_t* dst, const uint8_t* hdr) { \
    unpack_header(RMT_HEADER_INSTANCE_##header, dst, hdr);          \
  }                                                                 \
  inline void _deparse_##header(const uint8_t* src, uint8_t* hdr) { \
    pack_header(RMT_HEADER_INSTANCE_##header, src, hdr);            \
  }
RMT_HEADERS(DEFINE_HEADER_CODEC)
#undef DEFINE_HEADER_CODEC
