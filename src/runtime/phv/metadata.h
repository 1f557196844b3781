// The block in which a packet's metadata travels between the stages, and its unpacked form.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "runtime/phv/carried_fields.h"
#include "runtime/phv/packing.h"

// Where the metadata starts in the header buffer.
inline constexpr int METADATA_PHV_OFFSET =
    rmt_headers[RMT_HEADER_INSTANCE_standard_metadata].byte_offset_phv;

// The block is standard_metadata, then routing_metadata, each packed like a packet header.
inline constexpr int METADATA_ROUTING_OFFSET =
    rmt_header_size(RMT_HEADER_INSTANCE_standard_metadata);
inline constexpr int METADATA_BLOCK_SIZE =
    METADATA_ROUTING_OFFSET + rmt_header_size(RMT_HEADER_INSTANCE_routing_metadata);
static_assert(METADATA_BLOCK_SIZE == 25);
using metadata_block_t = std::array<uint8_t, METADATA_BLOCK_SIZE>;

// The unpacked form is laid out like the end of the header buffer.
inline constexpr int METADATA_UNPACKED_SIZE = PHV_HEADERS_SIZE - METADATA_PHV_OFFSET;
using metadata_unpacked_t = std::array<uint8_t, METADATA_UNPACKED_SIZE>;

constexpr int metadata_word_offset(rmt_field_instance_t field) {
  return rmt_field_byte_offset_phv(field) - METADATA_PHV_OFFSET;
}

void metadata_extract_full(metadata_unpacked_t& meta, const metadata_block_t& hdr);

// Unpacks only the metadata fields of the list, logging each in the name of `caller`.
void metadata_extract_listed(std::span<uint8_t, METADATA_UNPACKED_SIZE> meta,
                             const metadata_block_t& hdr, const carried_list_t& list,
                             const char* caller);

// One of the two above.
void metadata_extract(metadata_unpacked_t& meta, const metadata_block_t& hdr,
                      const optional_list_t& metadata_recirc);

void metadata_dump(metadata_block_t& hdr, const metadata_unpacked_t& src);

// As in metadata_get_egress_spec and metadata_set_egress_spec; values are in host byte order.
#define DEFINE_METADATA_ACCESSORS(field)                                                           \
  inline uint32_t metadata_get_##field(const metadata_unpacked_t& metadata) {                      \
    return ntohl(                                                                                  \
        load_word(&metadata[metadata_word_offset(RMT_FIELD_INSTANCE_standard_metadata_##field)])); \
  }                                                                                                \
  inline void metadata_set_##field(metadata_unpacked_t& metadata, uint32_t value) {                \
    store_word(&metadata[metadata_word_offset(RMT_FIELD_INSTANCE_standard_metadata_##field)],      \
               htonl(value));                                                                      \
  }
RMT_INTRINSIC_FIELDS(DEFINE_METADATA_ACCESSORS)
#undef DEFINE_METADATA_ACCESSORS
